/*
 * Turns the run state into the text of a result file and returns it, leaving the disk to the
 * caller. A run uses it twice: Write_Result_Header gives the single line of the start, and
 * Write_Results later builds the complete file that takes its place. Both pass through
 * keepsResultFile first and join their fields with the separator of the configured kind. Fields
 * are set by the indices in result_format.h, which the reader uses too, so a change of layout has
 * to suit both sides. encodeResultLines comes last and makes the bytes.
 */
#include "results/result_file.h"

#include "lang/basic.h"
#include "lang/cp1251.h"
#include "platform/platform.h"
#include "results/result_format.h"
#include "session/marks.h"
#include "session/scoring.h"

#include <algorithm>

namespace izpit {

namespace {

// Capped at 6, the width of the marks field, so that cutting marks to this count never leaves more
// than the field holds.
int optionCount(const RunState& st) {
    return std::min<int>(st.settings.Option_Count, 6);
}

// 1 right, -1 wrong, 0 when nothing was marked; the last rule wins.
int validity(const QString& given, const QString& key) {
    // This test comes first: an unanswered question must give 0, not the -1 that an unequal key
    // would give.
    if (numericValue(given) == 0) return 0;
    return given == key ? 1 : -1;
}

// An argument typed over several lines keeps its breaks, as the file's CR LF.
QStringList splitLines(const QString& text) {
    QString t = text;
    // Pairs go first. If the lone CR were replaced before them, "a\r\nb" would become three lines
    // with an empty one in the middle.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(u'\u2028'), QChar(u'\u2029')})
        t.replace(c, u'\n');
    // An empty text still gives one empty line, so a question that asks for an argument adds a
    // line even when nothing was typed.
    return t.split(u'\n');
}

QStringList summaryLine(const QString& percentText, const QString& grade) {
    using namespace results::summary;
    QStringList fields(Count);
    fields[PercentCaption] = kPercentCaption.toString();
    fields[Percent] = percentText;
    fields[GradeCaption] = kGradeCaption.toString();
    fields[Grade] = grade;
    fields[QuestionCaption] = kQuestionCaption.toString();
    fields[AnswerCaption] = kAnswerCaption.toString();
    fields[ValidityCaption] = kValidityCaption.toString();
    fields[WeightCaption] = kWeightCaption.toString();
    fields[SecondsCaption] = kSecondsCaption.toString();
    fields[AttemptsCaption] = kAttemptsCaption.toString();
    fields[HelpCaption] = kHelpCaption.toString();
    return fields;
}

} // namespace

QString resultExtension(std::int16_t kind) {
    if (kind <= 0) return QString();
    return (kind <= 2 ? results::kCsvExtension : results::kTxtExtension).toString();
}

QString resultSeparator(std::int16_t kind) {
    if (kind <= 0) return QString();
    // Kinds 5 and up share the ".TXT" of kinds 3 and 4, so they share its TAB too: a
    // spreadsheet reads a .TXT file as tab-separated.
    return (kind <= 2 ? results::kCommaSeparator : results::kTabSeparator).toString();
}

QString resultNumberText(std::int16_t number) {
    // The zero takes the place of the blank before a number that is not negative, so 12 gives
    // "012". codeFromFileName counts on this form to tell the number from the test code before it.
    return numberForm(number).replace(u' ', u'0');
}

QString resultPathFor(const QString& testFolder, const QString& testCode, std::int16_t number,
                      std::int16_t kind) {
    if (kind <= 0) return QString();
    QString folder = testFolder;
    // Stops at one character so that the root "/" survives; "/a//" becomes "/a" and gets its
    // single slash back below.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder + testCode + resultNumberText(number) + resultExtension(kind);
}

QString Commas_To_Blanks(const QString& text) {
    QString t = text;
    return t.replace(u',', u' ');
}

QString candidateField(const QString& text) {
    QString t = Commas_To_Blanks(text);
    for (QChar& c : t)
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029') c = u' ';
    return t;
}

Candidate candidateForResults(const Candidate& c) {
    // Filled by position: the order must stay that of the members of Candidate.
    return {candidateField(c.name), candidateField(c.number), candidateField(c.className)};
}

bool keepsResultFile(const RunState& st) {
    return st.settings.Cfg_Values[cfg::ResultKind] > 0 && st.Drive_Type == DriveType::Fixed;
}

bool shouldWriteResults(const RunState& st) {
    return keepsResultFile(st) && (st.Nav[nav::OnScreen] != 0 || st.Nav[nav::Highest] > 0);
}

std::optional<QString> Write_Result_Header(const RunState& st, const QDateTime& when) {
    if (!keepsResultFile(st)) return std::nullopt;
    using namespace results::header;
    // Blank is never assigned, yet its empty text keeps its place in the join. The reader accepts
    // a header line only with exactly Count fields.
    QStringList fields(Count);
    fields[TestCaption] = kTestCaption.toString();
    fields[ClassCaption] = kClassCaption.toString();
    fields[NumberCaption] = kNumberCaption.toString();
    fields[NameCaption] = kNameCaption.toString();
    fields[DateCaption] = kDateCaption.toString();
    fields[Date] = when.date().toString(kDateFormat);
    fields[TimeCaption] = kTimeCaption.toString();
    fields[Time] = when.time().toString(kTimeFormat);
    fields[OptionOrderCaption] = kOptionOrderCaption.toString();
    fields[OptionOrder] = st.order.Option_Order;
    fields[ExtraCaption] = kExtraCaption.toString();
    return fields.join(resultSeparator(st.settings.Cfg_Values[cfg::ResultKind]));
}

std::optional<FinalResults> Write_Results(const RunState& st, const ContentStore& content,
                                          const Candidate& candidate) {
    if (!shouldWriteResults(st)) return std::nullopt;
    const QString sep = resultSeparator(st.settings.Cfg_Values[cfg::ResultKind]);
    // Cleaned once, before the loop, so the rows carry identical candidate fields; the reader
    // refuses a file in which they change from row to row.
    const Candidate who = candidateForResults(candidate);
    const int options = optionCount(st);

    FinalResults out;
    // No counted weight leaves the percentage as it was last shown.
    out.percent =
        scorePositions(st, content, st.Nav[nav::Position]).percent.value_or(st.Nav[nav::Percent]);
    out.percentText = numberForm(out.percent) + results::summary::kPercentSign.toString();
    out.grade = gradeFor(st.settings, out.percent);

    out.lines << summaryLine(out.percentText, out.grade).join(sep);

    // Rows run from 1 without gaps, as the reader expects, and stop at kMaxQuestions whatever the
    // settings say.
    const int count = std::min<int>(st.settings.Question_Count, kMaxQuestions);
    for (int w = 1; w <= count; ++w) {
        const QuestionView question = content.question(w);
        const QString& mask = question.mask;
        const QString given =
            fixedLength(Map_Marks(st.order.Option_Order, st.answers.Answer_Given[w].text(),
                                  QStringLiteral("2"), options)
                            .left(options),
                        results::row::kMarksWidth);
        // Cut and widened just as given is, because validity() compares the two as whole texts,
        // padding included.
        const QString key = fixedLength(mask.left(options), results::row::kMarksWidth);
        using namespace results::row;
        QStringList fields(Count);
        fields[TestCode] = st.settings.Test_Code;
        fields[Class] = who.className;
        fields[Number] = who.number;
        fields[Name] = who.name;
        fields[Question] = numberForm(w);
        fields[Given] = given;
        // With four options, a right answer on the second reads " 1_0100  " and a wrong one starts
        // with "-1_". The reader splits at the first key separator.
        fields[Validity] = numberForm(validity(given, key)) + kKeySeparator.toString() + key;
        fields[Weight] = numberForm(numericValue(question.weight));
        // Question_Seconds counts questions from 0, while the answers, attempts and help use are
        // indexed from 1.
        fields[Seconds] = numberForm(st.clocks.Question_Seconds[w - 1]);
        fields[Attempts] = numberForm(st.answers.Attempts[w]);
        // "_10200" means the hint was offered, the help on the question was not, and the help on
        // the answer was opened.
        fields[HelpUse] =
            kHelpMark.toString() + fixedLength(st.help.Help_Usage[w], results::help::Count);
        out.lines << fields.join(sep);
        // The argument must directly follow its row: its lines carry no mark of their own, and the
        // reader gives a line without the structure of a row to the last row before it.
        if (argumentFlag(mask, st.settings.Cfg_Values[cfg::RequireArguments]) != 0)
            out.lines << splitLines(content.justification(w));
    }
    return out;
}

// The last line gets its line end too; the reader takes a file that stops without one, on a line
// that is no question row, as cut short.
QByteArray encodeResultLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encode1251(line) + results::kLineEnd;
    return bytes;
}

} // namespace izpit
