#include "results/result_file.h"

#include "lang/basic.h"
#include "lang/cp1251.h"
#include "platform/platform.h"
#include "session/marks.h"
#include "session/scoring.h"

#include <algorithm>

namespace izpit {

namespace {

int optionCount(const RunState& st) {
    return std::min<int>(st.Option_Count, 6);
}

// 1 right, -1 wrong, 0 when nothing was marked; the last rule wins.
int validity(const QString& given, const QString& key) {
    if (numericValue(given) == 0) return 0;
    return given == key ? 1 : -1;
}

// An argument typed over several lines keeps its breaks, as the file's CR LF.
QStringList splitLines(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QChar c : {QChar(u'\r'), QChar(u'\u2028'), QChar(u'\u2029')})
        t.replace(c, u'\n');
    return t.split(u'\n');
}

} // namespace

QString resultExtension(std::int16_t kind) {
    if (kind <= 0) return QString();
    return kind <= 2 ? QStringLiteral(".CSV") : QStringLiteral(".TXT");
}

QString resultSeparator(std::int16_t kind) {
    if (kind <= 0) return QString();
    // Kinds 5 and up share the ".TXT" of kinds 3 and 4, so they share its TAB too: a
    // spreadsheet reads a .TXT file as tab-separated.
    return kind <= 2 ? QStringLiteral(",") : QStringLiteral("\t");
}

QString resultNumberText(std::int16_t number) {
    return numberForm(number).replace(u' ', u'0');
}

QString resultPathFor(const QString& testFolder, const QString& testCode, std::int16_t number,
                      std::int16_t kind) {
    if (kind <= 0) return QString();
    QString folder = testFolder;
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
    return {candidateField(c.name), candidateField(c.number), candidateField(c.className)};
}

bool keepsResultFile(const RunState& st) {
    return st.Cfg_Values[cfg::ResultKind] > 0 &&
           st.Consts[CDriveType] == static_cast<int>(DriveType::Fixed);
}

bool shouldWriteResults(const RunState& st) {
    return keepsResultFile(st) && (st.Nav[nav::OnScreen] != 0 || st.Nav[nav::Highest] > 0);
}

std::optional<QString> Write_Result_Header(const RunState& st, const QDateTime& when) {
    if (!keepsResultFile(st)) return std::nullopt;
    const QStringList fields = {QStringLiteral("Име на теста"),
                                QStringLiteral("клас"),
                                QStringLiteral("№ в клас"),
                                QStringLiteral("Име презиме фамилия"),
                                QString(),
                                QStringLiteral(" Дата "),
                                when.date().toString(u"MM-dd-yyyy"),
                                QStringLiteral(" Час "),
                                when.time().toString(u"HH:mm:ss"),
                                QStringLiteral(" Вид пермутация "),
                                st.Option_Order,
                                QStringLiteral(" Допълнителни ")};
    return fields.join(resultSeparator(st.Cfg_Values[cfg::ResultKind]));
}

std::optional<FinalResults> Write_Results(const RunState& st, const ContentStore& content,
                                          const Candidate& candidate) {
    if (!shouldWriteResults(st)) return std::nullopt;
    const QString sep = resultSeparator(st.Cfg_Values[cfg::ResultKind]);
    const Candidate who = candidateForResults(candidate);
    const int options = optionCount(st);

    FinalResults out;
    // No counted weight leaves the percentage as it was last shown.
    out.percent =
        scorePositions(st, content, st.Nav[nav::Position]).percent.value_or(st.Nav[nav::Percent]);
    out.percentText = numberForm(out.percent) + u'%';
    out.grade = gradeFor(st, out.percent);

    out.lines << QStringList{QStringLiteral("% успеваемост: "),  out.percentText,
                             QStringLiteral("Словесна оценка "), out.grade,
                             QStringLiteral(" Въпрос "),         QStringLiteral(" Отговор "),
                             QStringLiteral(" Валидност "),      QStringLiteral("Тежест "),
                             QStringLiteral(" Секунди "),        QStringLiteral("Опити"),
                             QStringLiteral(" указания")}
                     .join(sep);

    const int count = std::min<int>(st.Question_Count, kMaxQuestions);
    for (int w = 1; w <= count; ++w) {
        const QString mask = content.row(ListName::Otgowori, 0, w);
        const QString given =
            fixedLength(Map_Marks(st.Option_Order, st.Answer_Given[w], QStringLiteral("2"), options)
                            .left(options),
                        6);
        const QString key = fixedLength(mask.left(options), 6);
        const QStringList row = {st.Test_Code,
                                 who.className,
                                 who.number,
                                 who.name,
                                 numberForm(w),
                                 given,
                                 numberForm(validity(given, key)) + u'_' + key,
                                 numberForm(numericValue(content.row(ListName::Otgowori, 1, w))),
                                 numberForm(st.Question_Seconds[w - 1]),
                                 numberForm(st.Attempts[w]),
                                 u'_' + fixedLength(st.Help_Usage[w], 5)};
        out.lines << row.join(sep);
        if (argumentFlag(mask, st.Cfg_Values[cfg::RequireArguments]) != 0)
            out.lines << splitLines(content.justification(w));
    }
    return out;
}

QByteArray encodeResultLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encode1251(line) + "\r\n";
    return bytes;
}

} // namespace izpit
