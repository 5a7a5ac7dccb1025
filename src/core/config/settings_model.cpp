/*
 * Builds, checks, loads and saves the settings a teacher edits. The presets start from
 * defaultSettings and change only the values they name. Loading goes from the file's bytes through
 * readConfig to a ConfigSettings, with remarks gathered into one message; saving checks the
 * grades, sorts them, encodes everything with writeConfig and only then touches the disk. Both
 * directions report through a result struct with a Bulgarian message, so a caller tests settings
 * or ok first and can show the message in either case.
 */
#include "config/settings_model.h"

#include "content/limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace izpit {

namespace {

// Lays the listed values over the defaults; an index not listed keeps its default, so a preset
// names only what differs. Should an index be listed twice, the later pair wins.
ConfigSettings withValues(const QString& code,
                          std::initializer_list<std::pair<int, std::int16_t>> values) {
    ConfigSettings s = defaultSettings(code);
    for (const auto& [index, value] : values)
        s.values[std::size_t(index)] = value;
    return s;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// Works on its own copy, so the caller's settings stay as they were. Normalizing a second time
// changes nothing: each result is already a value its field accepts.
ConfigSettings normalized(ConfigSettings settings) {
    for (const SettingField* f : allSettingFields())
        settings.values[std::size_t(f->index)] =
            normalizedValue(*f, settings.values[std::size_t(f->index)]);
    return settings;
}

// The version is not set here; it comes from the initializer in ConfigSettings, the running
// program's version.
ConfigSettings defaultSettings(const QString& code) {
    ConfigSettings s;
    s.code = code;
    for (const SettingField* f : allSettingFields())
        s.values[std::size_t(f->index)] = static_cast<std::int16_t>(f->defaultValue);
    s.grades = standardGrades();
    return s;
}

// Both time limits stay at their default 0, which means no limit. Numbering style 5 is "A." with
// Latin letters, and each hint costs 25 percent of the question's weight.
ConfigSettings trainingPreset(const QString& code) {
    return withValues(code, {
                                {cfg::AllowBack, 1},
                                {cfg::AllowSkip, 1},
                                {cfg::TrainingMode, 1},
                                {cfg::HighlightAnswers, 1},
                                {cfg::ShowEvaluation, 1},
                                {cfg::QuestionHelp, 1},
                                {cfg::HelpButton, 1},
                                {cfg::HintButton, 1},
                                {cfg::HintPenalty, 25},
                                {cfg::RevealPictures, 1},
                                {cfg::ShowTime, 1},
                                {cfg::NumberingStyle, 5},
                                {cfg::SingleChoiceButtons, 1},
                                {cfg::ProgressBars, 1},
                                {cfg::AllowAppearance, 1},
                            });
}

// Gives 40 minutes for the whole test, a .CSV result file numbered 1 and, through interval 3, one
// day before a repeat. Help, explanations and hints are absent from the list because their default
// is already off.
ConfigSettings examPreset(const QString& code) {
    return withValues(code, {
                                {cfg::ShuffleQuestions, 1},
                                {cfg::ShuffleOptions, 1},
                                {cfg::AllowBack, 1},
                                {cfg::AllowSkip, 1},
                                // Raised no higher than the test's questions: all of them.
                                {cfg::MandatoryCount, kMaxQuestions},
                                {cfg::ShowTime, 1},
                                {cfg::CountDown, 1},
                                {cfg::TimeBar, 1},
                                {cfg::MinutesPerTest, 40},
                                {cfg::ResultKind, 1},
                                {cfg::ResultNumber, 1},
                                {cfg::RepeatInterval, 3},
                                {cfg::RequireDetails, 1},
                                {cfg::NumberingStyle, 5},
                                {cfg::SingleChoiceButtons, 1},
                                {cfg::ProgressBars, 1},
                                {cfg::AllowAppearance, 1},
                            });
}

// AutoEnd works only while AllowBack is below 1, so the two lines belong together. The count is
// clamped to what a test can hold: 0 becomes kMinQuestions, and a number that is too large becomes
// kMaxQuestions.
ConfigSettings randomPreset(int count, const QString& code) {
    ConfigSettings s = examPreset(code);
    s.values[cfg::ShuffleQuestions] = 1;
    s.values[cfg::AllowBack] = 0;
    s.values[cfg::AutoEnd] = 1;
    s.values[cfg::MandatoryCount] =
        static_cast<std::int16_t>(std::clamp(count, kMinQuestions, kMaxQuestions));
    return s;
}

// Each limit is the lowest percentage for its grade: 62 still earns "Среден", 63 earns "Добър",
// and below 50 the built-in "Слаб" stays. The limits are distinct and ascending, so the list
// passes gradesProblem.
std::vector<GradeEntry> standardGrades() {
    return {{50, QStringLiteral(u"Среден (3.00)")},
            {63, QStringLiteral(u"Добър (4.00)")},
            {75, QStringLiteral(u"Много добър (5.00)")},
            {88, QStringLiteral(u"Отличен (6.00)")}};
}

// The stable sort keeps grades with equal limits in the order they were entered, so gradesProblem
// names such a pair in that order.
std::vector<GradeEntry> sortedGrades(std::vector<GradeEntry> grades) {
    std::stable_sort(grades.begin(), grades.end(),
                     [](const GradeEntry& a, const GradeEntry& b) { return a.limit < b.limit; });
    return grades;
}

// Returns the first problem found: too many grades, then a bad limit or name in list order, then a
// shared limit. An empty list passes.
std::optional<QString> gradesProblem(const std::vector<GradeEntry>& grades) {
    if (grades.size() > std::size_t(kMaxGrades))
        return QStringLiteral(u"оценките са %1, а може да са най-много %2")
            .arg(grades.size())
            .arg(kMaxGrades);
    for (std::size_t k = 0; k < grades.size(); ++k) {
        const GradeEntry& g = grades[k];
        std::optional<QString> p = gradeLimitProblem(g.limit);
        if (!p) p = gradeNameProblem(g.name);
        if (!p) continue;
        // The number is the grade's place in the list as given, counted from 1, which is why this
        // loop runs before any sorting. An empty name is left out of the message.
        const QString which = g.name.isEmpty()
                                  ? QStringLiteral(u"оценка %1").arg(k + 1)
                                  : QStringLiteral(u"оценка %1 („%2“)").arg(k + 1).arg(g.name);
        return which + QStringLiteral(u": ") + *p;
    }
    // Sorting puts equal limits side by side, so comparing neighbours is enough: 63, 50, 63
    // becomes 50, 63, 63 and the last two clash.
    const std::vector<GradeEntry> sorted = sortedGrades(grades);
    for (std::size_t k = 1; k < sorted.size(); ++k)
        if (sorted[k].limit == sorted[k - 1].limit)
            return QStringLiteral(u"оценките „%1“ и „%2“ имат една и съща граница %3 %")
                .arg(sorted[k - 1].name, sorted[k].name)
                .arg(sorted[k].limit);
    return std::nullopt;
}

LoadedSettings readSettingsFile(const QString& path) {
    LoadedSettings loaded;
    const QFileInfo info(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString why = !info.exists() ? QStringLiteral(u"няма такъв файл")
                            : info.isDir() ? QStringLiteral(u"това е папка, а не файл")
                                           : QStringLiteral(u"нямате право да го четете");
        loaded.message =
            QStringLiteral(u"Файлът %1 не може да бъде прочетен: %2.").arg(native(path), why);
        return loaded;
    }
    const QByteArray bytes = file.readAll();
    // An empty file needs its own test, because 0 is a multiple of 48 too. 96 bytes pass as two
    // records; 100 bytes are refused.
    if (bytes.isEmpty() || bytes.size() % kRecordSize != 0) {
        loaded.message = QStringLiteral(u"Файлът %1 не е файл с настройки на тест: дължината му, "
                                        u"%2 байта, не е кратна на %3.")
                             .arg(native(path))
                             .arg(bytes.size())
                             .arg(kRecordSize);
        return loaded;
    }
    // Takes the name up to its last dot, so "A.B.CFG" stands for the code "A.B".
    const QString fileCode = info.completeBaseName();
    const ConfigData d = readConfig(bytes, fileCode);
    ConfigSettings s;
    // A damaged record 54 reads as empty text, so it falls back to the file's name just as an
    // absent record does.
    s.code = d.storedCode && !d.storedCode->isEmpty() ? *d.storedCode : fileCode;
    s.values = d.values;
    // The reader's grade slots count from 1, while the vector starts at 0.
    for (int g = 1; g <= d.gradeCount; ++g)
        s.grades.push_back({d.gradeLimits[std::size_t(g)], d.gradeNames[std::size_t(g)]});
    loaded.settings = s;

    // The settings are already in the result here; the notes only add remarks and do not reject
    // the file.
    QStringList notes;
    if (d.damage)
        notes += QStringLiteral(u"Някои записи са повредени и са прочетени като 0 или празни; "
                                u"проверете настройките и ги запишете отново.\n") +
                 *d.damage;
    // The stored version is reported but not copied into s, which keeps the program's own version;
    // saving these settings therefore writes that one.
    if (d.storedVersion && *d.storedVersion != QStringView(kProgramVersion))
        notes += QStringLiteral(u"Файлът е направен за версия „%1“ на програмата; ще бъде записан "
                                u"за версия %2.")
                     .arg(*d.storedVersion, QStringView(kProgramVersion));
    if (s.code.toUpper() != fileCode.toUpper())
        notes += QStringLiteral(u"Във файла %1 е записан кодът на теста „%2“.")
                     .arg(info.fileName(), s.code);
    loaded.message = notes.isEmpty()
                         ? QStringLiteral(u"Прочетени са настройките от %1.").arg(native(path))
                         : notes.join(u'\n');
    return loaded;
}

WrittenSettings writeSettingsFile(const ConfigSettings& settings, const QString& folder) {
    WrittenSettings w;
    // Failures leave through here with ok still false. The path stays empty unless the failure
    // comes after the target name was worked out.
    const auto fail = [&w](const QString& why) {
        w.message = QStringLiteral(u"Настройките не са записани: %1.").arg(why);
        return w;
    };
    if (folder.isEmpty()) return fail(QStringLiteral(u"изберете папка, в която да се запишат"));
    const QFileInfo dir(folder);
    if (!dir.isDir()) return fail(QStringLiteral(u"няма папка %1").arg(native(folder)));

    ConfigSettings s = settings;
    // Must come before the sort, so that the grade numbers in a message match the order the
    // teacher sees.
    if (auto p = gradesProblem(s.grades)) return fail(*p);
    s.grades = sortedGrades(std::move(s.grades));
    QString problem;
    const std::optional<QByteArray> bytes = writeConfig(s, &problem);
    if (!bytes) return fail(problem);

    w.path = QDir(folder).filePath(configFileName(s.code));
    // QSaveFile writes to a temporary file and replaces the target only in commit. If opening or
    // writing fails, commit is not reached and an existing CODE.CFG keeps its old content.
    QSaveFile file(w.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() || !file.commit()) {
        // Permissions are looked at only after a failure, to choose the wording; a failure with
        // another cause shows the system's error text.
        const QFileInfo target(w.path);
        const QString why =
            !dir.isWritable() || (target.exists() && !target.isWritable())
                ? QStringLiteral(u"нямате право да записвате в %1").arg(native(folder))
                : QStringLiteral(u"грешка при запис на %1 (%2)")
                      .arg(native(w.path), file.errorString());
        return fail(why);
    }
    w.ok = true;
    w.message = QStringLiteral(u"Настройките са записани във файла %1.").arg(native(w.path));
    // The program looks for CODE.CFG in a folder named TEST.
    if (QDir(folder).dirName().compare(QStringLiteral("TEST"), Qt::CaseInsensitive) != 0)
        w.message += QStringLiteral(u" Тестът ги търси в папка с име TEST: копирайте файла там.");
    return w;
}

} // namespace izpit
