// The window of izpit-results, found by object names: opening, both tables, the charts, the
// exports and the refusal to write where it reads, the paths it shows, and the layout it keeps.
#include "charts.h"
#include "labreceive/store.h"
#include "results_files.h"
#include "results_window.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <iostream>

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;

namespace {

// Each test keeps the window's layout in a folder of its own: never in the settings of whoever
// runs the tests, and never one test's layout in another's.
class OwnSettings : public ::testing::EmptyTestEventListener {
  public:
    static inline QString folder;

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    void OnTestStart(const ::testing::TestInfo&) override {
        dir_ = std::make_unique<QTemporaryDir>();
        folder = dir_->path();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { dir_.reset(); }
};
const bool kOwnSettings = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnSettings);
    return true;
}();

// The one settings file the windows of a test wrote.
QString savedLayout() {
    QStringList files;
    for (const QFileInfo& fi :
         QDir(OwnSettings::folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo& ini : QDir(fi.filePath()).entryInfoList({QStringLiteral("*.ini")}))
            files << ini.filePath();
    EXPECT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    return files.value(0);
}

template <typename T> T* find(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) throw std::runtime_error(std::string("no control ") + name);
    return c;
}

// The window with its dialogs answered by the test.
struct Window {
    QString folderAnswer;
    QString saveAnswer;
    QStringList messages;
    ResultsWindow w{Dialogs{
        [this](QWidget*, const QString&) { return folderAnswer; },
        [](QWidget*, const QString&) { return QStringList(); },
        [this](QWidget*, const QString&, const QString&, const QString&) { return saveAnswer; },
        [this](QWidget*, const QString& text) { messages << text; },
    }};

    void trigger(const char* action) { find<QAction>(w, action)->trigger(); }
    // The folder read to its end, as the teacher waits for it.
    void openFolder(const QString& folder) {
        folderAnswer = folder;
        trigger("openFolder");
        waitForReading();
    }
    void waitForReading() {
        QSignalSpy done(&w, &ResultsWindow::readingFinished);
        if (w.reading()) {
            ASSERT_TRUE(done.wait(60000));
        }
    }
    QAbstractItemModel* model(const char* table) { return find<QTableView>(w, table)->model(); }
    QString cell(const char* table, int row, int column) {
        return model(table)->index(row, column).data().toString();
    }
    QList<qreal> bars(const char* chart) { return find<BarChart>(w, chart)->chart().values; }
    QTableView* runsTable() { return find<QTableView>(w, "runsTable"); }
    QList<int> columnWidths(const char* table) {
        QList<int> widths;
        for (int c = 0; c < model(table)->columnCount(); ++c)
            widths << find<QTableView>(w, table)->columnWidth(c);
        return widths;
    }
    // Out of the window manager's hands: a window of this size at this place.
    void place(const QRect& geometry) {
        w.show();
        w.showNormal();
        w.setGeometry(geometry);
    }
};

QStringList csvLines(const QString& path) {
    QByteArray bytes = fileBytes(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

TEST(ResultsWindow, OpensAFolderIntoSortableTablesAndCharts) {
    const ClassFolder f;
    Window win;
    win.openFolder(f.dir.path());

    EXPECT_EQ(win.model("runsTable")->rowCount(), ClassFolder::kFiles);
    EXPECT_EQ(win.model("questionsTable")->rowCount(), 21 + 6);
    EXPECT_EQ(find<QLabel>(win.w, "readingSummary")->text(),
              u8("Прочетени файлове: 9 — завършени: 7, прекъснати: 1, не се четат: 1"));

    // Clicks on "%" sort by the number, not by its text, one way and then the other.
    win.w.show();
    QHeaderView* header = find<QTableView>(win.w, "runsTable")->horizontalHeader();
    const QPoint percentHeader(header->sectionViewportPosition(4) + 4, header->height() / 2);
    QList<QList<int>> orders;
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, percentHeader);
        QList<int> percents;
        for (int r = 0; r < ClassFolder::kFiles; ++r)
            if (!win.cell("runsTable", r, 4).isEmpty())
                percents << win.cell("runsTable", r, 4).toInt();
        orders << percents;
    }
    EXPECT_EQ(orders[0], (QList<int>{0, 42, 47, 58, 66, 85, 100}));
    EXPECT_EQ(orders[1], (QList<int>{100, 85, 66, 58, 47, 42, 0}));

    // The details of a run show its answers and its argument.
    const QModelIndexList petar =
        win.model("runsTable")
            ->match(win.model("runsTable")->index(0, 0), Qt::DisplayRole, u8("Петър Колев"));
    ASSERT_EQ(petar.size(), 1);
    find<QTableView>(win.w, "runsTable")->selectRow(petar[0].row());
    const QString details = find<QPlainTextEdit>(win.w, "runDetails")->toPlainText();
    EXPECT_TRUE(
        details.contains(u8("Въпрос 2: верен, отбелязано 1010, вярно 1010, 20 с, подсказка")))
        << details.toStdString();
    EXPECT_TRUE(details.contains(u8("аргумент: Защото, казано накратко,\n    е вярно \"винаги\"")));

    // Charts of the test chosen: PROBA has grades 2, 3, 4 for 2, 1 and 2 runs. A screen reader
    // gets each chart's title and figures, and again after another test is chosen.
    auto* choice = find<QComboBox>(win.w, "testChoice");
    ASSERT_EQ(choice->count(), 2);
    choice->setCurrentText(QStringLiteral("PROBA"));
    EXPECT_EQ(win.bars("gradeChart"), (QList<qreal>{2, 1, 2}));
    EXPECT_EQ(win.bars("questionChart"), (QList<qreal>{80, 60, 40, 20, 60, 40}));
    const struct {
        const char* chart;
        const char* title;
        const char* description;
    } spoken[] = {
        {"gradeChart", "Оценки: PROBA",
         "Брой ученици — Слаб (2.00): 2, Среден (3.00): 1, Добър (4.00): 2"},
        {"questionChart", "Дял верни отговори по въпроси, %: PROBA",
         "Верни % — 1: 80, 2: 60, 3: 40, 4: 20, 5: 60, 6: 40"},
    };
    for (const auto& c : spoken) {
        SCOPED_TRACE(c.chart);
        QAccessibleInterface* a =
            QAccessible::queryAccessibleInterface(find<BarChart>(win.w, c.chart));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Chart);
        EXPECT_EQ(a->text(QAccessible::Name), u8(c.title));
        EXPECT_EQ(a->text(QAccessible::Description), u8(c.description));
    }
    choice->setCurrentText(QStringLiteral("MNOZH"));
    EXPECT_EQ(win.bars("questionChart").size(), 21);
    EXPECT_EQ(win.bars("questionChart").value(0), 100);
    EXPECT_EQ(win.bars("questionChart").value(20), 50);
    const QString spokenShares =
        QAccessible::queryAccessibleInterface(find<BarChart>(win.w, "questionChart"))
            ->text(QAccessible::Description);
    EXPECT_TRUE(spokenShares.startsWith(u8("Верни % — 1: 100, 2: "))) << spokenShares.toStdString();
    EXPECT_TRUE(spokenShares.endsWith(u8(", 21: 50"))) << spokenShares.toStdString();
}

