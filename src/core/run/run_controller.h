#pragma once
// The run's sequence without a window: start-up checks, the candidate, the order, each answer,
// the hint, evaluation, moves, the clock's limits and the penalty hold, the end and the result
// file. It owns the run's records and speaks to the world through the platform; whoever follows
// the run (the window, a journal, a sender of results) listens to its events.

#include "content/store.h"
#include "platform/platform.h"
#include "results/result_file.h"
#include "results/result_format.h"
#include "session/run_state.h"
#include "timing/time_keeping.h"

#include <QString>
#include <memory>
#include <vector>

namespace izpit {

// What the run tells its listeners, in the order it happens. Every hook has an empty default.
class RunListener {
  public:
    virtual ~RunListener() = default;

    // A numbered box is about to open (code 0 and 101.. are the boxes outside the catalogue),
    // and one has closed.
    virtual void messageOpening(int /*code*/) {}
    virtual void messageClosed() {}
    // The candidate's details are taken and the orders fixed; the first question follows.
    virtual void runStarted(const Candidate& /*candidate*/) {}
    // Leaving the question on screen forward.
    virtual void questionLeaving() {}
    // The question on screen changed: texts, marking kind and key are set. The box asking for
    // an argument (27) follows, then the rest of the move.
    virtual void questionShown() {}
    // The move is over.
    struct Move {
        bool forward = true;
        bool shown = true;         // a question was put on screen (a move back may show none)
        bool marksLocked = false;  // revisited with feedback: the marks are read only
        bool resetTimeBar = false; // the time bar starts again
    };
    virtual void moved(const Move& /*move*/) {}
    // The help and argument panel was given a text (textSet), or only opened or closed to the
    // student's writing.
    virtual void panelChanged(bool /*textSet*/) {}
    virtual void answerChanged(int /*question*/) {}
    // The hint took away display row `row`; nothing when every row is right.
    virtual void hintUsed(std::optional<int> /*row*/) {}
    struct Evaluation {
        bool shown = false;  // percentage and grade are shown (else only made visible)
        QString percentText; // for the percentage box when shown
        QString grade;       // for the grade box when shown
        bool marksLocked = false;
    };
    virtual void evaluated(const Evaluation& /*evaluation*/) {}
    virtual void explanationShown() {}
    virtual void timeTicked(const TickOutcome& /*tick*/) {}
    // The end begins: the clock and any reveal stop before the results are written.
    virtual void runEnding() {}
    // The final results as the file gets them, before they are written.
    virtual void resultsReady(const FinalResults& /*results*/) {}
    virtual void resultWritten(const QString& /*path*/) {}
    virtual void resultFailed(const QString& /*path*/) {}
    virtual void runEnded() {}
};

// How the run came to its end, recorded before End_Test.
enum class EndReason {
    None,     // not ended, or ended by a direct call of End_Test
    ExitMenu, // the exit menu, confirmed
    TestTime, // the whole-test time ran out
    AutoEnd,  // the mandatory count was reached where the run ends at it
};

class RunController {
  public:
    RunController(Platform& platform, ContentStore& content);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Listeners are told in the order they were added; they outlive the controller's use.
    void addListener(RunListener* listener);
    // A listener that goes before the run (the lab's sender of a program that is ending).
    void removeListener(RunListener* listener);

    // The start-up: drive, identity, configuration, time limit, lock and old results. False
    // when the program ended during it.
    bool load();

    // "Въведи": false when the details are refused (message 4) and nothing changed.
    bool Start_Test(Candidate candidate);
    // A click on option button `row`, or check box `row` set to `on`.
    void Select_Option(int row);
    void Mark_Option(int row, bool on);
    void Use_Hint();
    // "Оцени".
    void evaluate();
    void Evaluate_Answers(std::uint8_t silent);
    void Next_Question();
    void Previous_Question();
    void Show_Explanation();
    // A per-question help item of the menu: false when no question is on screen.
    bool Use_Question_Help(results::help::Item item);
    // One second of Timer1.
    void Timer1_Timer();
    // The exit menu: the argument is kept, then message 2.
    void mnuKrajtest_Click();
    void End_Test();

    // The student wrote in the panel (or the window put text there).
    void Panel_Edited(const QString& text);

    // Messages: every box of the run goes through here.
    MessageAnswer Greska_Otgowor1(std::uint8_t Ot_kyde);
    void Fatal_Message(std::uint8_t Ot_kyde);
    MessageAnswer showMessage(const MessageRequest& request);
    bool messageOpen() const { return openMessages_ > 0; }
    // A dialog of the window's own (the colours and fonts) counts as an open box.
    void dialogOpened() { ++openMessages_; }
    void dialogClosed() { --openMessages_; }

    const RunState& state() const { return st_; }
    const ContentStore& content() const { return store_; }
    const Candidate& candidate() const { return who_; }
    // The help and argument panel: its text, and whether the student may write in it.
    const QString& panelText() const { return panel_; }
    bool panelOpen() const { return panelWritable_; }
    // The run has begun ("Въведи" took the details) and has not ended.
    bool started() const { return running_; }
    EndReason endReason() const { return endReason_; }
    bool ended() const { return platform_.ended(); }
    bool holdsLock() const { return static_cast<bool>(lockFile_); }
    bool onFixedDrive() const;
    QString testFolder() const { return testDir_; }
    // The application title of the boxes outside the catalogue.
    static QString applicationTitle();

  private:
    template <typename F> void tell(F f) {
        for (RunListener* l : listeners_)
            f(*l);
    }
    void setPanel(const QString& text, bool open);
    void openPanel(bool open);
    void keepArgument();

    void Read_Drive_Type();
    void Check_Config_File(const QString& path);
    void Read_Config(const QString& path);
    void Check_Lock_File();
    void Create_Lock_File();
    void Confirm_Exit();
    std::uint8_t Find_Empty_Entry(const Candidate& c) const;
    void Poema_Nastrojki();
    void Preset_Grade_Scale();
    void Show_Question();
    void Set_Current_Question();
    void Set_Argument_Flag(std::uint8_t q);
    void Count_Attempt();
    void Offer_Question_Help();
    int ReportFileStatus(const QString& filespec);
    void Build_Result_Path();
    void Start_Result_File();
    void Remove_Old_Results();
    void Write_Result_Header();
    void Write_Results();
    bool feedback() const;
    // Answers and moves count only in a run that has begun and not ended.
    bool taking() const { return running_ && !ended(); }

    Platform& platform_;
    ContentStore& store_;
    RunState st_;
    Candidate who_;
    QString panel_;
    bool panelWritable_ = true;
    std::vector<RunListener*> listeners_;
    std::unique_ptr<LockFile> lockFile_;
    QString testDir_;
    QString shownTestDir_;
    int openMessages_ = 0;
    bool running_ = false;
    EndReason endReason_ = EndReason::None;
    bool resultsWritten_ = false;
    bool oldResultsDue_ = false;
};

} // namespace izpit
