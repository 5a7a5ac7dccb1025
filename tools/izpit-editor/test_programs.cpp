/*
 * Makes a program from a test and runs it as a preview. Preview::start writes the source into a
 * new temporary folder, packs it with the base program, writes the settings into TEST and then
 * launches the result; a failed step ends the sequence with false.
 */
#include "test_programs.h"

#include "config/setting_index.h"
#include "config/settings_model.h"
#include "content/pack.h"
#include "content/test_source.h"
#include "editing/editor_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStorageInfo>

namespace izpit {

namespace {

#ifdef _WIN32
const QString kExe = QStringLiteral(".exe");
#else
const QString kExe;
#endif

} // namespace

QString baseProgram() {
    return findBaseProgram(QCoreApplication::applicationDirPath(),
                           QStringLiteral(IZPIT_EDITOR_BASE_BUILT));
}

bool Preview::start(const TestSource& original, int question, QString* message) {
    // Replacing the object also discards the previous preview's folder. pid_ is reset so that a
    // failed start does not leave the old number.
    dir_ = std::make_unique<QTemporaryDir>();
    pid_ = 0;
    if (!dir_->isValid()) {
        if (message)
            *message = QStringLiteral("Няма място за временна папка: %1").arg(dir_->errorString());
        return false;
    }
    // A copy, because the code may be replaced below and the caller's test must not change.
    TestSource source = original;
#ifdef _WIN32
    // There the program reads TEST at the root of its drive, the lab's own folder: the preview
    // goes there under a code of its own, so the test's real configuration stays as it is.
    source.code = QStringLiteral("PREGLED");
    const QString testFolder = QStorageInfo(dir_->path()).rootPath() + QStringLiteral("TEST");
#else
    const QString testFolder = dir_->filePath(QStringLiteral("TEST"));
#endif
    const QString src = dir_->filePath(QStringLiteral("source"));
    if (!writeSourceFiles(source, src, false, message)) return false;
    const QString program = dir_->filePath(QStringLiteral("pregled") + kExe);
    const PackOutcome packed = packFolder(src, program, baseProgram());
    if (!packed.ok()) {
        if (message) *message = packed.problem();
        return false;
    }
    QDir().mkpath(testFolder);
    ConfigSettings settings = trainingPreset(source.code);
    // Question 7 is stored as 7, while 1 and anything lower become 0.
    settings.values[cfg::StartQuestion] = static_cast<std::int16_t>(question >= 2 ? question : 0);
    settings.values[cfg::ResultKind] = 0; // a preview leaves no results
    settings.values[cfg::RepeatInterval] = 0;
    const WrittenSettings cfg = writeSettingsFile(settings, testFolder);
    if (!cfg.ok) {
        if (message) *message = cfg.message;
        return false;
    }
    // The program runs on independently, with the temporary folder as its working directory, so
    // dir_ must be kept while it is in use.
    if (!QProcess::startDetached(program, {}, dir_->path(), &pid_)) {
        if (message)
            *message = QStringLiteral("Програмата %1 не може да бъде стартирана")
                           .arg(QDir::toNativeSeparators(program));
        return false;
    }
    return true;
}

} // namespace izpit