// A school's year: thousands of names of one finished run (hard links, made in no time).
struct LargeFolder {
    static constexpr int kFiles = 8000;
    const ClassFolder f;
    QTemporaryDir dir;
    LargeFolder() {
        const QString one = f.path(u8("10б/TEST/PROBA07.CSV"));
        for (int i = 0; i < kFiles; ++i) {
            const QString name = dir.path() + QStringLiteral("/R%1.CSV").arg(i);
            std::error_code ec;
            std::filesystem::create_hard_link(std::filesystem::path(one.toStdU16String()),
                                              std::filesystem::path(name.toStdU16String()), ec);
            if (ec) {
                EXPECT_TRUE(QFile::copy(one, name)) << name.toStdString();
            }
        }
    }
};

TEST(ResultsWindow, ReadsALargeFolderWithProgressAndStopsByMouseKeyOrScreenReader) {
    const LargeFolder year;
    const struct {
        const char* way;
        std::function<void(ResultsWindow&, QPushButton*)> stop;
    } ways[] = {
        {"mouse", [](ResultsWindow&, QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"Esc", [](ResultsWindow& w, QPushButton*) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"accessibility",
         [](ResultsWindow&, QPushButton* b) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->text(QAccessible::Name), u8("Спри четенето"));
             a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        Window win;
        win.w.show();
        QApplication::setActiveWindow(&win.w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win.w));
        win.folderAnswer = year.dir.path();
        win.trigger("openFolder");
        auto* bar = find<QProgressBar>(win.w, "readingProgress");
        auto* stop = find<QPushButton>(win.w, "stopReading");
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(stop->isVisible());
        EXPECT_FALSE(find<QAction>(win.w, "savePdf")->isEnabled());
        // The first runs are on screen while the rest are still being read: the window answers.
        QElapsedTimer waited;
        waited.start();
        while (bar->value() <= 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        ASSERT_TRUE(win.w.reading()) << "read to the end before the first batch was shown";
        EXPECT_EQ(bar->maximum(), LargeFolder::kFiles);
        const int shown = win.model("runsTable")->rowCount();
        EXPECT_GT(shown, 0);
        EXPECT_LT(shown, LargeFolder::kFiles);

        way.stop(win.w, stop);
        win.waitForReading();
        const int kept = static_cast<int>(win.w.runs().size());
        EXPECT_GE(kept, shown);
        EXPECT_LT(kept, LargeFolder::kFiles);
        EXPECT_EQ(win.model("runsTable")->rowCount(), kept);
        EXPECT_EQ(win.cell("runsTable", 0, 0), u8("Иван Петров ?nal"));
        EXPECT_EQ(find<QLabel>(win.w, "readingSummary")->text(),
                  u8("Прочетени файлове: %1 — завършени: %1, прекъснати: 0, не се четат: 0 "
                     "(четенето е спряно: прочетени %1 от %2 файла)")
                      .arg(kept)
                      .arg(LargeFolder::kFiles));
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(stop->isVisible());
        EXPECT_TRUE(find<QAction>(win.w, "savePdf")->isEnabled());
    }
}

TEST(ResultsWindow, ANewFolderReplacesAReadingUnderWay) {
    const LargeFolder year;
    const ClassFolder small;
    Window win;
    win.folderAnswer = year.dir.path();
    win.trigger("openFolder");
    // Opened again before the first reading ends: only the second folder's runs are shown, and
    // closing the window waits for no reading.
    win.openFolder(small.dir.path());
    EXPECT_EQ(win.w.runs().size(), ClassFolder::kFiles);
    QTest::qWait(100); // batches the first reading sent are dropped
    EXPECT_EQ(win.model("runsTable")->rowCount(), ClassFolder::kFiles);
    win.folderAnswer = year.dir.path();
    win.trigger("openFolder");
}

// In a folder of thirty machines the part of a path that tells the files apart is what is
// shown; the whole path is in the tooltip and the details.
TEST(ResultsWindow, ShowsEachFileBelowTheFoldersOpened) {
    const ClassFolder f;
    const QString file = f.path(u8("10б/TEST/PROBA07.CSV"));
    const QString whole = QDir::toNativeSeparators(file);
    const struct {
        const char* opened;
        QStringList paths;
        QString shown;
    } cases[] = {
        {"the teacher's folder", {f.dir.path()}, u8("10б/TEST/PROBA07.CSV")},
        {"one class's folder", {f.path(u8("10б"))}, u8("TEST/PROBA07.CSV")},
        {"the file alone", {file}, u8("PROBA07.CSV")},
        {"a file and another class's folder",
         {file, f.path(u8("11в/TEST"))},
         u8("10б/TEST/PROBA07.CSV")},
        {"two folders", {f.path(u8("lab")), f.path(u8("10б"))}, u8("10б/TEST/PROBA07.CSV")},
        // A disk's root is all they share: the whole path says more than one without it.
        {"a folder and a missing path at the root",
         {f.path(u8("10б")), QDir::rootPath() + u8("няма-такава-папка-izpit")},
         file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        Window win;
        win.w.open(c.paths);
        win.waitForReading();
        QAbstractItemModel* m = win.model("runsTable");
        int column = 0;
        while (column < m->columnCount() && m->headerData(column, Qt::Horizontal) != u8("Файл"))
            ++column;
        const QModelIndexList found =
            m->match(m->index(0, column), Qt::UserRole, file, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].data().toString(), QDir::toNativeSeparators(c.shown));
        EXPECT_EQ(found[0].data(Qt::ToolTipRole).toString(), whole);
        win.runsTable()->selectRow(found[0].row());
        EXPECT_EQ(find<QPlainTextEdit>(win.w, "runDetails")->toPlainText().section(u'\n', 0, 0),
                  whole);
    }
}

TEST(ResultsWindow, FirstOpensOnTheScreensWholeFreeArea) {
    Window win;
    win.w.show();
    EXPECT_TRUE(win.w.isMaximized());
    const QRect room = win.w.screen()->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return win.w.frameGeometry() == room; }))
        << "window " << win.w.frameGeometry().width() << "x" << win.w.frameGeometry().height();
}

