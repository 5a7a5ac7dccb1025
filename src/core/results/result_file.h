#pragma once
// The result file: its name, its separator and every line of it, built from the run state.
// Nothing here touches the disk; the main window writes what these functions return.

#include "content/store.h"
#include "session/run_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace izpit {

// The three candidate texts as the window holds them.
struct Candidate {
    QString name;      // Text_Dru(0)
    QString number;    // row 0 of the list of klas(0)
    QString className; // row 0 of the list of klas(1)
};

// ".CSV" for kinds 1 and 2, ".TXT" above; empty for 0 or less (no result file).
QString resultExtension(std::int16_t kind);
// "," for kinds 1 and 2, TAB above; empty for 0 or less.
QString resultSeparator(std::int16_t kind);
// Cfg_Values[cfg::ResultNumber] in number form with its blank turned into "0": 7 -> "07", -3 ->
// "-3".
QString resultNumberText(std::int16_t number);
// The full path of the result file in the TEST folder; empty when the kind keeps no file.
QString resultPathFor(const QString& testFolder, const QString& testCode, std::int16_t number,
                      std::int16_t kind);

QString Commas_To_Blanks(const QString& text);
// A candidate text as every line of the file uses it: Commas_To_Blanks, and tabs and line
// breaks turned into blanks as well, so that no typed text can split a field or a row.
QString candidateField(const QString& text);
Candidate candidateForResults(const Candidate& c);

// A result file is kept: a positive kind on a fixed drive.
bool keepsResultFile(const RunState& st);
// The final write is due: a result file is kept and the run has shown a question, whichever
// question is on screen now.
bool shouldWriteResults(const RunState& st);

// The header line of the test start; nothing when no result file is kept.
std::optional<QString> Write_Result_Header(const RunState& st, const QDateTime& when);

struct FinalResults {
    QStringList lines;   // the whole file, line by line, without line ends
    int percent = 0;     // Nav(9) after the silent evaluation
    QString percentText; // for Text_Dru(2), e.g. " 85%"
    QString grade;       // for Text_Dru(3)
};

// The whole final file, which replaces the header-only file of the start: the summary line, one
// row per question in content order and the argument lines.
// Nothing when the final write is not due. The run state is only read: the marks are mapped
// and the argument flags taken on copies.
std::optional<FinalResults> Write_Results(const RunState& st, const ContentStore& content,
                                          const Candidate& candidate);

// Lines in Windows-1251, each ending in CR LF, ready for Platform::replaceFile.
QByteArray encodeResultLines(const QStringList& lines);

} // namespace izpit
