// The live view of izpit-results ("Клас на живо"), found by object names: machines talking to a
// real receiver make their rows and states, a result file that arrives joins the runs table once,
// a window opened again continues from its database, a stranger's frames are counted, and the
// command line's --lab options.
#include "lab/pg_test_server.h"
#include "lab_machine.h"
#include "lab_view.h"
#include "labfile/lab_file.h"
#include "labreceive/receiver.h"
#include "labreceive/store.h"
#include "results/command_line.h"
#include "results_files.h"
#include "results_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Throws instead of returning null, so a control that was renamed or not yet made ends the test
// with its object name in the message and not with a crash.
template <typename T> T* find(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return c;
}

// Listening without a port number lets the system pick a free one. The probe closes when it goes
// out of scope, which is what lets the receiver take the same port afterwards.
quint16 freePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost));
    return probe.serverPort();
}

// An upper limit, not a delay: qWaitFor returns as soon as its condition holds, so the full 20
// seconds are spent only by a test that is about to fail.
constexpr qint64 kWaitMs = 20'000;
const QString kRunA = u"a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0"_s;
const QString kRunB = u"b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1b1"_s;
const QString kRunC = u"c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2"_s;

// A lab file, its database and result files of the small test, in a folder of the test's own
// (the window's layout too).
struct Lab {
    // Must stay the first member: the paths below are built from it in declaration order. Tests
    // declare the Lab before their Window, so the window is destroyed, and lets go of its
    // database, before this folder is removed.
    QTemporaryDir dir;
    // newLab makes a fresh key with each call, which the stranger's test relies on. The played
    // machines take key and port from here, the window reads them from the file written in the
    // constructor.
    lab::LabFile file = lab::newLab(u"127.0.0.1"_s, freePort(), u"Кабинет 12"_s);
    QString labPath = dir.path() + u"/TEST/LAB.TOML";
    // The folder has a Cyrillic name and is not made here, so opening a lab has to cope with both.
    QString database = dir.path() + u"/данни/lab.sqlite";
    LoadedContent small = loadTestSource(QStringLiteral(IZPIT_FIXTURES "/small"));

    Lab() {
        // Both calls redirect settings away from those of whoever runs the tests. They must come
        // before a window is built, because setPath does not affect QSettings objects that already
        // exist.
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + u"/config");
        writeFile(labPath, lab::writeLabFile(file));
        EXPECT_TRUE(small.ok());
    }
    // A whole run's result file of the small test, all right or all wrong.
    QByteArray resultFile(const QString& name, bool allRight) const {
        sample::Run run;
        run.name = name;
        run.number = u"7"_s;
        run.className = u"10б"_s;
        // Six answers, in step with the six questions that startedFields announces. The number and
        // class above match it too, so the lab row and the result file speak of the same pupil.
        for (int k = 1; k <= 6; ++k)
            run.answers << (allRight ? right(small.store, k) : wrongOn());
        return sample::finishedFile(small.store, gradeScale(), run);
    }
};

// testLimit is in seconds and decides how the time column reads: with 600 the row counts down
// ("остават 10:00" at the start), with 0 it shows the time since the start ("от началото").
QCborMap startedFields(const QString& machine, const QString& name, int testLimit) {
    return {{u"machine"_s, machine}, {u"code"_s, u"PROBA"_s},  {u"theme"_s, u"Проба"_s},
            {u"name"_s, name},       {u"number"_s, u"7"_s},    {u"class"_s, u"10б"_s},
            {u"questions"_s, 6},     {u"total"_s, 6},          {u"testLimit"_s, testLimit},
            {u"questionLimit"_s, 0}, {u"showPercent"_s, false}};
}

// The content number simply follows the position. With a limit of 600 the callers keep elapsed and
// remaining adding up to it, as in 3 and 597; a run without a limit sends -1 as remaining.
QCborMap progressFields(int position, int answered, int elapsed, int remaining) {
    return {{u"position"_s, position},
            {u"content"_s, position},
            {u"answered"_s, answered},
            {u"elapsed"_s, elapsed},
            {u"remaining"_s, remaining}};
}

