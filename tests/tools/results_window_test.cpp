// The window of izpit-results, found by object names: opening, both tables, the charts, the
// exports and the refusal to write where it reads.
#include "charts.h"
#include "results_files.h"
#include "results_window.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

using namespace izpit;
using namespace izpit::tally;
using namespace izpit::testing;

namespace {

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
    QAbstractItemModel* model(const char* table) { return find<QTableView>(w, table)->model(); }
    QString cell(const char* table, int row, int column) {
        return model(table)->index(row, column).data().toString();
    }
    QList<qreal> bars(const char* chart) {
        const auto* series = qobject_cast<QAbstractBarSeries*>(
            find<QChartView>(w, chart)->chart()->series().value(0));
        QList<qreal> values;
        if (series)
            for (int i = 0; i < series->barSets().value(0)->count(); ++i)
                values << series->barSets().value(0)->at(i);
        return values;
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
    win.folderAnswer = f.dir.path();
    win.trigger("openFolder");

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

    // Charts of the test chosen: PROBA has grades 2, 3, 4 for 2, 1 and 2 runs.
    auto* choice = find<QComboBox>(win.w, "testChoice");
    ASSERT_EQ(choice->count(), 2);
    choice->setCurrentText(QStringLiteral("PROBA"));
    EXPECT_EQ(win.bars("gradeChart"), (QList<qreal>{2, 1, 2}));
    EXPECT_EQ(win.bars("questionChart"), (QList<qreal>{80, 60, 40, 20, 60, 40}));
    choice->setCurrentText(QStringLiteral("MNOZH"));
    EXPECT_EQ(win.bars("questionChart").size(), 21);
    EXPECT_EQ(win.bars("questionChart").value(0), 100);
    EXPECT_EQ(win.bars("questionChart").value(20), 50);
}

TEST(ResultsWindow, FitsTheScreen) {
    Window win;
    win.w.show();
    const QRect screen = win.w.screen()->availableGeometry();
    EXPECT_LE(win.w.frameGeometry().width(), screen.width());
    EXPECT_LE(win.w.frameGeometry().height(), screen.height());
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

// The chart's texts as drawn: none cut short ("..."), none over another.
void expectReadable(QChart* chart, QSize size) {
    QChartView view(chart);
    layOut(view, size);
    QList<QGraphicsTextItem*> texts;
    for (QGraphicsItem* item : view.scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item);
            t && t->isVisible() && !t->toPlainText().isEmpty())
            texts << t;
    ASSERT_GT(texts.size(), 5);
    int cut = 0, overlaps = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString text = texts[i]->toPlainText();
        if (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026))) {
            ADD_FAILURE() << "cut: " << text.toStdString();
            ++cut;
        }
        const QRectF a = texts[i]->sceneBoundingRect().adjusted(1, 1, -1, -1);
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (a.intersects(texts[j]->sceneBoundingRect().adjusted(1, 1, -1, -1)) &&
                ++overlaps <= 3)
                ADD_FAILURE() << text.toStdString() << " over "
                              << texts[j]->toPlainText().toStdString();
    }
    EXPECT_EQ(cut + overlaps, 0);
}

} // namespace

// At 1024x768 the charts stand one above the other, the width of the window; each label reads
// whole there, in the PDF report, and with as many questions as a test can count.
TEST(ResultsCharts, EveryLabelReadsWholeOnASmallScreenAndInTheReport) {
    Window win;
    win.w.resize(921, 690); // the window on a 1024x768 screen
    win.w.showPage(QStringLiteral("charts"));
    win.w.show();
    const QSize grade = find<QChartView>(win.w, "gradeChart")->size();
    const QSize share = find<QChartView>(win.w, "questionChart")->size();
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
    EXPECT_LT(find<QChartView>(win.w, "gradeChart")->width(), 800);
}

TEST(ResultsWindow, ExportsBothTablesAndTheReportButNeverIntoTheFoldersRead) {
    const ClassFolder f;
    QTemporaryDir out;
    Window win;
    win.folderAnswer = f.path(u8("10б"));
    win.trigger("openFolder");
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
