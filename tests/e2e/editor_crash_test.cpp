// The editor's process killed (SIGKILL) on a teacher's screen: after edits its autosave copy
// brings every edit back, and in the middle of a save the folder holds the old test or the new
// one, whole.
#include "content/test_source.h"
#include "e2e/desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>

using namespace izpit;
using namespace izpit::e2e;

namespace {

const QString kEditorTitle = QStringLiteral("редактор на тестове");
// The editor's questions come in message boxes with its bare title; its window adds the folder.
const QString kQuestionBox = QStringLiteral("^Изпит – редактор на тестове$");

bool waitFor(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (done()) return true;
        QThread::msleep(100);
    }
    return done();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the small test, the editor's own data and settings folders, and the editor started
// on the copy.
struct EditorOnScreen {
    Screen screen;
    QTemporaryDir test;
    QTemporaryDir home; // XDG folders: the autosave copies and the remembered settings
    QProcess editor;

    EditorOnScreen() {
        for (const QString& name : QDir(QStringLiteral(IZPIT_SMALL_TEST)).entryList(QDir::Files))
            QFile::copy(QStringLiteral(IZPIT_SMALL_TEST "/") + name, test.filePath(name));
    }
    ~EditorOnScreen() {
        editor.kill();
        editor.waitForFinished(10000);
    }

    ::testing::AssertionResult start(const QString& stopSave = {}) {
        if (!screen.error().isEmpty())
            return ::testing::AssertionFailure() << screen.error().toStdString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), screen.display());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        if (!stopSave.isEmpty()) env.insert(QStringLiteral("IZPIT_EDITOR_STOP_SAVE"), stopSave);
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        editor.start(QStringLiteral(IZPIT_EDITOR_EXE), {test.path()});
        if (!editor.waitForStarted(10000)) return ::testing::AssertionFailure() << "not started";
        return ::testing::AssertionSuccess();
    }

    QStringList windows(const QString& pattern) const {
        return screen.windows(editor.processId(), pattern);
    }
    // The editor's window on the test, with the keyboard.
    ::testing::AssertionResult focusWindow() {
        QStringList found;
        waitFor([&] { return !(found = windows(kEditorTitle + QStringLiteral(" – "))).isEmpty(); },
                20);
        if (found.isEmpty())
            return ::testing::AssertionFailure()
                   << "no editor window: " << editor.readAll().toStdString();
        screen.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), found.first()});
        return ::testing::AssertionSuccess();
    }

    // A new question after the one shown, with the text typed into it.
    void addQuestion(const QString& text) {
        screen.keys({QStringLiteral("ctrl+shift+n")});
        screen.type(text);
    }

    // Killed as a crash or a power cut would end it: no event, no clean-up.
    void kill() {
        editor.kill();
        editor.waitForFinished(10000);
    }

    QString autosaved() const {
        const QString root = home.filePath(QStringLiteral("data"));
        QStringList found;
        for (const QString& dir : QDir(root + QStringLiteral("/izpit-editor/autosave"))
                                      .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            found << QString::fromUtf8(bytesOf(root + QStringLiteral("/izpit-editor/autosave/") +
                                               dir + QStringLiteral("/test.toml")));
        return found.join(u'\n');
    }

    QStringList savedTexts() const {
        const ReadSource read = readTestSourceFolder(test.path());
        QStringList texts;
        for (const SourceQuestion& q : read.source.questions)
            texts << q.text;
        return read.error.isEmpty() ? texts : QStringList{read.error};
    }
};

} // namespace

TEST(EditorKilled, TheAutosaveCopyBringsBackEveryEdit) {
    EditorOnScreen e;
    const QStringList before = e.savedTexts();
    ASSERT_EQ(before.size(), 6);
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(e.focusWindow());
    // Two questions typed, each kept by the move to another question.
    e.addQuestion(QStringLiteral("Kolko e dve i dve?"));
    e.screen.keys({QStringLiteral("ctrl+Next")});
    e.addQuestion(QStringLiteral("Kolko e tri i tri?"));
    e.screen.keys({QStringLiteral("ctrl+Prior")});
    ASSERT_TRUE(waitFor(
        [&] {
            return e.autosaved().contains(QStringLiteral("Kolko e dve i dve?")) &&
                   e.autosaved().contains(QStringLiteral("Kolko e tri i tri?"));
        },
        10))
        << e.autosaved().toStdString();
    e.kill();
    EXPECT_EQ(e.savedTexts(), before);

    // Started again, it offers the copy; Enter takes it, Ctrl+S saves it.
    ASSERT_TRUE(e.start());
    ASSERT_TRUE(waitFor([&] { return !e.windows(kQuestionBox).isEmpty(); }, 20))
        << e.editor.readAll().toStdString();
    e.screen.xdotool(
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), e.windows(kQuestionBox).first()});
    e.screen.keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return e.windows(kQuestionBox).isEmpty(); }, 10));
    ASSERT_TRUE(e.focusWindow());
    e.screen.keys({QStringLiteral("ctrl+s")});
    ASSERT_TRUE(waitFor([&] { return e.savedTexts().size() == 8; }, 10))
        << e.savedTexts().join(u'\n').toStdString();
    QStringList expected = before;
    expected.insert(1, QStringLiteral("Kolko e dve i dve?"));
    expected.insert(3, QStringLiteral("Kolko e tri i tri?"));
    EXPECT_EQ(e.savedTexts(), expected);
}

TEST(EditorKilled, InTheMiddleOfASaveTheFolderHoldsTheOldTestOrTheNewOneWhole) {
    const struct {
        const char* stop;
        bool saved; // the new test.toml had taken the old one's place
    } cases[] = {{"written", false}, {"replaced", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        EditorOnScreen e;
        const QStringList files = QDir(e.test.path()).entryList(QDir::Files);
        const QByteArray old = bytesOf(e.test.filePath(QStringLiteral("test.toml")));
        const QStringList before = e.savedTexts();
        ASSERT_TRUE(e.start(QString::fromLatin1(c.stop)));
        ASSERT_TRUE(e.focusWindow());
        e.addQuestion(QStringLiteral("Kolko e chetiri i chetiri?"));
        e.screen.keys({QStringLiteral("ctrl+s")});
        QByteArray said;
        ASSERT_TRUE(waitFor(
            [&] {
                e.editor.waitForReadyRead(100);
                said += e.editor.readAll();
                return said.contains("the save stopped");
            },
            10))
            << said.toStdString();
        e.kill();
        EXPECT_EQ(QDir(e.test.path()).entryList(QDir::Files), files);
        if (c.saved) {
            QStringList expected = before;
            expected.insert(1, QStringLiteral("Kolko e chetiri i chetiri?"));
            EXPECT_EQ(e.savedTexts(), expected);
        } else {
            EXPECT_EQ(bytesOf(e.test.filePath(QStringLiteral("test.toml"))), old);
        }
    }
}