// The window with its dialogs answered by the test.
struct Window {
    // The dialog callbacks read these two answers when they are called, so a test sets them before
    // triggering the action. They are declared ahead of the window, which holds callbacks that
    // point back to this struct; it must therefore not be copied or moved.
    QString labAnswer;
    QString folderAnswer;
    QStringList messages;
    // The second and third dialogs answer with empty values, since no test here needs a choice
    // from them. Messages are collected instead of shown, so no modal box can block the run and an
    // empty list means nothing was told.
    ResultsWindow w{Dialogs{
        [this](QWidget*, const QString&) { return folderAnswer; },
        [](QWidget*, const QString&) { return QStringList(); },
        [](QWidget*, const QString&, const QString&, const QString&) { return QString(); },
        [this](QWidget*, const QString& text) { messages << text; },
    }};

    // Never the database of whoever runs the tests.
    explicit Window(const QString& database) {
        // Set in the constructor so that it is in place before a lab can be opened. The value may
        // be a file path or, as in the last test, the location of a PostgreSQL server.
        w.setLabDatabase(database);
        w.setLabFileDialog([this](QWidget*, const QString&) { return labAnswer; });
    }
    void openLab(const QString& path) {
        labAnswer = path;
        // trigger() runs the action directly, so the messages of a failed opening are there to
        // check as soon as this returns.
        find<QAction>(w, "openLab")->trigger();
    }
    // Throws until a lab file has been read, because the page does not exist before that. A test
    // that expects no page must use findChild itself.
    LabView& view() { return *find<LabView>(w, "labView"); }
    QAbstractItemModel* model(const char* table) { return find<QTableView>(w, table)->model(); }
    // A row of a table as its cells' texts, joined by " | ".
    QString row(const char* table, int r) {
        QStringList cells;
        for (int c = 0; c < model(table)->columnCount(); ++c)
            cells << model(table)->index(r, c).data().toString();
        return cells.join(u" | ");
    }
    QStringList rows(const char* table) {
        QStringList all;
        for (int r = 0; r < model(table)->rowCount(); ++r)
            all << row(table, r);
        return all;
    }
    QString label(const char* name) { return find<QLabel>(w, name)->text(); }
};

} // namespace

