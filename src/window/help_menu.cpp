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
} // namespace

void Test_Nach::Show_General_Remarks() {
    QString text = QStringLiteral(" ");
    for (const QString& row : store.rows(ListName::List_awtori, 1))
        text += CRLF + row;
    setBoxText(ui.Text_otg[7], text);
}

void Test_Nach::Show_Help_Rows(ListName family, int k) {
    QString text = QStringLiteral(" ");
    if (k == 0) {
        for (const QString& row : store.rows(family, 0))
            text += row + CRLF;
    } else {
        text += store.row(family, st.Nav[nav::OnScreen], 0) + CRLF;
    }
    setBoxText(ui.Text_otg[7], text);
}

void Test_Nach::Use_Question_Help(ListName family, results::help::Item item) {
    if (runner.Use_Question_Help(item)) Show_Help_Rows(family, st.Nav[nav::OnScreen]);
}

void Test_Nach::Describe_Test_Mode() {
    const auto& c = st.settings.Cfg_Values;
    const QStringList lines = {
        QStringLiteral(" "),
        QStringLiteral("Режимът на теста в момента е:"),
        (c[cfg::ShuffleOptions] == 1 || c[cfg::ShuffleQuestions] == 1
             ? QStringLiteral("   - динамичен  - с")
             : QStringLiteral("   - статичен - без")) +
            QStringLiteral(" промяна поредността на въпроси/отговори"),
        (c[cfg::SingleChoiceButtons] == 1 ? QStringLiteral("   - едновариантен")
                                          : QStringLiteral("   - многовариантен")) +
            QStringLiteral(" отговор"),
        (c[cfg::AllowBack] == 1 ? QStringLiteral("   - с") : QStringLiteral("   - без")) +
            QStringLiteral(" възможност за връщане към предходен въпрос"),
        c[cfg::RequireArguments] == 1
            ? QStringLiteral("   - полуотворен тест - задължително се въвежда текст за "
                             "аргументиране на отговора")
            : QStringLiteral("   - затворен тест"),
        c[cfg::TrainingMode] == 1 ? QStringLiteral("   - обучаващ и оценяващ")
                                  : QStringLiteral("   - оценяващ"),
        QStringLiteral("     Броят въпроси в теста е ") +
            store.row(ListName::List_awtori, 0, QuestionsRow),
        QStringLiteral(
            "     Минималният брой въпроси, на който задължително трябва да отговорите е ") +
            numberForm(st.settings.Mandatory_Count)};
    setBoxText(ui.Text_otg[7], lines.join(CRLF));
}

void Test_Nach::Offer_Question_Help() {
    const int q = st.Nav[nav::OnScreen];
    ui.cmdTest[0]->setEnabled(false);
    ui.cmdTest[0]->hide();
    if (!st.settings.on(cfg::QuestionHelp) || st.answers.Question_Flags[1] != 0) return;
    const struct {
        ListName family;
        QAction* item;
    } items[] = {{ListName::Text_wyp, ui.mnu_help_dopuln_wypros},
                 {ListName::Distrak, ui.mnu_Test_Dis_OtgoworiN},
                 {ListName::Text_Opis, ui.mnu_help_dopuln_pomoshN}};
    bool any = false;
    for (const auto& it : items) {
        const bool has = !store.row(it.family, q, 0).isEmpty();
        it.item->setVisible(has);
        any = any || has;
    }
    if (any) {
        ui.cmdTest[0]->setEnabled(true);
        ui.cmdTest[0]->show();
    }
}

} // namespace izpit