// Size and place, maximised or not, the split between the runs and the details, the sorting and
// the columns' widths, as the last window was closed.
TEST(ResultsWindow, OpensAgainAsTheTeacherLeftIt) {
    const ClassFolder f;
    const QRect placed(30, 20, 700, 520);
    QList<int> split;
    {
        Window first;
        first.place(placed);
        first.openFolder(f.dir.path());
        find<QSplitter>(first.w, "runsSplitter")->setSizes({300, 120});
        split = find<QSplitter>(first.w, "runsSplitter")->sizes();
        first.runsTable()->sortByColumn(4, Qt::DescendingOrder);
        first.runsTable()->setColumnWidth(0, 333);
        first.w.close();
    }
    {
        Window again;
        again.w.show();
        EXPECT_FALSE(again.w.isMaximized());
        EXPECT_EQ(again.w.geometry(), placed);
        EXPECT_EQ(find<QSplitter>(again.w, "runsSplitter")->sizes(), split);
        // The widths stay the teacher's when a folder is read, and the runs come sorted.
        again.openFolder(f.dir.path());
        const QHeaderView* header = again.runsTable()->horizontalHeader();
        EXPECT_EQ(header->sortIndicatorSection(), 4);
        EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QList<int> percents;
        for (int r = 0; r < ClassFolder::kFiles; ++r)
            if (const QString p = again.cell("runsTable", r, 4); !p.isEmpty())
                percents << p.toInt();
        EXPECT_EQ(percents, (QList<int>{100, 85, 66, 58, 47, 42, 0}));
        EXPECT_EQ(again.runsTable()->columnWidth(0), 333);
        again.w.showMaximized();
        again.w.close();
    }
    Window maximised;
    maximised.w.show();
    EXPECT_TRUE(maximised.w.isMaximized());
    EXPECT_EQ(maximised.w.normalGeometry(), placed);
}

