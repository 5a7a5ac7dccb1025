// The progress bars on the window: the metrics' values go to the shapes unchanged.

#include "window/test_nach.h"

#include "timing/progress_bars.h"
#include "window/controls.h"

#include <QLabel>

namespace izpit {

namespace {

// Changes the given parts of a shape's place, keeping the others.
void reshape(QWidget* shape, std::optional<float> left, std::optional<float> top,
             std::optional<float> width, std::optional<float> height) {
    // While the pixels are unchanged this gives the exact twips last set, so the kept parts do not
    // drift by rounding over many steps.
    const QRectF g = twipsGeometry(shape);
    setTwipsGeometry(shape, left.value_or(g.left()), top.value_or(g.top()),
                     width.value_or(g.width()), height.value_or(g.height()));
}

} // namespace

void Test_Nach::Init_Bar_Metrics() {
    izpit::Init_Bar_Metrics(st, scaleWidth(), scaleHeight());
}

// An empty result leaves the shapes as they are. Shapes 2, 3 and 4 are the red, green and white
// bars, shown or hidden together.
void Test_Nach::Refresh_Answer_Bars() {
    const std::optional<AnswerBars> bars = izpit::Refresh_Answer_Bars(st);
    if (!bars) return;
    for (int i = 2; i <= 4; ++i)
        Shape_Lenta[i]->setVisible(bars->shown);
    if (bars->shown) Label1[2]->show();
    reshape(Shape_Lenta[3], {}, bars->greenTop, {}, bars->greenHeight);
    // White's height and red's place are optional, each on its own: without one, that bar keeps
    // the place it had.
    if (bars->whiteHeight) reshape(Shape_Lenta[4], {}, {}, {}, *bars->whiteHeight);
    if (bars->wrongStep) reshape(Shape_Lenta[2], {}, bars->redTop, {}, bars->redHeight);
}

void Test_Nach::Reset_Time_Bar() {
    izpit::Reset_Time_Bar(st, scaleWidth(), scaleHeight());
}

void Test_Nach::Step_Time_Bar() {
    const TimeBar bar = izpit::Step_Time_Bar(st);
    Shape_Lenta[0]->setVisible(bar.shown);
    Shape_Lenta[1]->setVisible(bar.shown);
    // Visibility is set above this test, so the bars appear or vanish even when there is no step
    // to draw.
    if (!bar.step) return;
    reshape(Shape_Lenta[0], {}, {}, {}, bar.step->remainingHeight);
    reshape(Shape_Lenta[1], {}, bar.step->elapsedTop, {}, bar.step->elapsedHeight);
}

void Test_Nach::Step_Saving_Bar() {
    Shape_Lenta[5]->show();
    Shape_Lenta[6]->show();
    const std::optional<SavingBarStep> step = izpit::Step_Saving_Bar(st);
    if (!step) return;
    // The red bar gets a new left edge and width; the green one keeps its left edge and changes
    // only in width.
    reshape(Shape_Lenta[5], step->redLeft, {}, step->redWidth, {});
    reshape(Shape_Lenta[6], {}, {}, step->greenWidth, {});
}

} // namespace izpit
