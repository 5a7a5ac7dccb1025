/*
 * Draws the time, question and saving bars as seven shapes, hidden until a refresh or step shows
 * them. Each method passes the one bar record and the run state to a timing function, then applies
 * the values it returns. Init_Bar_Metrics and Reset_Time_Bar change no shape themselves; the later
 * refreshes and steps do. A value left out of a result keeps that part of the shape.
 */
#include "window/progress_bars.h"

#include "timing/progress_bars.h"
#include "window/controls.h"

namespace izpit {

namespace {

constexpr Geometry kShapeLenta[7] = {{300, 500, 200, 4100},   {300, 4580, 200, 20},
                                     {11500, 6400, 250, 20},  {11500, 6400, 250, 20},
                                     {11500, 400, 250, 6000}, {3720, 7950, 6600, 195},
                                     {3720, 7950, 20, 200}};

// Changes the given parts of a shape's place, keeping the others.
void reshape(QWidget* shape, std::optional<float> left, std::optional<float> top,
             std::optional<float> width, std::optional<float> height) {
    const QRectF g = twipsGeometry(shape);
    setTwipsGeometry(shape, left.value_or(g.left()), top.value_or(g.top()),
                     width.value_or(g.width()), height.value_or(g.height()));
}

} // namespace

ProgressBars::ProgressBars(const RunState& st, QWidget* area) : QObject(area), st_(st) {
    setObjectName(QStringLiteral("progressBars"));
    const Shape::Form forms[] = {
        Shape::Form::Circle,    Shape::Form::Oval, Shape::Form::Rectangle, Shape::Form::Rectangle,
        Shape::Form::Rectangle, Shape::Form::Oval, Shape::Form::Oval};
    // Red is the low byte, green the next, blue the third: 192 is the red of shape 2, 256 * 192
    // the green of shape 3.
    const std::uint32_t fills[] = {
        192 + 256 * 192, 224 + 256 * 224 + 65536 * 224, 192, 256 * 192, 0xFFFFFF, 192, 256 * 192};
    const Shape::Border borders[] = {
        Shape::Border::Solid, Shape::Border::Solid,  Shape::Border::None, Shape::Border::None,
        Shape::Border::None,  Shape::Border::Dotted, Shape::Border::Solid};
    for (int i = 0; i <= 6; ++i) {
        auto* s = new Shape(forms[i], fills[i], borders[i], area);
        s->setObjectName(indexedName("Shape_Lenta", i));
        place(s, kShapeLenta[i]);
        s->hide();
        shapes_[i] = s;
    }
}

void ProgressBars::Init_Bar_Metrics(const LayoutRecord& layout, float sw, float sh) {
    // The izpit:: is needed: inside the class the plain name finds this method, not the free
    // function.
    izpit::Init_Bar_Metrics(rec_, layout, st_, sw, sh);
}

bool ProgressBars::dueOnMove() {
    return answerBarsDueOnMove(rec_, st_);
}

bool ProgressBars::dueOnEvaluation() {
    return answerBarsDueOnEvaluation(rec_, st_);
}

bool ProgressBars::Refresh_Answer_Bars() {
    const std::optional<AnswerBars> bars = izpit::Refresh_Answer_Bars(rec_, st_);
    // Without values the shapes stay as they are, and false keeps the caller from showing the
    // label.
    if (!bars) return false;
    for (int i = 2; i <= 4; ++i)
        shapes_[i]->setVisible(bars->shown);
    reshape(shapes_[3], {}, bars->greenTop, {}, bars->greenHeight);
    if (bars->whiteHeight) reshape(shapes_[4], {}, {}, {}, *bars->whiteHeight);
    if (bars->wrongStep) reshape(shapes_[2], {}, bars->redTop, {}, bars->redHeight);
    return bars->shown;
}

// Changes the record only; the shapes follow at the next Step_Time_Bar.
void ProgressBars::Reset_Time_Bar(const LayoutRecord& layout, float sw, float sh) {
    izpit::Reset_Time_Bar(rec_, layout, st_, sw, sh);
}

void ProgressBars::Step_Time_Bar() {
    const TimeBar bar = izpit::Step_Time_Bar(rec_, st_);
    shapes_[0]->setVisible(bar.shown);
    shapes_[1]->setVisible(bar.shown);
    // Visibility is set before this return, so the bar can be hidden or shown on a call that
    // brings no step.
    if (!bar.step) return;
    reshape(shapes_[0], {}, {}, {}, bar.step->remainingHeight);
    reshape(shapes_[1], {}, bar.step->elapsedTop, {}, bar.step->elapsedHeight);
}

void ProgressBars::Step_Saving_Bar() {
    shapes_[5]->show();
    shapes_[6]->show();
    const std::optional<SavingBarStep> step = izpit::Step_Saving_Bar(rec_, st_);
    // The two shapes are already shown by now, even when there is no step to draw.
    if (!step) return;
    reshape(shapes_[5], step->redLeft, {}, step->redWidth, {});
    reshape(shapes_[6], {}, {}, step->greenWidth, {});
}

} // namespace izpit
