#pragma once
// The main window: the view of the run. It owns the controls (arrays named as in the design) and
// the run's controller; it shows what the run tells and hands it what the student does. The
// routines are spread over this folder by subsystem; the picture viewer, the progress bars and
// the clock are parts of their own that it drives.

#include "appearance/layout.h"
#include "content/store.h"
#include "platform/platform.h"
#include "results/result_format.h"
#include "run/run_controller.h"
#include "session/run_state.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace izpit {

class PictureViewer;
class ProgressBars;
class RunClock;
struct TickOutcome;

class Test_Nach : public QMainWindow, private RunListener {
    Q_OBJECT
  public:
    Test_Nach(Platform& platform, ContentStore& content, QWidget* parent = nullptr);
    ~Test_Nach() override;

    // The Load event: the start-up sequence. False when the program ended during it.
    bool Form_Load();
    // Shown maximised, also where no window manager maximises it.
    void Show_Maximised();

    // The run this window shows; what the student does goes to it through the controls.
    RunController& run() { return runner_; }
    const RunState& state() const { return runner_.state(); }
    // The controls' places as ratios of the inner area, as captured at the design size.
    const LayoutRecord& layoutRecord() const { return layout_; }

    // The controls, indexed as the design numbers them; each has its design name as its object
    // name. The pointers are the window's: tests drive the widgets through them.
    struct Controls {
        std::array<QPlainTextEdit*, 8> Text_otg{};
        std::array<QPushButton*, 6> cmdTest{};
        std::array<QRadioButton*, 7> Otgowor_E{}; // 1..6
        std::array<QCheckBox*, 7> Otgowor_M{};    // 1..6
        std::array<QFrame*, 3> Frame{};           // 1..2
        std::array<QLabel*, 4> Label1{};
        std::array<QLineEdit*, 5> Text_Dru{};
        std::array<QComboBox*, 2> klas{};
        QAction* mnuKrajtest = nullptr;
        QAction* mnu_cwiat_fint = nullptr;
        QMenu* mnu_help = nullptr;
        QAction* mnu_help_Za_Test = nullptr;
        QAction* mnu_Revim_na_Test = nullptr;
        QAction* mnu_Test_Dis_Otgowori0 = nullptr;
        QAction* mnu_help_Ochakw_rez = nullptr;
        QAction* mnu_help_dopuln_pomosh = nullptr;
        QAction* mnu_help_dopuln_wypros = nullptr;
        QAction* mnu_Test_Dis_OtgoworiN = nullptr;
        QAction* mnu_help_dopuln_pomoshN = nullptr;
    };
    const Controls& controls() const { return ui_; }
    // The parts with state of their own: the picture panel with the reveal, the progress bars,
    // the one-second clock.
    PictureViewer& pictureViewer() const { return *viewer_; }
    ProgressBars& progressBars() const { return *bars_; }
    RunClock& runClock() const { return *clock_; }
    // The appearance list: rows 0..18 and the font rows.
    QStringList& appearanceList() { return List_font; }
    const QStringList& appearanceList() const { return List_font; }

    // The proportional layout and the appearance, as the window's resize and the dialog apply
    // them.
    void Apply_Layout();
    void Apply_Appearance();
    // The inner area (without menu bar) in twips, as it is now.
    float scaleWidth() const;
    float scaleHeight() const;

  protected:
    // The inner area's resize applies the layout; keys and mouse presses go to the clipboard
    // lock and the help popup first.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window manager's close request is the exit menu: the run ends only in an orderly way.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // --- what the run tells (events.cpp) ---
    void messageOpening(int code) override;
    void messageClosed() override;
    void runStarted(const Candidate& candidate) override;
    void questionLeaving() override;
    void questionShown() override;
    void moved(const Move& move) override;
    void panelChanged(bool textSet) override;
    void hintUsed(std::optional<int> row) override;
    void evaluated(const Evaluation& evaluation) override;
    void explanationShown() override;
    void timeTicked(const TickOutcome& tick) override;
    void runEnding() override;
    void resultsReady(const FinalResults& results) override;

    // --- start-up and exit (startup.cpp) ---
    void mnuKrajtest_Click();
    bool ended() const { return platform_.ended(); }

    // --- candidate details and test start (candidate.cpp) ---
    void Start_Test();

    // --- question presentation (presentation.cpp) ---
    void Show_Question_Texts();
    void Restore_Marks();
    void Highlight_Options(std::uint8_t mode);
    // The marking controls carry the option rows as their accessible names.
    void Name_Options();

    // --- answers, hint and evaluation (answers.cpp) ---
    void cmdTest_Click(int Index);
    void Otgowor_E_Click(int Index);
    void Otgowor_M_Click(int Index);
    void Lock_Marks();
    void Unlock_Marks();
    void Clear_Score_Boxes();

    // --- help menu and text panel (help_menu.cpp) ---
    void Show_General_Remarks();
    void Show_Help_Rows(ListName family, int k);
    void Describe_Test_Mode();
    void Offer_Question_Help();
    // A per-question help item: shows row 0 of the question's list and records the use.
    void Use_Question_Help(ListName family, results::help::Item item);

    // --- clipboard lock and the popup of the help menu (clipboard_lock.cpp) ---
    // Lets the window see key presses before its controls.
    void Watch_Keys();
    void Form_KeyDown(int KeyCode);
    void Text_otg_MouseDown(int Index, Qt::MouseButton Button);
    // A right click on the window's own surface.
    void Form_Popup_Help(const QPoint& where);

    // --- keyboard and accessibility (keyboard.cpp) ---
    // The keys the window adds to its controls' own; true when the key was used.
    bool Form_NavigationKey(QWidget* focused, const QKeyEvent& key);
    // After a question is shown: the argument box where one is asked for, else the options.
    void Focus_Question();
    // The question's first open option, else the question box.
    void Focus_First_Option();

    // --- time keeping (run_clock.h, timer_tick.cpp) ---
    // The screen flash at the start of a penalty hold.
    void Flash_Screen();

    // --- progress bars (progress_bars.h) ---
    // The question bar with its label.
    void Refresh_Answer_Bars();

    // --- proportional layout (proportional_layout.cpp) ---
    void Capture_Layout();

    // --- appearance (appearance_routines.cpp) ---
    void Capture_Appearance();
    // The menu command "Цвят/шрифт": the dialog, then the window painted again.
    void mnu_cwiat_fint_Click();
    void Fill_Font_List();

    void buildDesign();
    void buildMenus();
    void connectEvents();
    // Every change of a mark by the student reaches the click handlers once, whatever its source.
    void connectMarks();
    // Accessible names, the order of the focus and the focus mark.
    void prepareKeyboard();
    // The marking control of display row i in the frame in use.
    QWidget* markingControl(int i) const;
    // The managed controls in the order of the layout rows.
    std::vector<QWidget*> managedControls() const;
    QWidget* innerArea() const;

    Platform& platform_;
    ContentStore& store_;
    RunController runner_;
    // The run as this window reads it.
    const RunState& st_;
    // The controls' places as ratios of the inner area, captured at the design size.
    LayoutRecord layout_;
    Controls ui_;
    PictureViewer* viewer_ = nullptr;
    ProgressBars* bars_ = nullptr;
    RunClock* clock_ = nullptr;
    QStringList List_font;
    QWidget* flash_ = nullptr;
    // Set while the program itself sets the marks: such changes are not the student's.
    bool settingMarks_ = false;
    // The marking control between press and release: its toggle is part of a click.
    QAbstractButton* pressedMark_ = nullptr;
};

} // namespace izpit