// What was kept may not fit any more: a window from a larger screen, the columns of another
// version, a damaged file. Each part that does not fit is laid out as the first time.
TEST(ResultsWindow, ALayoutThatNoLongerFitsGivesWayToTheFirstOne) {
    const ClassFolder f;
    QList<int> fitted;
    {
        Window fresh;
        fresh.openFolder(f.dir.path());
        fitted = fresh.columnWidths("runsTable");
    }
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed(30, 20, 700, 520);
    const struct {
        const char* kept;
        QRect geometry;
        std::function<void(QSettings&, const QString& key)> change;
        bool maximised;     // as the first time
        bool fittedColumns; // as the first time
    } cases[] = {
        {"a window larger than the screen, half off it",
         room.adjusted(room.width() / 2, room.height() / 2, room.width(), room.height()),
         [](QSettings&, const QString&) {}, false, false},
        {"the columns of another version", placed,
         [](QSettings& s, const QString& key) {
             if (QStringList titles = s.value(key).toStringList(); titles.size() > 1) {
                 titles.swapItemsAt(0, 1);
                 s.setValue(key, titles);
             }
         },
         false, true},
        {"a damaged file", placed,
         [](QSettings& s, const QString& key) { s.setValue(key, QByteArray("\x01\xff")); }, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        QList<int> left; // as the style allows: Windows' smallest column is wider than 41
        {
            Window first;
            first.place(c.geometry);
            first.openFolder(f.dir.path());
            // Widths and a hidden column that would show if the state were taken whole.
            for (int col = 0; col < fitted.size(); ++col)
                first.runsTable()->setColumnWidth(col, 41);
            first.runsTable()->hideColumn(1);
            left = first.columnWidths("runsTable");
            ASSERT_NE(left.first(), fitted.first());
            first.w.close();
        }
        {
            QSettings saved(savedLayout(), QSettings::IniFormat);
            for (const QString& key : saved.allKeys())
                c.change(saved, key);
        }
        Window again;
        again.w.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return room.contains(again.w.frameGeometry()); }))
            << "window at " << again.w.frameGeometry().x() << "," << again.w.frameGeometry().y()
            << " of " << again.w.frameGeometry().width() << "x" << again.w.frameGeometry().height();
        EXPECT_EQ(again.w.isMaximized(), c.maximised);
        again.openFolder(f.dir.path());
        const QList<int> widths = again.columnWidths("runsTable");
        if (c.fittedColumns) {
            // The last column stretches to the window's edge.
            EXPECT_EQ(widths.first(widths.size() - 1), fitted.first(fitted.size() - 1));
        } else {
            EXPECT_EQ(widths.first(2), (QList<int>{left.first(), 0}));
        }
    }
}

namespace {

// Runs of one test with n questions, every grade of a long scale reached.
QList<ResultRun> madeUpRuns(int questions) {
    const QStringList grades = {u8("Слаб (2.00)"), u8("Среден (3.00)"), u8("Добър (4.00)"),
                                u8("Много добър (5.00)"), u8("Отличен (6.00)")};
    QList<ResultRun> runs;
    for (int r = 0; r < 40; ++r) {
        ResultRun run;
        run.kind = RunKind::Complete;
        run.testCode = QStringLiteral("BIG");
        run.grade = grades[(r * 7) % grades.size()];
        for (int q = 1; q <= questions; ++q) {
            QuestionRecord rec;
            rec.number = q;
            rec.validity = (q * 13 + r * 5) % 100 < q % 100 ? 1 : -1; // 0% .. 99% right
            rec.weight = 1;
            run.questions << rec;
        }
        runs << run;
    }
    return runs;
}

ResultRun madeUpRun(const char* test, RunKind kind, const char* grade, int percent,
                    const QList<int>& validity) {
    ResultRun run;
    run.kind = kind;
    run.testCode = QString::fromLatin1(test);
    run.grade = u8(grade);
    run.percent = percent;
    for (qsizetype q = 0; q < validity.size(); ++q) {
        QuestionRecord rec;
        rec.number = int(q) + 1;
        rec.validity = validity[q];
        rec.weight = 1;
        run.questions << rec;
    }
    return run;
}

QStringList u8s(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* s : utf8)
        out << u8(s);
    return out;
}

QStringList texts(const QList<ChartText>& list) {
    QStringList out;
    for (const ChartText& t : list)
        out << t.text;
    return out;
}

// Every text of a chart laid out: whole inside the chart, none over another or over a bar; every
// bar inside the plot; every grade named.
void expectReadable(const Chart& chart, QSize size) {
    SCOPED_TRACE(chart.title.toStdString());
    const ChartLayout l = layOutChart(chart, size, QFont());
    const QRectF area(QPointF(0, 0), size);
    QList<ChartText> all = {l.title, l.valueTitle};
    all << l.names << l.numbers << l.ticks;
    ASSERT_GT(all.size(), 5);
    int faults = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QRectF a = all[i].box.adjusted(1, 1, -1, -1);
        if (!area.contains(all[i].box) && ++faults <= 3)
            ADD_FAILURE() << "cut at the edge: " << all[i].text.toStdString();
        for (qsizetype j = i + 1; j < all.size(); ++j)
            if (a.intersects(all[j].box.adjusted(1, 1, -1, -1)) && ++faults <= 3)
                ADD_FAILURE() << all[i].text.toStdString() << " over " << all[j].text.toStdString();
        for (const QRectF& bar : l.bars)
            if (a.intersects(bar) && ++faults <= 3)
                ADD_FAILURE() << all[i].text.toStdString() << " over a bar";
    }
    const QRectF plot = l.plot.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const QRectF& bar : l.bars) // corners, as a bar of 0 has no area
        if (!(plot.contains(bar.topLeft()) && plot.contains(bar.bottomRight())) && ++faults <= 3)
            ADD_FAILURE() << "a bar out of the plot";
    if (chart.bars == Qt::Horizontal) {
        EXPECT_EQ(texts(l.names), chart.names);
    }
    EXPECT_EQ(faults, 0);
}

