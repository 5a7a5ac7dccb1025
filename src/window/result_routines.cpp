// The result file of the run: its name, the start-up step, the header line and the final write.

#include "window/progress_bars.h"
#include "window/test_nach.h"

#include "messages/catalogue.h"
#include "results/repeat_check.h"
#include "results/result_file.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace izpit {

namespace {

// Reads item 0 of both boxes, not the selected entry. Write_Result_Header puts its cleaned texts
// back into the same places, so that Write_Results later reads from there.
Candidate candidateOf(const std::array<QLineEdit*, 5>& dru, const std::array<QComboBox*, 2>& klas) {
    return Candidate{dru[0]->text(), klas[0]->itemText(0), klas[1]->itemText(0)};
}

} // namespace

// Computes the path afresh from the test code and two settings. The methods that look at or write
// the file call this first; Remove_Old_Results uses the path as it was last built.
void Test_Nach::Build_Result_Path() {
    st.Result_Path = resultPathFor(testDir, st.Test_Code, st.Cfg_Values[cfg::ResultNumber],
                                   st.Cfg_Values[cfg::ResultKind]);
    // A file of the run before, named in other letter case, is the same file on the test's drives.
    if (!st.Result_Path.isEmpty()) {
        const QFileInfo path(st.Result_Path);
        st.Result_Path = platform.findFile(path.path(), path.fileName());
    }
}

void Test_Nach::Start_Result_File() {
    Build_Result_Path();
    const bool exists = ReportFileStatus(st.Result_Path) == 0;
    // The time is asked for just when the file is there; a missing file hands nullopt to the
    // decision.
    const auto lastWrite = exists ? platform.lastWriteTime(st.Result_Path) : std::nullopt;
    switch (startupResultStep(st, exists, lastWrite, platform.now())) {
    case StartupResult::TooSoon:
        return Fatal_Message(kRepeatTooSoon);
    case StartupResult::DeleteOld:
        // The old file stays in place for now: the flag leaves the deletion to Remove_Old_Results.
        oldResultsDue = true;
        break;
    case StartupResult::Nothing:
        break;
    }
}

void Test_Nach::Remove_Old_Results() {
    if (!oldResultsDue) return;
    // The flag falls before the deletion, so a second call returns at once, however the deletion
    // ended.
    oldResultsDue = false;
    // A read-only attribute can block the deletion, so it has to go first.
    if (platform.isReadOnly(st.Result_Path)) platform.resetAttributes(st.Result_Path);
    platform.deleteFile(st.Result_Path);
}

void Test_Nach::Write_Result_Header() {
    if (st.Cfg_Values[cfg::ResultKind] <= 0) return;
    Build_Result_Path();
    // Commas and line breaks would split fields and rows: the cleaned texts replace the typed ones.
    const Candidate c = candidateForResults(candidateOf(ui.Text_Dru, ui.klas));
    ui.Text_Dru[0]->setText(c.name);
    ui.klas[0]->setItemText(0, c.number);
    ui.klas[1]->setItemText(0, c.className);
    // The qualified name reaches the free function; a plain Write_Result_Header would find this
    // method.
    const std::optional<QString> line = izpit::Write_Result_Header(st, platform.now());
    // No line to write and a successful write both end here; the message is for a failed write.
    if (!line || platform.replaceFile(st.Result_Path, encodeResultLines({*line}))) return;
    showMessage(
        plainMessage(kResultsNotSaved, kMessageTitle,
                     QStringLiteral("Файлът с резултатите %1 не може да бъде записан.\r\n"
                                    "Тестът продължава; програмата ще опита отново в края му.\r\n"
                                    "Моля, кажете на учителя.")
                         .arg(QDir::toNativeSeparators(st.Result_Path)),
                     MessageIcon::Stop));
}

void Test_Nach::Write_Results() {
    if (resultsWritten || st.Cfg_Values[cfg::ResultKind] <= 0 || !shouldWriteResults(st)) return;
    // Set before the work, so a second call neither steps the bar again nor writes twice, also
    // when this write fails.
    resultsWritten = true;
    Build_Result_Path();
    // A finished file starts with its summary line: the header of the start is replaced.
    const std::optional<FinalResults> out =
        izpit::Write_Results(st, store, candidateOf(ui.Text_Dru, ui.klas));
    if (!out) return;
    for (int w = 1; w <= st.Question_Count; ++w)
        bars->Step_Saving_Bar();
    st.Nav[nav::Percent] = static_cast<std::int16_t>(out->percent);
    // The percentage and the grade are on screen before the write is tried, so a failed write does
    // not hide them.
    ui.Text_Dru[2]->setText(out->percentText);
    ui.Text_Dru[3]->setText(out->grade);
    if (platform.replaceFile(st.Result_Path, encodeResultLines(out->lines))) return;
    showMessage(plainMessage(
        kResultsNotSaved, kMessageTitle,
        QStringLiteral(
            "ВНИМАНИЕ: резултатите НЕ са записани!\r\n"
            "Файлът %1 не може да бъде записан (зает от друга програма, папка без право на запис "
            "или пълен диск).\r\n"
            "Резултат: %2, %3.\r\nМоля, кажете на учителя, преди да затворите този прозорец.")
            .arg(QDir::toNativeSeparators(st.Result_Path), out->percentText.trimmed(), out->grade),
        MessageIcon::Stop));
}

} // namespace izpit
