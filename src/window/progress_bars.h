#pragma once
// The progress bars on the window, Shape_Lenta(0..6): the time bar, the question bar and the
// saving bar. Their arithmetic lives in the run's time keeping; this draws its values unchanged.

#include "session/run_state.h"
#include "timing/progress_bars.h"

#include <QObject>
#include <array>

namespace izpit {

class Shape;

class ProgressBars : public QObject {
    Q_OBJECT
  public:
    // Makes the designed shapes on area, hidden.
    ProgressBars(const RunState& st, QWidget* area);

    const std::array<Shape*, 7>& Shape_Lenta() const { return shapes_; }
    const BarRecord& record() const { return rec_; }

    // sw x sh: the window's inner area in twips.
    void Init_Bar_Metrics(const LayoutRecord& layout, float sw, float sh);
    // Whether the question bar steps now, on a move forward and on an evaluation.
    bool dueOnMove();
    bool dueOnEvaluation();
    // True when the question bar is shown, and with it its label.
    bool Refresh_Answer_Bars();
    void Reset_Time_Bar(const LayoutRecord& layout, float sw, float sh);
    void Step_Time_Bar();
    void Step_Saving_Bar();

  private:
    const RunState& st_;
    BarRecord rec_;
    std::array<Shape*, 7> shapes_{};
};

} // namespace izpit