int darkPixels(const QImage& image, const QRectF& where) {
    int dark = 0;
    const QRect r = where.toAlignedRect() & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 80;
    return dark;
}

} // namespace

// Three finished runs of T count, an interrupted one and another test's do not; each bar stands
// by its name with its number just past its end, its length in proportion to its value.
TEST(ResultsCharts, BarsHoldTheFiguresOfTheRuns) {
    const QList<ResultRun> runs = {
        madeUpRun("T", RunKind::Complete, "Слаб (2.00)", 40, {1, -1}),
        madeUpRun("T", RunKind::Complete, "Отличен (6.00)", 100, {1, 1}),
        madeUpRun("T", RunKind::Complete, "Слаб (2.00)", 0, {-1, -1}),
        madeUpRun("T", RunKind::Interrupted, "", 0, {}),
        madeUpRun("U", RunKind::Complete, "Добър (4.00)", 70, {1, 1}),
    };
    const struct {
        Chart chart;
        const char* title;
        QStringList names;
        QList<qreal> values;
        QStringList ticks;
        const char* description;
    } cases[] = {
        {gradeChart(runs, QStringLiteral("T")),
         "Оценки: T",
         u8s({"Слаб (2.00)", "Отличен (6.00)"}),
         {2, 1},
         u8s({"0", "1", "2"}),
         "Брой ученици — Слаб (2.00): 2, Отличен (6.00): 1"},
        {shareChart(runs, QStringLiteral("T")),
         "Дял верни отговори по въпроси, %: T",
         u8s({"1", "2"}),
         {67, 33},
         u8s({"0", "25", "50", "75", "100"}),
         "Верни % — 1: 67, 2: 33"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.chart.title, u8(c.title));
        EXPECT_EQ(c.chart.names, c.names);
        EXPECT_EQ(c.chart.values, c.values);
        EXPECT_EQ(chartDescription(c.chart), u8(c.description));

        const ChartLayout l = layOutChart(c.chart, QSizeF(600, 300), QFont());
        const qreal h = QFontMetricsF(QFont()).height();
        const bool across = c.chart.bars == Qt::Horizontal;
        ASSERT_EQ(l.bars.size(), 2);
        EXPECT_EQ(texts(l.names), c.names);
        EXPECT_EQ(texts(l.numbers),
                  (QStringList{QString::number(c.values[0]), QString::number(c.values[1])}));
        EXPECT_EQ(texts(l.ticks), c.ticks);
        const auto length = [&](const QRectF& bar) { return across ? bar.width() : bar.height(); };
        EXPECT_NEAR(length(l.bars[0]) * c.values[1], length(l.bars[1]) * c.values[0], 0.01);
        // The first grade at the bottom, the first question on the left.
        if (across) {
            EXPECT_GT(l.bars[0].center().y(), l.bars[1].center().y());
        } else {
            EXPECT_LT(l.bars[0].center().x(), l.bars[1].center().x());
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const QRectF bar = l.bars[i];
            const QRectF name = l.names[i].box;
            const QRectF number = l.numbers[i].box;
            if (across) {
                EXPECT_NEAR(name.center().y(), bar.center().y(), 0.5);
                EXPECT_LE(name.right(), l.plot.left());
                EXPECT_NEAR(number.center().y(), bar.center().y(), 0.5);
                EXPECT_GE(number.left(), bar.right());
                EXPECT_LT(number.left(), bar.right() + h);
                EXPECT_LE(number.right(), l.plot.right());
            } else {
                EXPECT_NEAR(name.center().x(), bar.center().x(), 0.5);
                EXPECT_GE(name.top(), l.plot.bottom());
                EXPECT_NEAR(number.center().x(), bar.center().x(), 0.5);
                EXPECT_LE(number.bottom(), bar.top());
                EXPECT_GT(number.bottom(), bar.top() - h);
                EXPECT_GE(number.top(), l.plot.top());
            }
        }
    }
}

// At 1024x768 the charts stand one above the other, the width of the window; each label reads
// whole there, in the PDF report, and with as many questions as a test can count.
TEST(ResultsCharts, EveryLabelReadsWholeOnASmallScreenAndInTheReport) {
    Window win;
    win.place(QRect(0, 0, 921, 690)); // a window smaller than a 1024x768 screen
    win.w.showPage(QStringLiteral("charts"));
    const QSize grade = find<BarChart>(win.w, "gradeChart")->size();
    const QSize share = find<BarChart>(win.w, "questionChart")->size();
    EXPECT_GT(grade.width(), 850);
    EXPECT_GT(share.width(), 850);
    for (const int questions : {21, 40, 70}) {
        SCOPED_TRACE(questions);
        const QList<ResultRun> runs = madeUpRuns(questions);
        for (const QSize size : {grade, share, QSize(1000, 420)}) {
            SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
            expectReadable(gradeChart(runs, QStringLiteral("BIG")), size);
            expectReadable(shareChart(runs, QStringLiteral("BIG")), size);
        }
    }
    // On a wide screen side by side, as before.
    win.w.resize(1600, 900);
    QCoreApplication::processEvents();
    EXPECT_LT(find<BarChart>(win.w, "gradeChart")->width(), 800);
}

