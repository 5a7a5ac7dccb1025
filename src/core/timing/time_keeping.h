#pragma once
// The one-second tick of a test run: the clocks, the time label, the penalty hold and the
// limits. These functions change the clocks (and the hold's start in Nav) and return what the
// window must show or do; they touch no control and show no message.

#include "session/clocks.h"
#include "session/navigation.h"
#include "session/run_settings.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace izpit {

struct TimeLabel {
    QString caption;
    QString spoken;         // the caption in words, for a screen reader
    bool countDown = false; // the countdown label has a single-line border and fits its text
};

// Counts the second of the question on screen. The new caption of Label1(0), or nothing when
// the label is not updated (Cfg_Values[cfg::ShowTime] = 0).
std::optional<TimeLabel> Update_Time_Label(Clocks& clocks, const Navigation& Nav,
                                           const RunSettings& settings);

// Cfg_Values[cfg::PenaltySeconds] x Nav(4): the test time before which the hold keeps the student.
std::int16_t penaltyTarget(const Navigation& Nav, const RunSettings& settings);
bool penaltyHoldDue(const Clocks& clocks, const Navigation& Nav, const RunSettings& settings);

struct PenaltyHold {
    bool flash = false; // first tick of this hold: the screen flashes once
    QString text;       // for Text_Dru(4)
};

// A running hold: its text, and the question's time and the limit time start again.
PenaltyHold Show_Penalty_Hold(Clocks& clocks, const Navigation& Nav, const RunSettings& settings);

// Limit_Clock is a positive multiple of Time_Limit.
bool limitTick(const Clocks& clocks);
// Message 8 is due: the per-question limit is reached and moving on is allowed.
bool moveOnDue(const Clocks& clocks, const Navigation& Nav, const RunSettings& settings);
// The whole-test limit is exceeded: End_Test.
bool wholeTestLimitExceeded(const Clocks& clocks, const RunSettings& settings);

struct TickOutcome {
    std::optional<TimeLabel> label; // nothing: leave the label as it is
    bool stepTimeBar = false;       // Step_Time_Bar
    // A running hold: show its text, disable cmdTest(4), flash when asked, Reset_Time_Bar.
    // Nothing: hide Text_Dru(4) and enable cmdTest(4).
    std::optional<PenaltyHold> hold;
    bool askMoveOn = false; // message 8; on "Yes": Limit_Clock = 0 and Next_Question
    bool endTest = false;   // End_Test; never together with askMoveOn
};

// One tick of Timer1, its steps in order.
TickOutcome Timer1_Tick(Clocks& clocks, Navigation& Nav, const RunSettings& settings);

} // namespace izpit
