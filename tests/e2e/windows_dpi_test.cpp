// The Windows program under Wine with the large fonts labs set Windows to, 125 % and 150 %
// (120 and 144 dpi), on screens of 1366x768 and 1920x1080: the start screen, a question with its
// picture, its explanation and the colour and font dialog stay on the screen, the explanation
// shows in its box, the dialog grows with the fonts, and the run writes the same result file as
// the same keys at 96 dpi. With IZPIT_E2E_SCREENSHOTS naming a folder, each of the four screens
// is kept there as a PNG file.
#include "e2e/desktop.h"

#include <QDir>
#include <QImage>
#include <QThread>
#include <ostream>

using namespace izpit;
using namespace izpit::e2e;

namespace {

struct DpiCase {
    const char* name;
    int dpi;
    int width, height;
    QString size() const { return QStringLiteral("%1x%2").arg(width).arg(height); }
};

// Named in a failure's message.
std::ostream& operator<<(std::ostream& os, const DpiCase& c) {
    return os << c.name;
}

const DpiCase kDesigned = {"Dpi96At1366x768", 96, 1366, 768};
const DpiCase kLarge[] = {
    {"Dpi120At1366x768", 120, 1366, 768},
    {"Dpi144At1366x768", 144, 1366, 768},
    {"Dpi120At1920x1080", 120, 1920, 1080},
    {"Dpi144At1920x1080", 144, 1920, 1080},
};

const QString kColourDialog = QStringLiteral("^Формиране на цвят/избор на шрифт$");
// The dialog's designed size in twips, without its caption and menu bar.
constexpr double kDialogWidth = 5550, kDialogHeight = 5115;
// In the design's twips of the main window's drawing area: the button "Обясни", and the inside
// of the explanation box of a test with four options (from the fifth answer row's top to the
// box's own bottom, without its scroll bar).
struct Twips {
    double left, top, width, height;
};
constexpr Twips kExplain = {8850, 6600, 1000, 400};
constexpr Twips kExplanationText = {3700, 4500, 7500, 1900};
constexpr double kDesignedWidth = 11880, kDesignedHeight = 8310;
// The explanation's lines cover more of its box than this; a box left empty, nothing.
constexpr double kTextShare = 0.01;
// Wine draws a maximised window's frame just outside the screen.
constexpr int kFrameOutside = 16;

// The run settings, with "Обясни" and the menu "Цвят/шрифт" on.
Settings dpiSettings() {
    Settings s = unshuffledSettings();
    s.insert(QStringLiteral("allow_appearance"), 1);
    s.insert(QStringLiteral("highlight_answers"), 1);
    return s;
}

// The screen as it is now; kept as windows-dpi-<dpi>-<size>-<what>.png where
// IZPIT_E2E_SCREENSHOTS names a folder.
QImage screenshot(const Screen& screen, const DpiCase& c, const char* what) {
    QString folder = qEnvironmentVariable("IZPIT_E2E_SCREENSHOTS");
    QTemporaryDir scratch;
    if (folder.isEmpty()) folder = scratch.path();
    QDir().mkpath(folder);
    const QString file = QStringLiteral("%1/windows-dpi-%2-%3-%4.png")
                             .arg(folder)
                             .arg(c.dpi)
                             .arg(c.size(), QString::fromLatin1(what));
    EXPECT_TRUE(screen.grab(file)) << file.toStdString();
    return QImage(file);
}

// The part of the screen where the proportional layout puts a rectangle of the design's twips.
// The caption and the menu bar above the drawing area are estimated from the dpi: an error
// there moves a point by a fifth of it at the bottom of the window.
QRect onScreen(const DpiCase& c, double left, double top, double width, double height) {
    const int above = 41 * c.dpi / 96;
    const double sx = c.width / kDesignedWidth, sy = (c.height - above) / kDesignedHeight;
    return QRect(qRound(left * sx), above + qRound(top * sy), qRound(width * sx),
                 qRound(height * sy));
}

// The share of the pixels in the rectangle that differ between the two screenshots.
double changedShare(const QImage& before, const QImage& after, const QRect& r) {
    if (before.isNull() || after.isNull() || r.isEmpty()) return 0;
    int changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return double(changed) / (double(r.width()) * r.height());
}

// Time for the program to draw what the last key brought, before a screenshot.
void letItDraw() {
    QThread::msleep(1500);
}

// The maximised main window covers the screen, its frame at most just outside it.
::testing::AssertionResult maximised(const Screen& screen, const QString& window,
                                     const DpiCase& c) {
    const QRect g = screen.geometry(window);
    const QRect shown(0, 0, c.width, c.height);
    if (g.contains(shown) &&
        shown.adjusted(-kFrameOutside, -kFrameOutside, kFrameOutside, kFrameOutside).contains(g))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the main window at " << g.x() << "," << g.y() << " " << g.width() << "x"
           << g.height() << " on " << c.size().toStdString();
}

// The colour and font dialog lies wholly on the screen and has its designed size at the dpi:
// its width the designed twips and its frame, its height with caption and menu bar.
::testing::AssertionResult dialogShown(const Screen& screen, const QString& window,
                                       const DpiCase& c) {
    const QRect g = screen.geometry(window);
    const int width = qRound(kDialogWidth * c.dpi / 1440);
    const int height = qRound(kDialogHeight * c.dpi / 1440);
    const bool inside = QRect(0, 0, c.width, c.height).contains(g);
    const bool sized = g.width() >= width && g.width() <= width + 24 && g.height() > height &&
                       g.height() <= height + 4 * c.dpi / 6;
    if (inside && sized) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the dialog at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height()
           << " on " << c.size().toStdString() << ", designed " << width << "x" << height << " at "
           << c.dpi << " dpi";
}

// Presses "Обясни" with the mouse where the layout puts it (no key reaches it directly).
void pressExplain(const Screen& screen, const DpiCase& c) {
    const QPoint centre =
        onScreen(c, kExplain.left, kExplain.top, kExplain.width, kExplain.height).center();
    screen.xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    // Away from the button, so that no tooltip covers the explanation.
    screen.xdotool(
        {QStringLiteral("mousemove"), QString::number(c.width - 1), QString::number(c.height / 2)});
}

struct DpiRun {
    QByteArray file;
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
};

// The start screen, question 1 (it has a picture) marked, its explanation, the colour and font
// dialog opened and closed with Escape, and the end through the menu; the result file.
DpiRun runAt(const WinePrefixCopy& prefix, const DpiCase& c) {
    DpiRun out;
    Station station(dpiSettings(), c.size());
    if (!(out.outcome = station.ready())) return out;
    const Screen& screen = station.screen;
    if (!(out.outcome = prefix.restart(c.dpi, screen))) return out;
    Program program(screen, station.folder.path());
    const QString start = program.waitForWindow(kStartScreen, 120);
    if (start.isEmpty()) {
        out.outcome = ::testing::AssertionFailure()
                      << "no start screen; " << program.describe().toStdString();
        return out;
    }
    if (!(out.outcome = maximised(screen, start, c))) return out;
    letItDraw();
    screenshot(screen, c, "start");
    if (!(out.outcome = startTest(station, program))) return out;
    if (!(out.outcome = keyboardOnTest(screen, program))) return out;
    const QString main = screen.windows(program.pid(), mainWindowName()).value(0);
    if (!(out.outcome = maximised(screen, main, c))) return out;
    letItDraw();
    const QImage question = screenshot(screen, c, "question");

    screen.keys({QStringLiteral("space")}); // option 1
    pressExplain(screen, c);
    letItDraw();
    const QImage explanation = screenshot(screen, c, "explanation");
    const QRect box = onScreen(c, kExplanationText.left, kExplanationText.top,
                               kExplanationText.width, kExplanationText.height);
    if (const double share = changedShare(question, explanation, box); share < kTextShare) {
        out.outcome = ::testing::AssertionFailure()
                      << "no explanation in its box after \"Обясни\": " << share * 100
                      << " % of it changed";
        return out;
    }

    if (!(out.outcome = keyboardOnTest(screen, program, true))) return out;
    // "Цвят/шрифт" is the menu bar's second item.
    screen.keys({QStringLiteral("alt")});
    screen.keys({QStringLiteral("Right"), QStringLiteral("Return")});
    const QString dialog = program.waitForWindow(kColourDialog, 30);
    if (dialog.isEmpty()) {
        out.outcome = ::testing::AssertionFailure()
                      << "no colour and font dialog; " << program.describe().toStdString();
        return out;
    }
    if (!(out.outcome = dialogShown(screen, dialog, c))) return out;
    letItDraw();
    screenshot(screen, c, "colour-font");
    screen.keys({QStringLiteral("Escape")});
    if (!program.waitForNoWindow(kColourDialog, 30)) {
        out.outcome = ::testing::AssertionFailure()
                      << "the dialog stays open; " << program.describe().toStdString();
        return out;
    }
    if (!(out.outcome = keyboardOnTest(screen, program, true))) return out;
    if (!(out.outcome = exitMenu(screen, program, true))) return out;
    if (!program.waitForEnd(60)) {
        out.outcome = ::testing::AssertionFailure() << program.describe().toStdString();
        return out;
    }
    out.file = station.folder.read(station.folder.resultPath());
    return out;
}

class LargeFonts : public ::testing::TestWithParam<DpiCase> {
  protected:
    static void SetUpTestSuite() {
        if (windowsProgram().isEmpty()) return;
        prefix_ = new WinePrefixCopy;
        if (prefix_->error().isEmpty()) designed_ = new DpiRun(runAt(*prefix_, kDesigned));
    }
    static void TearDownTestSuite() {
        delete designed_;
        designed_ = nullptr;
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        if (windowsProgram().isEmpty())
            GTEST_SKIP() << "no izpit.exe named by IZPIT_E2E_WINDOWS_EXE (scripts/windows runs "
                            "these tests)";
    }

    static WinePrefixCopy* prefix_;
    static DpiRun* designed_;
};
WinePrefixCopy* LargeFonts::prefix_ = nullptr;
DpiRun* LargeFonts::designed_ = nullptr;

TEST_P(LargeFonts, EveryScreenFitsAndTheResultsAreTheDesignedOnes) {
    ASSERT_TRUE(prefix_->error().isEmpty()) << prefix_->error().toStdString();
    ASSERT_TRUE(designed_->outcome) << "at 96 dpi";
    const tally::ResultRun designed =
        tally::parseResultFile(designed_->file, QStringLiteral("96 dpi"), {});
    ASSERT_TRUE(completeRun(designed));
    EXPECT_EQ(designed.questions[0].given, firstOptionMarks());

    const DpiRun run = runAt(*prefix_, GetParam());
    ASSERT_TRUE(run.outcome);
    EXPECT_EQ(withoutClock(run.file).toStdString(), withoutClock(designed_->file).toStdString());
}

INSTANTIATE_TEST_SUITE_P(WindowsDpi, LargeFonts, ::testing::ValuesIn(kLarge),
                         [](const ::testing::TestParamInfo<DpiCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