// The 40 question numbers of a narrowing chart: every one, then the first and every 2nd, 5th...
// each under its bar and clear of its neighbours.
TEST(ResultsCharts, QuestionNumbersThinOutAsTheChartNarrows) {
    const Chart chart = shareChart(madeUpRuns(40), QStringLiteral("BIG"));
    ASSERT_EQ(chart.names.size(), 40);
    QList<int> steps;
    for (const int width : {1600, 1000, 700, 450, 250}) {
        SCOPED_TRACE(width);
        const ChartLayout l = layOutChart(chart, QSizeF(width, 420), QFont());
        ASSERT_GE(l.names.size(), 3);
        const int step = l.names[2].text.toInt() - l.names[1].text.toInt();
        // Every 2nd counted from 1; larger steps on round numbers, and 1.
        QStringList expected = {QStringLiteral("1")};
        for (int n = step == 2 ? 3 : step; n <= 40; n += step)
            if (n > 1) expected << QString::number(n);
        EXPECT_EQ(texts(l.names), expected);
        for (qsizetype i = 0; i < l.names.size(); ++i) {
            const QRectF box = l.names[i].box;
            EXPECT_NEAR(box.center().x(), l.bars[l.names[i].text.toInt() - 1].center().x(), 0.5);
            EXPECT_GE(box.top(), l.plot.bottom());
            if (i > 0) {
                EXPECT_GT(box.left(), l.names[i - 1].box.right() + 1);
            }
        }
        steps << step;
    }
    EXPECT_EQ(steps.front(), 1);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << ::testing::PrintToString(steps);
    EXPECT_TRUE(steps.contains(2)) << ::testing::PrintToString(steps);
    EXPECT_GE(steps.back(), 5);
}

// As the bars narrow, their numbers stand upright while "100" fits a bar's room, then turn, then
// go once even turned they would touch.
TEST(ResultsCharts, BarNumbersTurnAndThenGoAsTheBarsNarrow) {
    const Chart chart = shareChart(madeUpRuns(40), QStringLiteral("BIG"));
    const QFontMetricsF m{QFont()};
    const qreal hundred = m.horizontalAdvance(QStringLiteral("100"));
    enum State { Upright, Turned, Hidden };
    QList<State> states;
    for (int width = 1700; width >= 300; width -= 50) {
        SCOPED_TRACE(width);
        const ChartLayout l = layOutChart(chart, QSizeF(width, 420), QFont());
        const qreal slot = l.plot.width() / 40;
        const State state = l.numbers.isEmpty()        ? Hidden
                            : l.numbers.front().turned ? Turned
                                                       : Upright;
        if (states.isEmpty() || states.back() != state) states << state;
        switch (state) {
        case Upright:
            EXPECT_GE(slot, hundred + 4);
            break;
        case Turned:
            EXPECT_LT(slot, hundred + 4);
            EXPECT_GE(slot, m.height());
            break;
        case Hidden:
            EXPECT_LT(slot, m.height());
            continue;
        }
        ASSERT_EQ(l.numbers.size(), 40);
        for (int i = 0; i < 40; ++i) {
            const ChartText& n = l.numbers[i];
            EXPECT_EQ(n.text, QString::number(chart.values[i]));
            EXPECT_EQ(n.turned, state == Turned);
            EXPECT_LE(n.box.width(), slot);
            EXPECT_NEAR(n.box.center().x(), l.bars[i].center().x(), 0.5);
            EXPECT_LE(n.box.bottom(), l.bars[i].top());
            EXPECT_GE(n.box.top(), l.plot.top());
        }
    }
    EXPECT_EQ(states, (QList<State>{Upright, Turned, Hidden}));
}

// Drawn for the report and on the screen: white, blue bars, black texts in the plot and the title.
TEST(ResultsCharts, DrawsBarsAndTextsOnWhite) {
    const QList<ResultRun> runs = madeUpRuns(21);
    BarChart widget;
    widget.resize(700, 320);
    for (const Chart& chart :
         {gradeChart(runs, QStringLiteral("BIG")), shareChart(runs, QStringLiteral("BIG"))}) {
        SCOPED_TRACE(chart.title.toStdString());
        widget.setChart(chart);
        const QImage report = chartImage(chart);
        EXPECT_EQ(report.size(), QSize(1000, 420));
        const std::pair<QImage, ChartLayout> drawn[] = {
            {report, layOutChart(chart, report.size(), QFont(), &report)},
            {widget.grab().toImage(), widget.chartLayout()},
        };
        for (const auto& [image, l] : drawn) {
            SCOPED_TRACE(image.width());
            EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::white));
            EXPECT_GT(darkPixels(image, l.plot), 20);
            EXPECT_GT(darkPixels(image, l.title.box), 20);
            const qsizetype longest =
                std::max_element(chart.values.begin(), chart.values.end()) - chart.values.begin();
            const QRgb bar = image.pixel(l.bars[longest].center().toPoint());
            EXPECT_GT(qBlue(bar), qRed(bar) + 100) << QColor(bar).name().toStdString();
        }
    }
}