TEST(LabView, MachinesThroughTheReceiverMakeRowsAndTheirResultsRuns) {
    Lab lab;
    Window win(lab.database);
    win.w.show();
    QApplication::setActiveWindow(&win.w);
    // The shortcut and the focus checks below need an active window; without one they would fail
    // for reasons that have nothing to do with the lab view.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
    // From the keyboard: the lab file asked for, its page shown, the table to move in.
    win.labAnswer = lab.labPath;
    // The key is pressed here in place of calling openLab(), so the shortcut is covered along with
    // the opening.
    QTest::keyClick(&win.w, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(win.messages.isEmpty()) << win.messages.join(u'\n').toStdString();
    LabView& view = win.view();
    EXPECT_EQ(find<QTabWidget>(win.w, "pages")->currentWidget(), &view);
    EXPECT_EQ(QApplication::focusWidget(), find<QTableView>(win.w, "labTable"));
    ASSERT_TRUE(view.listening());
    EXPECT_EQ(view.receiver()->port(), lab.file.port);
    // The teacher sees where the runs are kept.
    EXPECT_TRUE(win.label("labDatabase").contains(QDir::toNativeSeparators(lab.database)))
        << win.label("labDatabase").toStdString();
    EXPECT_FALSE(find<QTableView>(win.w, "labTable")->accessibleName().isEmpty());

    // The base of the machines' own time stamps. Later events are stamped ahead of the real clock,
    // as if the run had gone on for a while, though all are sent at once.
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    lab::PlayedMachine pc2(lab.file.key, u"PC2"_s, lab.file.port);
    lab::PlayedMachine pc10(lab.file.key, u"PC10"_s, lab.file.port);
    lab::PlayedMachine pc3(lab.file.key, u"PC3"_s, lab.file.port);
    // The row must end up with the latest of these: position 2, one answer, 579 seconds left,
    // shown as 9:39 because 579 = 9 * 60 + 39.
    pc2.event(kRunA, lab::event::kStarted, startedFields(u"PC2"_s, u"Ана Петрова"_s, 600), at);
    pc2.event(kRunA, lab::event::kMoved, progressFields(1, 0, 3, 597), at + 3000);
    pc2.event(kRunA, lab::event::kAnswered, progressFields(1, 1, 20, 580), at + 20000);
    pc2.event(kRunA, lab::event::kMoved, progressFields(2, 1, 21, 579), at + 21000);
    pc10.event(kRunB, lab::event::kStarted, startedFields(u"PC10"_s, u"Борис Илиев"_s, 0), at);
    pc10.event(kRunB, lab::event::kAnswered, progressFields(6, 6, 65, -1), at + 65000);
    // The result file travels as bytes inside the event and is sent before the end of the run, so
    // the ended event finds the run complete.
    pc10.event(
        kRunB, lab::event::kResult,
        {{u"file"_s, u"PROBA07.CSV"_s}, {u"bytes"_s, lab.resultFile(u"Борис Илиев"_s, true)}},
        at + 66000);
    pc10.event(kRunB, lab::event::kEnded, {{u"how"_s, u"exit"_s}}, at + 66000);
    pc3.event(kRunC, lab::event::kStarted, startedFields(u"PC3"_s, u"Вера Колева"_s, 600), at);
    // The value of "how" chooses the final state: "lost" gives "прекъснат", "exit" above gives
    // "приключил". With no progress event the position stays a dash and the time left stays at the
    // full 600 seconds, 10:00.
    pc3.event(kRunC, lab::event::kEnded, {{u"how"_s, u"lost"_s}}, at + 5000);
    // One acknowledgement for each event sent: four, four and two. The table may lag behind them,
    // hence the separate wait for its rows.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pc2.acks() == 4 && pc10.acks() == 4 && pc3.acks() == 2; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.model("labTable")->rowCount() == 3; }, kWaitMs));
    QTest::qWait(50); // the refresh after the last batch

    // Rows are ordered by the number in the machine's name, not letter by letter: PC10 comes last,
    // although plain text order would put it first and it spoke before PC3. Its 65 seconds without
    // a limit read 1:05 since the start.
    const QStringList expected = {
        u"PC2 | Ана Петрова | 10б, № 7 | PROBA — Проба | 2 от 6 | 1 | остават 9:39 | сега | "
        u"отговаря"_s,
        u"PC3 | Вера Колева | 10б, № 7 | PROBA — Проба | — от 6 | 0 | остават 10:00 | сега | "
        u"прекъснат"_s,
        u"PC10 | Борис Илиев | 10б, № 7 | PROBA — Проба | 6 от 6 | 6 | 1:05 от началото | сега | "
        u"приключил"_s,
    };
    EXPECT_EQ(win.rows("labTable"), expected);
    // The finished run is in the runs table as if read from a folder.
    ASSERT_EQ(win.w.runs().size(), 1);
    EXPECT_EQ(win.w.runs()[0].name, u"Борис Илиев"_s);
    // The path is put together from the database's path, the machine and the file name. It
    // identifies the run and is no file on disk, since the database itself is a file.
    EXPECT_EQ(win.w.runs()[0].path,
              QFileInfo(lab.database).absoluteFilePath() + u"/PC10/PROBA07.CSV");
    ASSERT_EQ(win.model("runsTable")->rowCount(), 1);
    EXPECT_EQ(win.model("runsTable")->index(0, 0).data().toString(), u"Борис Илиев"_s);
    // The user role carries the plain number behind the displayed text; six right answers out of
    // six give 100.
    EXPECT_EQ(win.model("runsTable")->index(0, 4).data(Qt::UserRole).toInt(), 100);
    EXPECT_GT(win.model("questionsTable")->rowCount(), 0);

    // The state column's colours: none for a running machine, one each for the others.
    const QAbstractItemModel* m = win.model("labTable");
    const int state = m->columnCount() - 1;
    // The three values are copied out before the clock is moved below, since the same cells change
    // colour afterwards.
    const QVariant answering = m->index(0, state).data(Qt::BackgroundRole);
    const QVariant interrupted = m->index(1, state).data(Qt::BackgroundRole);
    const QVariant finished = m->index(2, state).data(Qt::BackgroundRole);
    EXPECT_FALSE(answering.isValid());
    ASSERT_TRUE(interrupted.isValid() && finished.isValid());
    EXPECT_NE(interrupted, finished);

    // Half a minute without a word: the running machine is without contact, the others not.
    view.setClock([] { return QDateTime::currentMSecsSinceEpoch() + 31'000; });
    EXPECT_EQ(m->index(0, state).data().toString(), u"без връзка"_s);
    EXPECT_TRUE(m->index(0, state).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(m->index(1, state).data().toString(), u"прекъснат"_s);
    EXPECT_EQ(m->index(2, state).data().toString(), u"приключил"_s);
    // The age runs from the arrival of the last message, not from its stamp: that event was
    // stamped 21 seconds ahead, which would have left an age of about 10 seconds.
    EXPECT_EQ(m->index(0, 7).data().toString(), u"преди 31 с"_s);
    // Its beat brings it back, its row continued.
    view.setClock([] { return QDateTime::currentMSecsSinceEpoch(); });
    // A beat carries no count of answers, so the 1 in the row must survive from the earlier event,
    // while position 3 and the 550 seconds left, 9:10, come from the beat.
    pc2.beat(kRunA, {{u"elapsed"_s, 50}, {u"remaining"_s, 550}, {u"position"_s, 3}}, at + 50000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m->index(0, 4).data().toString() == u"3 от 6"_s; }, kWaitMs));
    EXPECT_EQ(win.row("labTable", 0),
              u"PC2 | Ана Петрова | 10б, № 7 | PROBA — Проба | 3 от 6 | 1 | остават 9:10 | "
              u"сега | отговаря"_s);
}

TEST(LabView, AStrangersFramesAreCountedAndStoreNothing) {
    Lab lab;
    Window win(lab.database);
    win.openLab(lab.labPath);
    LabView& view = win.view();
    ASSERT_TRUE(view.listening());
    // Same address and port but a key from another newLab call, so the connection reaches the
    // receiver and its frames fail authentication.
    lab::PlayedMachine stranger(lab::newLab(u"127.0.0.1"_s, lab.file.port).key, u"PC9"_s,
                                lab.file.port);
    stranger.event(kRunA, lab::event::kStarted, startedFields(u"PC9"_s, u"Никой"_s, 0), 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.receiver()->counters().unauthenticated == 1; }, kWaitMs));
    // The receiver's counter changes before the label does; this gives the view time to show it.
    // It also gives a wrongly accepted event time to appear as a row.
    QTest::qWait(50);
    EXPECT_TRUE(win.label("labCounters").contains(u"без ключа на класа 1"))
        << win.label("labCounters").toStdString();
    EXPECT_EQ(win.model("labTable")->rowCount(), 0);
    EXPECT_TRUE(win.w.runs().isEmpty());
}

