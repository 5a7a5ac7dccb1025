// What the window shows of moves through the test and of explanations.

#include "window/picture_viewer.h"
#include "window/progress_bars.h"
#include "window/test_nach.h"

#include "window/controls.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace izpit {

void Test_Nach::questionLeaving() {
    ui_.mnu_help->setEnabled(true);
}

void Test_Nach::moved(const Move& move) {
    if (move.shown) {
        Restore_Marks();
        Clear_Score_Boxes();
    }
    viewer_->Show_Question_Picture();
    Offer_Question_Help();
    if (move.marksLocked)
        Lock_Marks();
    else
        Unlock_Marks();
    if (move.forward && bars_->dueOnMove()) Refresh_Answer_Bars();
    if (move.resetTimeBar) bars_->Reset_Time_Bar(layout_, scaleWidth(), scaleHeight());
    if (move.forward) ui_.cmdTest[5]->setEnabled(true);
    Focus_Question();
}

void Test_Nach::explanationShown() {
    Lock_Marks();
    viewer_->Show_Explanation_Picture();
    if (st_.settings.on(cfg::HighlightAnswers)) Highlight_Options(1);
}

} // namespace izpit