TEST(ResultsWindow, ExportsBothTablesAndTheReportButNeverIntoTheFoldersRead) {
    const ClassFolder f;
    QTemporaryDir out;
    Window win;
    win.openFolder(f.path(u8("10б")));
    const int files = win.model("runsTable")->rowCount();
    ASSERT_EQ(files, 3);

    const struct {
        const char* action;
        const char* table;
    } tables[] = {{"exportRuns", "runsTable"}, {"exportQuestions", "questionsTable"}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.action);
        win.saveAnswer = out.path() + u8("/таблица ") + QString::fromLatin1(t.action) + u8(".csv");
        win.trigger(t.action);
        const QStringList lines = csvLines(win.saveAnswer);
        QAbstractItemModel* m = win.model(t.table);
        ASSERT_EQ(lines.size(), 1 + m->rowCount());
        QStringList header;
        for (int c = 0; c < m->columnCount(); ++c)
            header << m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(lines[0], header.join(u','));
        // Rows as the table shows them (quoted where a cell has a comma).
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString first = m->index(r, 0).data().toString();
            EXPECT_TRUE(lines.filter(first).size() >= 1) << first.toStdString();
        }
    }
    EXPECT_TRUE(csvLines(out.path() + u8("/таблица exportRuns.csv"))
                    .filter(u8("\"3: Защото, казано накратко, / е вярно \"\"винаги\"\"\""))
                    .size() == 1);

    win.saveAnswer = out.path() + u8("/отчет.pdf");
    win.trigger("savePdf");
    const QByteArray pdf = fileBytes(win.saveAnswer);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 10000); // the tables and four charts
#ifndef _WIN32 // a Windows test under Wine cannot start Linux's pdftotext: the Linux run reads it
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "scripts/bootstrap installs poppler-utils";
    QProcess p;
    p.start(pdftotext,
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), win.saveAnswer, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* part :
         {"Резултати от тестове: PROBA", "Петър", "Колев", "Мария", "Дискриминация"})
        EXPECT_TRUE(text.contains(u8(part))) << part;
    // The files below the folder opened, as on the screen: the temporary folder's random name
    // is not printed.
    EXPECT_FALSE(text.contains(f.dir.path().section(u'-', -1))) << text.toStdString();
#endif
    EXPECT_TRUE(win.messages.isEmpty()) << win.messages.join(u'\n').toStdString();

    // Into a folder that was read, or one below it: refused, with the reason, nothing written.
    const QStringList targets = {f.path(u8("10б/опити.csv")), f.path(u8("10б/TEST/нов/отчет.pdf"))};
    for (const QString& target : targets) {
        win.saveAnswer = target;
        win.trigger(target.endsWith(u8(".pdf")) ? "savePdf" : "exportRuns");
        EXPECT_FALSE(QFile::exists(target));
        ASSERT_FALSE(win.messages.isEmpty());
        EXPECT_TRUE(win.messages.takeLast().contains(u8("в папка, от която се четат резултати")));
    }
    // A file that cannot be written is reported, not lost silently.
    win.saveAnswer = out.path() + u8("/няма/такава/папка.csv");
    win.trigger("exportQuestions");
    ASSERT_EQ(win.messages.size(), 1);
    EXPECT_TRUE(win.messages[0].contains(u8("не може да бъде записан")));
}