TEST(LabView, AWindowOpenedAgainContinuesAndAResultCountsOnce) {
    Lab lab;
    // Kept in one variable because the very same bytes are used three times: sent by the machine,
    // sent again under another run, and copied into a folder.
    const QByteArray bytes = lab.resultFile(u"Ана Петрова"_s, false);
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    {
        // The inner scope destroys the machine and then the first window, which frees the port and
        // the database before the second window needs both.
        Window first(lab.database);
        first.openLab(lab.labPath);
        lab::PlayedMachine pc1(lab.file.key, u"PC1"_s, lab.file.port);
        pc1.event(kRunA, lab::event::kStarted, startedFields(u"PC1"_s, u"Ана Петрова"_s, 0), at);
        pc1.event(kRunA, lab::event::kResult, {{u"file"_s, u"PROBA07.CSV"_s}, {u"bytes"_s, bytes}},
                  at + 1000);
        pc1.event(kRunA, lab::event::kEnded, {{u"how"_s, u"exit"_s}}, at + 1000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pc1.acks() == 3; }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.w.runs().size() == 1; }, kWaitMs));
    }
    Window again(lab.database);
    again.openLab(lab.labPath);
    ASSERT_TRUE(again.messages.isEmpty()) << again.messages.join(u'\n').toStdString();
    // The row is rebuilt from stored events alone, as no machine is connected to this window. No
    // progress was ever sent, so the position is a dash and the time 0:00.
    EXPECT_EQ(again.rows("labTable"),
              QStringList({u"PC1 | Ана Петрова | 10б, № 7 | PROBA — Проба | — от 6 | 0 | "
                           u"0:00 от началото | сега | приключил"_s}));
    ASSERT_EQ(again.w.runs().size(), 1);
    EXPECT_EQ(again.model("runsTable")->rowCount(), 1);
    // The same file again, from the outbox of a run that lost its acknowledgement, is no new
    // run; a folder opened meanwhile leaves the lab's runs in the table.
    lab::Message resent;
    // A different run id and sequence number, so those cannot be what gives the repeat away; the
    // file itself has to be recognised.
    resent.run = kRunC;
    resent.seq = 2;
    resent.type = QString::fromUtf16(lab::event::kResult);
    resent.fields = {{u"file"_s, u"PROBA07.CSV"_s}, {u"bytes"_s, bytes}};
    // Handed to the view directly, past the network, so the result can be checked at once without
    // waiting.
    again.view().takeEvent(u"PC1"_s, resent, at + 5000);
    EXPECT_EQ(again.w.runs().size(), 1);
    // Choosing the same lab again shows its page and reads nothing twice.
    again.openLab(lab.labPath);
    EXPECT_EQ(again.w.runs().size(), 1);
    EXPECT_TRUE(again.messages.isEmpty());

    // The class's folder copied from the machines: the file the lab brought counts once, the
    // lab's runs stay beside the folder's.
    writeFile(lab.dir.path() + u"/стик/PC1/PROBA07.CSV", bytes);
    writeFile(lab.dir.path() + u"/стик/PC2/PROBA08.CSV", lab.resultFile(u"Боян Колев"_s, true));
    again.folderAnswer = lab.dir.path() + u"/стик";
    // The spy is connected before the action starts, and the folder's reading finishes through the
    // event loop, so the runs may be examined only after the signal.
    QSignalSpy done(&again.w, &ResultsWindow::readingFinished);
    find<QAction>(again.w, "openFolder")->trigger();
    ASSERT_TRUE(done.wait(kWaitMs));
    QStringList names;
    for (const ResultRun& r : again.w.runs())
        names << r.name;
    // Sorted because the order of the runs is not what is tested. A file counted twice would show
    // here as a third name.
    names.sort();
    EXPECT_EQ(names, QStringList({u"Ана Петрова"_s, u"Боян Колев"_s}));
    EXPECT_EQ(again.model("runsTable")->rowCount(), 2);
}

