// The editor on a teacher's screen: its preview starts the real test program on the test being
// edited.
#include "e2e/desktop.h"

#include <QProcess>
#include <QThread>

using namespace izpit;
using namespace izpit::e2e;

TEST(EditorProcess, ThePreviewStartsTheTestProgramOnTheEditedTest) {
    Screen screen;
    ASSERT_TRUE(screen.error().isEmpty()) << screen.error().toStdString();
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), screen.display());
    editor.setProcessEnvironment(env);
    editor.start(QStringLiteral(IZPIT_EDITOR_EXE), {QStringLiteral(IZPIT_SMALL_TEST)});
    ASSERT_TRUE(editor.waitForStarted(10000));

    auto visible = [&](const QString& name) {
        QStringList found;
        for (int i = 0; i < 300 && found.isEmpty(); ++i) {
            found = screen.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), name});
            if (found.isEmpty()) QThread::msleep(100);
        }
        return found;
    };
    const QStringList window = visible(QStringLiteral("редактор на тестове"));
    ASSERT_FALSE(window.isEmpty())
        << QString::fromUtf8(editor.readAllStandardError()).toStdString();
    screen.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.first()});
    // The third question, then the preview, by the keys a teacher uses.
    screen.keys({QStringLiteral("ctrl+Next"), QStringLiteral("ctrl+Next"), QStringLiteral("F5")});

    // The packed program's start screen: the test's subject and the program's version.
    const QStringList started = visible(QStringLiteral("^Проба - Версия "));
    EXPECT_FALSE(started.isEmpty());
    for (const QString& id : started)
        screen.xdotool({QStringLiteral("windowkill"), id});
    editor.kill();
    editor.waitForFinished(10000);
}