TEST(ResultsWindow, OpensALabsDatabaseAsAFolderAndAsksAServerForItsPassword) {
    const ClassFolder f;
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("school.sqlite"));
    {
        lab::LabStore::Opened opened = lab::LabStore::open(database);
        ASSERT_TRUE(opened.store) << opened.error.toStdString();
        QList<lab::Incoming> batch;
        QDirIterator it(f.dir.path(), {QStringLiteral("*.CSV"), QStringLiteral("*.TXT")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            lab::Message m;
            m.kind = lab::MessageKind::Event;
            m.run = QString::number(batch.size() + 1).rightJustified(32, u'0');
            m.seq = 1;
            m.type = QString::fromUtf16(lab::event::kResult);
            m.fields.insert(QStringLiteral("file"), it.fileName());
            m.fields.insert(QStringLiteral("bytes"), fileBytes(path));
            batch << lab::Incoming{.machine = QStringLiteral("PC%1").arg(batch.size()),
                                   .message = m,
                                   .receivedMs = QDateTime::currentMSecsSinceEpoch(),
                                   .lab = batch.size() < 4 ? u8("Кабинет 12") : u8("Кабинет 7")};
        }
        ASSERT_EQ(batch.size(), ClassFolder::kFiles);
        ASSERT_TRUE(opened.store->store(batch)) << opened.store->lastError().toStdString();
    }
    const auto names = [](const QList<ResultRun>& runs) {
        QStringList list;
        for (const ResultRun& r : runs)
            list << r.name + u'\t' + r.className + u'\t' + QString::number(r.percent);
        list.sort();
        return list;
    };
    Window folder;
    folder.openFolder(f.dir.path());
    ASSERT_EQ(folder.w.runs().size(), ClassFolder::kFiles);

    Window w;
    QString location;
    QStringList asked;                     // what the password dialog said
    QList<std::optional<QString>> answers; // its answers, in turn
    w.w.setDatabaseDialogs({[&](QWidget*, const QString&) { return location; },
                            [&](QWidget*, const QString& text) {
                                asked << text;
                                return answers.isEmpty() ? std::nullopt : answers.takeFirst();
                            }});
    location = database;
    w.trigger("openDatabase");
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join(u'\n').toStdString();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(names(w.w.runs()), names(folder.w.runs()));
    EXPECT_EQ(w.model("runsTable")->rowCount(), ClassFolder::kFiles);
    EXPECT_TRUE(find<QLabel>(w.w, "readingSummary")->text().contains(database));

    // The filter row: each choice keeps its runs (and every file that cannot be read) in the
    // tables and the charts; the runs read stay whole.
    const auto choose = [&](const char* name, const QString& text) {
        auto* c = find<QComboBox>(w.w, name);
        const int i = text.isEmpty() ? 0 : c->findText(text);
        ASSERT_GE(i, 0) << name << " has no " << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    };
    const auto type = [&](const char* name, const QString& text) {
        auto* e = find<QLineEdit>(w.w, name);
        e->setText(text);
        emit e->editingFinished();
    };
    const auto shownWhere = [&](const std::function<bool(const ResultRun&)>& keeps) {
        QList<ResultRun> kept;
        for (const ResultRun& r : w.w.runs())
            if (r.kind == RunKind::Unreadable || keeps(r)) kept << r;
        return names(kept);
    };
    const qsizetype unreadable = std::count_if(w.w.runs().begin(), w.w.runs().end(), [](auto& r) {
        return r.kind == RunKind::Unreadable;
    });
    choose("classFilter", u8("9а"));
    EXPECT_EQ(names(w.w.shownRuns()),
              shownWhere([](const ResultRun& r) { return r.className == u8("9а"); }));
    EXPECT_GT(w.w.shownRuns().size(), unreadable);
    EXPECT_EQ(w.model("runsTable")->rowCount(), w.w.shownRuns().size());
    choose("testFilter", QStringLiteral("MNOZH"));
    EXPECT_EQ(names(w.w.shownRuns()), shownWhere([](const ResultRun& r) {
                  return r.className == u8("9а") && r.testCode == u8("MNOZH");
              }));
    EXPECT_EQ(find<QComboBox>(w.w, "testChoice")->count(), 1);
    choose("classFilter", QString());
    choose("testFilter", QString());
    choose("labFilter", u8("Кабинет 7"));
    EXPECT_EQ(names(w.w.shownRuns()), shownWhere([](const ResultRun& r) {
                  const int machine = r.path.section(u'/', -2, -2).mid(2).toInt();
                  return machine >= 4;
              }));
    choose("labFilter", QString());
    type("fromFilter", QDate::currentDate().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(w.w.shownRuns().size(), unreadable);
    type("fromFilter", QString());
    type("toFilter", QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(w.w.shownRuns().size(), ClassFolder::kFiles);
    type("toFilter", QStringLiteral("32.13.2025"));
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_TRUE(w.messages[0].contains(QStringLiteral("32.13.2025")));
    EXPECT_TRUE(find<QLineEdit>(w.w, "toFilter")->text().isEmpty());
    EXPECT_EQ(w.w.shownRuns().size(), ClassFolder::kFiles);
    EXPECT_EQ(w.w.runs().size(), ClassFolder::kFiles);
    w.messages.clear();

    // What is no database is said, and the runs shown stay.
    for (const QString& bad : {dir.filePath(QStringLiteral("none.sqlite")), dir.path(),
                               f.path(QStringLiteral("lab/TEST/PROBA05.CSV"))}) {
        SCOPED_TRACE(bad.toStdString());
        w.messages.clear();
        location = bad;
        w.trigger("openDatabase");
        ASSERT_EQ(w.messages.size(), 1);
        EXPECT_TRUE(w.messages[0].contains(QDir::toNativeSeparators(bad)))
            << w.messages[0].toStdString();
        EXPECT_EQ(w.w.runs().size(), ClassFolder::kFiles);
    }
    // Cancelled: nothing asked, nothing changes.
    location.clear();
    w.messages.clear();
    w.trigger("openDatabase");
    EXPECT_TRUE(w.messages.isEmpty());
    EXPECT_EQ(w.w.runs().size(), ClassFolder::kFiles);

    // A server that wants a password: asked again after a wrong one, given up on a cancel.
    const QString server = qEnvironmentVariable("IZPIT_TEST_PG_PASSWORD_URL");
    const QString password = qEnvironmentVariable("IZPIT_TEST_PG_PASSWORD");
    if (server.isEmpty() || password.isEmpty()) {
        std::cout << "[  SKIPPED ] the password dialog on a server: IZPIT_TEST_PG_PASSWORD_URL "
                     "is not set (scripts/pg-test-server)\n";
        return;
    }
    location = server;
    w.messages.clear();
    answers = {QStringLiteral("wrong"), std::nullopt};
    EXPECT_FALSE(w.w.openDatabase(server));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(w.messages.isEmpty());
    EXPECT_EQ(w.w.runs().size(), ClassFolder::kFiles);
    // The right one opens the server (its database may hold no lab's tables: said so).
    asked.clear();
    answers = {password};
    w.w.openDatabase(server);
    EXPECT_EQ(asked.size(), 1);
    for (const QString& m : std::as_const(w.messages))
        EXPECT_FALSE(m.contains(password)) << m.toStdString();
}