TEST(LabView, ALabThatCannotBeOpenedIsToldAndNothingChanges) {
    Lab lab;
    writeFile(lab.dir.path() + u"/bad/LAB.TOML", "receiver = 12\n");
    const struct {
        const char* name;
        QString path;
        const char* said;
    } cases[] = {
        {"a missing file", lab.dir.path() + u"/none/LAB.TOML", "none"},
        {"a file that is no lab file", lab.dir.path() + u"/bad/LAB.TOML", "LAB.TOML"},
    };
    for (const auto& c : cases) {
        // A new window for each case, so the message list starts empty and exactly one message can
        // be expected.
        Window win(lab.database);
        win.openLab(c.path);
        ASSERT_EQ(win.messages.size(), 1) << c.name;
        EXPECT_TRUE(win.messages[0].contains(QString::fromLatin1(c.said)))
            << c.name << ": " << win.messages[0].toStdString();
        // Looked up with findChild, as view() would throw where the missing page is the right
        // outcome.
        EXPECT_EQ(win.w.findChild<LabView*>(u"labView"_s), nullptr) << c.name;
    }
    // The port taken by another program: told, and the database is still shown.
    QTcpServer other;
    // Must be listening before the lab is opened, so that the receiver finds the port occupied.
    // Unlike the cases above, the lab file itself is good, so the page does appear, with the port
    // named in its title.
    ASSERT_TRUE(other.listen(QHostAddress::Any, lab.file.port));
    Window win(lab.database);
    win.openLab(lab.labPath);
    ASSERT_EQ(win.messages.size(), 1);
    EXPECT_TRUE(win.messages[0].contains(QString::number(lab.file.port)))
        << win.messages[0].toStdString();
    EXPECT_FALSE(win.view().listening());
    EXPECT_TRUE(win.label("labTitle").contains(QString::number(lab.file.port)));
    EXPECT_FALSE(win.label("labDatabase").isEmpty());
}

TEST(LabView, CommandLineOptionsOfTheWindow) {
    const struct {
        QStringList args;
        const char* said;
    } cases[] = {
        {{u"--database"_s, u"x.sqlite"_s}, "--lab"},
        {{u"--lab"_s}, "--lab"},
        {{u"--lab"_s, u"LAB.TOML"_s, u"--port"_s, u"70000"_s}, "70000"},
        {{u"--lab=LAB.TOML"_s, u"--port=0"_s}, "--port"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(IZPIT_RESULTS_EXE), c.args);
        // Wrong options have to end the program by themselves. One that went on to open its window
        // would keep running and fail this wait.
        ASSERT_TRUE(p.waitForFinished(kWaitMs)) << c.args.join(u' ').toStdString();
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), kWrongUsage) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
    }
}

