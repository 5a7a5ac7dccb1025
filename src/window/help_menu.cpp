// The help menu and the text panel Text_otg(7).

#include "window/test_nach.h"

#include "lang/basic.h"
#include "window/controls.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>

namespace izpit {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

void Test_Nach::Show_General_Remarks() {
    QString text = QStringLiteral(" ");
    for (const QString& row : store_.rows(ListName::List_awtori, 1))
        text += kCrLf + row;
    setBoxText(ui_.Text_otg[7], text);
}

void Test_Nach::Show_Help_Rows(ListName family, int k) {
    QString text = QStringLiteral(" ");
    if (k == 0) {
        for (const QString& row : store_.rows(family, 0))
            text += row + kCrLf;
    } else {
        text += store_.row(family, st_.Nav[nav::OnScreen], 0) + kCrLf;
    }
    setBoxText(ui_.Text_otg[7], text);
}

void Test_Nach::Use_Question_Help(ListName family, results::help::Item item) {
    if (runner_.Use_Question_Help(item)) Show_Help_Rows(family, st_.Nav[nav::OnScreen]);
}

void Test_Nach::Describe_Test_Mode() {
    const auto& c = st_.settings.Cfg_Values;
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
            store_.row(ListName::List_awtori, 0, QuestionsRow),
        QStringLiteral(
            "     Минималният брой въпроси, на който задължително трябва да отговорите е ") +
            numberForm(st_.settings.Mandatory_Count)};
    setBoxText(ui_.Text_otg[7], lines.join(kCrLf));
}

void Test_Nach::Offer_Question_Help() {
    const int q = st_.Nav[nav::OnScreen];
    ui_.cmdTest[0]->setEnabled(false);
    ui_.cmdTest[0]->hide();
    if (!st_.settings.on(cfg::QuestionHelp) || st_.answers.Question_Flags[1] != 0) return;
    const struct {
        ListName family;
        QAction* item;
    } items[] = {{ListName::Text_wyp, ui_.mnu_help_dopuln_wypros},
                 {ListName::Distrak, ui_.mnu_Test_Dis_OtgoworiN},
                 {ListName::Text_Opis, ui_.mnu_help_dopuln_pomoshN}};
    bool any = false;
    for (const auto& it : items) {
        const bool has = !store_.row(it.family, q, 0).isEmpty();
        it.item->setVisible(has);
        any = any || has;
    }
    if (any) {
        ui_.cmdTest[0]->setEnabled(true);
        ui_.cmdTest[0]->show();
    }
}

} // namespace izpit
