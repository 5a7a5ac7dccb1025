// The help menu and the text panel Text_otg(7).

#include "window/test_nach.h"

#include "lang/basic.h"
#include "window/controls.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>

namespace izpit {

namespace {
const QString CRLF = QStringLiteral("\r\n");

void setUsage(QString& usage, int character, QChar value) {
    usage = fixedLength(usage, 5);
    usage[character - 1] = value;
}
} // namespace

void Test_Nach::Show_General_Remarks() {
    QString text = QStringLiteral(" ");
    for (const QString& row : store.rows(ListName::List_awtori, 1))
        text += CRLF + row;
    setBoxText(Text_otg[7], text);
}

void Test_Nach::Show_Help_Rows(ListName family, int k) {
    QString text = QStringLiteral(" ");
    if (k == 0) {
        for (const QString& row : store.rows(family, 0))
            text += row + CRLF;
    } else {
        text += store.row(family, st.Nav[nav::OnScreen], 0) + CRLF;
    }
    setBoxText(Text_otg[7], text);
}

void Test_Nach::Use_Question_Help(ListName family, int character) {
    const int q = st.Nav[nav::OnScreen];
    if (q <= 0) return;
    Show_Help_Rows(family, q);
    setUsage(st.Help_Usage[q], character, u'2');
}

void Test_Nach::Describe_Test_Mode() {
    const auto& c = st.Cfg_Values;
    const QStringList lines = {
        QStringLiteral(" "),
        QStringLiteral("Режимът на теста в момента е:"),
        (c[1] == 1 || c[0] == 1 ? QStringLiteral("   - динамичен  - с")
                                : QStringLiteral("   - статичен - без")) +
            QStringLiteral(" промяна поредността на въпроси/отговори"),
        (c[21] == 1 ? QStringLiteral("   - едновариантен")
                    : QStringLiteral("   - многовариантен")) +
            QStringLiteral(" отговор"),
        (c[2] == 1 ? QStringLiteral("   - с") : QStringLiteral("   - без")) +
            QStringLiteral(" възможност за връщане към предходен въпрос"),
        c[20] == 1 ? QStringLiteral("   - полуотворен тест - задължително се въвежда текст за "
                                    "аргументиране на отговора")
                   : QStringLiteral("   - затворен тест"),
        c[5] == 1 ? QStringLiteral("   - обучаващ и оценяващ") : QStringLiteral("   - оценяващ"),
        QStringLiteral("     Броят въпроси в теста е ") +
            store.row(ListName::List_awtori, 0, QuestionsRow),
        QStringLiteral(
            "     Минималният брой въпроси, на който задължително трябва да отговорите е ") +
            numberForm(st.Mandatory_Count)};
    setBoxText(Text_otg[7], lines.join(CRLF));
}

void Test_Nach::Offer_Question_Help() {
    const int q = st.Nav[nav::OnScreen];
    cmdTest[0]->setEnabled(false);
    cmdTest[0]->hide();
    QString& usage = st.Help_Usage[q];
    usage = fixedLength(usage, 5);
    if (st.Cfg_Values[cfg::TrainingMode] > 0 && store.rowCount(ListName::Text_Opis, q) >= 1 &&
        usage[4] < u'1')
        usage[4] = u'1';
    if (st.Cfg_Values[cfg::HintButton] > 0) usage[0] = u'1';
    if (st.Cfg_Values[cfg::QuestionHelp] <= 0 || st.Question_Flags[1] != 0) return;
    const struct {
        ListName family;
        QAction* item;
        int character;
    } items[] = {{ListName::Text_wyp, mnu_help_dopuln_wypros, 2},
                 {ListName::Distrak, mnu_Test_Dis_OtgoworiN, 3},
                 {ListName::Text_Opis, mnu_help_dopuln_pomoshN, 4}};
    bool any = false;
    for (const auto& it : items) {
        const bool has = !store.row(it.family, q, 0).isEmpty();
        it.item->setVisible(has);
        if (has && usage[it.character - 1] == u'0') usage[it.character - 1] = u'1';
        any = any || has;
    }
    if (any) {
        cmdTest[0]->setEnabled(true);
        cmdTest[0]->show();
    }
}

} // namespace izpit