TEST(LabView, TheWindowsLabOptionListensAndStoresBeforeItAcknowledges) {
    Lab lab;
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef _WIN32
    // The static program carries only the windows platform; Wine's display is there.
    env.remove(u"QT_QPA_PLATFORM"_s);
#else
    // Lets the program run on a machine without a display.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
#endif
    // The child process does not share the test's own settings calls, so its configuration and
    // data folders are redirected through the environment.
    env.insert(u"XDG_CONFIG_HOME"_s, lab.dir.path() + u"/config");
    env.insert(u"XDG_DATA_HOME"_s, lab.dir.path() + u"/data");
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(IZPIT_RESULTS_EXE),
                 {u"--lab"_s, lab.labPath, u"--database"_s, lab.database});
    ASSERT_TRUE(window.waitForStarted(kWaitMs));
    // Knocks until the window listens.
    std::unique_ptr<lab::PlayedMachine> pc4;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A started process is not yet a listening one. A machine whose connection failed is
            // gone for good, so a new one is made and sends its started event again; one still
            // connected is left alone until its acknowledgement comes.
            if (!pc4 || pc4->gone()) {
                pc4 = std::make_unique<lab::PlayedMachine>(lab.file.key, u"PC4"_s, lab.file.port);
                pc4->event(kRunA, lab::event::kStarted,
                           startedFields(u"PC4"_s, u"Ана Петрова"_s, 600), 1000);
            }
            return pc4->acks() == 1;
        },
        kWaitMs));
    // Killed, not closed, so the program gets no chance to save anything on the way out: whatever
    // it acknowledged must already be in the database. The wait that follows makes sure it is gone
    // before the store is opened here.
    window.kill();
    window.waitForFinished(kWaitMs);
    const lab::LabStore::Opened stored = lab::LabStore::openExisting(lab.database);
    ASSERT_TRUE(stored.store) << stored.error.toStdString();
    const QList<lab::Incoming> events = stored.store->events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].machine, u"PC4"_s);
    EXPECT_EQ(events[0].message.fields.value(u"name"_s).toString(), u"Ана Петрова"_s);
}

// The school's PostgreSQL stopped while the lab goes on: the view says the database is not
// reachable, and why, until the receiver has it again.
TEST(LabView, SaysWhileTheDatabaseIsNotReachable) {
    // Without a usable PostgreSQL the test returns at once and counts as passed.
    if (!izpit::testing::postgresReady()) return;
    izpit::testing::PostgresServer server;
    ASSERT_FALSE(server.location().isEmpty());
    Lab lab;
    Window win(server.location());
    win.openLab(lab.labPath);
    ASSERT_TRUE(win.messages.isEmpty()) << win.messages.join(u'\n').toStdString();
    ASSERT_TRUE(win.view().listening());
    EXPECT_TRUE(win.label("labDatabase").contains(server.location()))
        << win.label("labDatabase").toStdString();
    const QString notReachable = u"Базата данни не е достъпна"_s;
    lab::PlayedMachine pc1(lab.file.key, u"PC1"_s, lab.file.port);
    pc1.event(kRunA, lab::event::kStarted, startedFields(u"PC1"_s, u"Ана Петрова"_s, 600), 1000);
    // The starting point for what follows: with the server running the event is stored and
    // acknowledged, and the label carries no warning.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc1.acks() == 1; }, kWaitMs));
    EXPECT_FALSE(win.label("labDatabase").contains(notReachable));

    ASSERT_TRUE(server.stop());
    pc1.event(kRunA, lab::event::kMoved, progressFields(1, 0, 3, 597), 4000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return win.label("labDatabase").contains(notReachable); }, kWaitMs));
    // Still the one from before the stop: an event that could not be stored is not acknowledged.
    EXPECT_EQ(pc1.acks(), 1);
    EXPECT_TRUE(win.label("labCounters").contains(u"базата данни е спирала да приема: 1"))
        << win.label("labCounters").toStdString();

    ASSERT_TRUE(server.start());
    // The recovery has to be noticed by the window on its own; the test opens nothing again and
    // sends no further event. The label then names the same location as before.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !win.label("labDatabase").contains(notReachable); }, kWaitMs));
    EXPECT_TRUE(win.label("labDatabase").contains(server.location()));
}
