/*
 * Turns the results of one test into a bar chart and draws it with a QPainter. gradeChart and
 * shareChart fill a Chart with names and values, layOutChart measures the texts and works out
 * every box and line without drawing, and paintChart draws only what that layout holds. The widget
 * and the report's image share this path and differ in size, font and the device that measures the
 * text. A layout should be made for the device it is painted on, because text widths depend on its
 * resolution.
 */
#include "charts.h"

#include "results/statistics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace izpit::tally {

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

constexpr qreal kMargin = 10;
constexpr qreal kGap = 6;       // between the plot and the texts beside it
constexpr qreal kNumberGap = 4; // between a bar's end and its number
constexpr qreal kMark = 4;      // the marks under the axis where a bar's name stands
// The part of its slot a bar fills; the rest is split evenly on both sides, so a slot of 40 holds
// a bar of 28 with 6 free at each end.
constexpr qreal kBarShare = 0.7;
const QColor kBarColour(0x20, 0x9f, 0xdf);
const QColor kGridColour(0xdc, 0xdc, 0xdc);
const QColor kAxisColour(0x80, 0x80, 0x80);

QString numberText(qreal value) {
    return QString::number(qRound64(value));
}

// A font whose size was set in pixels reports a point size of -1, so it has to be enlarged through
// its pixel size instead.
QFont titleFontOf(const QFont& font) {
    QFont f = font;
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.15);
    else
        f.setPixelSize(qRound(f.pixelSize() * 1.15));
    return f;
}

// The end of the value axis: room past the longest bar for its number, 12% at least, more where
// the number needs it; never short of the last tick.
qreal scaleEnd(qreal top, qreal lastTick, qreal need, qreal length) {
    // The share is the part of the axis the number needs, capped at half so that the division
    // below stays finite and the bars keep some length. With top 100, need 40 and length 200 the
    // share is 0.2 and the end 125: the longest bar stops at 160 and leaves 40 for its number.
    const qreal share = std::min(need / std::max<qreal>(length, 1), 0.5);
    return std::max({top * 1.12, top / (1 - share), lastTick});
}

// Texts in the order of their places, each left out where it would touch the one kept before it.
QList<ChartText> apart(const QList<ChartText>& texts, qreal gap) {
    // Each text is compared only with the last one kept, so the list must run in one direction
    // along the axis. With gap 2, texts at 0-10, 8-18 and 16-26 leave the first and the third.
    QList<ChartText> kept;
    for (const ChartText& t : texts)
        if (kept.isEmpty() || !kept.back().box.adjusted(-gap, -gap, gap, gap).intersects(t.box))
            kept << t;
    return kept;
}

ChartText textAt(const QString& text, QPointF centre, const QFontMetricsF& m) {
    const qreal w = m.horizontalAdvance(text);
    return {text, QRectF(centre.x() - w / 2, centre.y() - m.height() / 2, w, m.height())};
}

// Every name where they fit, else every 2nd, 5th, 10th... (and the first), so that none is cut
// short however many questions a test has.
int nameStep(const QStringList& names, qreal slot, const QFontMetricsF& m) {
    qreal widest = 0;
    for (const QString& n : names)
        widest = std::max(widest, m.horizontalAdvance(n));
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20, 50, 100}) {
        step = s;
        // The 12 is free space between neighbouring names. With slots of 10 and a widest name of
        // 20, steps 1 and 2 give 10 and 20, short of 32, and step 5 gives 50. If even 100 is too
        // little it is used all the same, and apart() drops what still collides.
        if (slot * s >= widest + 12) break;
    }
    return step;
}

// A line of one pixel down a pixel's middle stays sharp under antialiasing.
qreal crisp(qreal x) {
    return std::floor(x) + 0.5;
}

// So that a screen reader announces a chart, not a mere pane.
QAccessibleInterface* accessibleChart(const QString&, QObject* object) {
    if (auto* chart = qobject_cast<BarChart*>(object))
        return new QAccessibleWidget(chart, QAccessible::Chart);
    // A null answer means that this factory does not know the object, so Qt goes on to its other
    // ways of finding an interface.
    return nullptr;
}

} // namespace

Chart gradeChart(const QList<ResultRun>& runs, const QString& testCode) {
    Chart c;
    c.title = s(u"Оценки: %1").arg(testCode);
    c.valueTitle = s(u"Брой ученици");
    // Horizontal bars leave room for long grade names beside them.
    c.bars = Qt::Horizontal;
    // Starting at 1 rather than 0 keeps the axis from shrinking to nothing when the test has no
    // finished runs.
    int most = 1;
    for (const GradeCount& g : gradeDistribution(runs, testCode)) {
        c.names << g.grade;
        c.values << g.count;
        most = std::max(most, g.count);
    }
    // The top is the exact largest count, and the layout carries the axis on to a whole tick: 23
    // students give a tick of 5 and a last tick of 25.
    c.top = most;
    // Whole numbers of students only.
    c.tick = most <= 10 ? 1 : std::ceil(most / 5.0);
    return c;
}

Chart shareChart(const QList<ResultRun>& runs, const QString& testCode) {
    Chart c;
    c.title = s(u"Дял верни отговори по въпроси, %: %1").arg(testCode);
    c.valueTitle = s(u"Верни %");
    c.bars = Qt::Vertical;
    for (const QuestionShare& q : shareRight(runs, testCode)) {
        c.names << QString::number(q.number);
        // Rounding here, not when drawing, keeps the bar's length equal to the number printed
        // beside it and read out in the description.
        c.values << std::round(q.rightPercent);
    }
    // Fixed whatever the values are, so the axis shows 0, 25, 50, 75 and 100 even when every share
    // is low.
    c.top = 100;
    c.tick = 25;
    return c;
}

QString chartDescription(const Chart& chart) {
    // names.value(i) yields an empty text if there are fewer names than values, where indexing
    // would go out of range.
    QStringList bars;
    for (qsizetype i = 0; i < chart.values.size(); ++i)
        bars << chart.names.value(i) + u": " + numberText(chart.values[i]);
    return chart.valueTitle + u" — " +
           (bars.isEmpty() ? s(u"няма завършени опити") : bars.join(u", "));
}

ChartLayout layOutChart(const Chart& chart, QSizeF size, const QFont& font,
                        const QPaintDevice* device) {
    ChartLayout l;
    l.font = font;
    l.titleFont = titleFontOf(font);
    // A font size in points covers a different number of pixels on an image than on a screen of
    // another resolution, so each measurement goes through the target device.
    const auto metrics = [device](const QFont& f) {
        return device ? QFontMetricsF(f, device) : QFontMetricsF(f);
    };
    const QFontMetricsF m = metrics(l.font);
    const QFontMetricsF tm = metrics(l.titleFont);
    const qreal h = m.height();
    // A widget smaller than its margins would give a negative size; at least one pixel each way
    // keeps the later divisions valid.
    const QRectF inner(kMargin, kMargin, std::max<qreal>(size.width() - 2 * kMargin, 1),
                       std::max<qreal>(size.height() - 2 * kMargin, 1));

    // A title wider than the chart goes on over lines of its own rather than being cut.
    const qreal titleHeight =
        tm.boundingRect(QRectF(0, 0, inner.width(), 1e6), Qt::TextWordWrap, chart.title).height();
    l.title = {chart.title, QRectF(inner.left(), inner.top(), inner.width(), titleHeight)};

    QList<qreal> tickValues;
    // A zero or negative tick would divide by zero below or keep the loop over the ticks from
    // ending.
    const qreal tick = chart.tick > 0 ? chart.tick : 1;
    // Rounds the top up to a whole tick, so 23 with tick 5 gives 25. The 1e-9 keeps a quotient
    // such as 4.0000000001 from adding a needless fifth step.
    const qreal lastTick = std::ceil(chart.top / tick - 1e-9) * tick;
    for (int k = 0; k * tick <= lastTick + 1e-9; ++k)
        tickValues << k * tick;
    qreal widestTick = 0;
    for (const qreal t : tickValues)
        widestTick = std::max(widestTick, m.horizontalAdvance(numberText(t)));
    qreal widestNumber = m.horizontalAdvance(numberText(chart.top));
    for (const qreal v : chart.values)
        widestNumber = std::max(widestNumber, m.horizontalAdvance(numberText(v)));
    qreal widestName = 0;
    for (const QString& n : chart.names)
        widestName = std::max(widestName, m.horizontalAdvance(n));

    const qsizetype count = chart.values.size();
    // An empty chart is laid out as if it had one slot, which avoids dividing by zero while the
    // axes and their numbers still get their places.
    const qreal slotCount = std::max<qsizetype>(count, 1);
    const qreal plotTop = l.title.box.bottom() + 2 * kGap;
    const qreal valueTitleWidth = m.horizontalAdvance(chart.valueTitle);
    QList<ChartText> names, ticks;

    if (chart.bars == Qt::Horizontal) {
        // Grade names whole on the left; the value axis with its title underneath.
        const qreal bottom = inner.bottom() - h - kGap / 2 - h - kMark;
        // The right edge stays half a tick's number inside the margin, because the last number is
        // centred on its line and would otherwise stick out.
        l.plot = QRectF(QPointF(inner.left() + widestName + kGap, plotTop),
                        QPointF(inner.right() - widestTick / 2, std::max(bottom, plotTop + 1)));
        // Very long names can push the left edge past the right one; the plot then keeps one pixel
        // rather than a negative width.
        if (l.plot.width() < 1) l.plot.setWidth(1);
        const qreal end =
            scaleEnd(chart.top, lastTick, widestNumber + kNumberGap + 2, l.plot.width());
        const auto x = [&](qreal v) { return l.plot.left() + v / end * l.plot.width(); };
        const qreal slot = l.plot.height() / slotCount;
        for (qsizetype i = 0; i < count; ++i) {
            // Y grows downwards, so counting up from the bottom puts the first value lowest: with
            // slots of 50 the centres lie 25, 75 and 125 above the axis.
            const qreal centre = l.plot.bottom() - (i + 0.5) * slot;
            const QRectF bar(l.plot.left(), centre - slot * kBarShare / 2,
                             x(chart.values[i]) - l.plot.left(), slot * kBarShare);
            l.bars << bar;
            // Numbers closer than a line apart would run into each other.
            if (slot >= h) {
                const qreal w = m.horizontalAdvance(numberText(chart.values[i]));
                l.numbers << ChartText{numberText(chart.values[i]),
                                       QRectF(bar.right() + kNumberGap, centre - h / 2, w, h)};
            }
            const qreal w = m.horizontalAdvance(chart.names.value(i));
            names << ChartText{chart.names.value(i),
                               QRectF(l.plot.left() - kGap - w, centre - h / 2, w, h)};
        }
        for (const qreal t : tickValues) {
            l.gridLines << x(t);
            ticks << textAt(numberText(t), QPointF(x(t), l.plot.bottom() + kMark + h / 2), m);
        }
        l.valueTitle = {chart.valueTitle,
                        QRectF(l.plot.center().x() - valueTitleWidth / 2,
                               l.plot.bottom() + kMark + h + kGap / 2, valueTitleWidth, h)};
        // The names were added from the bottom up, the steady order apart() needs. Marks are made
        // from the kept names alone, so a dropped name leaves no mark behind.
        l.names = apart(names, 0);
        for (const ChartText& n : l.names)
            l.nameMarks << n.box.center().y();
    } else {
        // Percentages on the left under their title read upwards, question numbers underneath.
        const qreal left = inner.left() + h + kGap + widestTick + kGap;
        // The left margin holds the turned axis title, one line wide, then the widest tick number.
        // One line of names and the marks go underneath.
        l.plot = QRectF(QPointF(left, plotTop),
                        QPointF(std::max(inner.right(), left + 1),
                                std::max(inner.bottom() - h - kMark - 1, plotTop + 1)));
        const qreal slot = l.plot.width() / slotCount;
        // The bars' own numbers turned where they are wider than a bar's room, left out where
        // even turned they would run into each other (the questions' table holds every number).
        const bool turned = slot < widestNumber + 4;
        // Turned or not, a number takes at least a line's height across, so narrower slots show
        // none.
        const bool shown = slot >= h;
        // A turned number reaches upwards by its width, an upright one by a line's height, and the
        // scale must leave that much above the tallest bar.
        const qreal end = scaleEnd(chart.top, lastTick,
                                   (turned ? widestNumber : h) + kNumberGap + 2, l.plot.height());
        const auto y = [&](qreal v) { return l.plot.bottom() - v / end * l.plot.height(); };
        const int step = nameStep(chart.names, slot, m);
        // The steps go by the question's own number, not its place in the list; a name that is no
        // number falls back to its place, counted from 1.
        const auto questionNumber = [&](qsizetype i) {
            bool isNumber = false;
            const int n = chart.names.value(i).toInt(&isNumber);
            return isNumber ? n : int(i) + 1;
        };
        for (qsizetype i = 0; i < count; ++i) {
            const qreal centre = l.plot.left() + (i + 0.5) * slot;
            const QRectF bar(centre - slot * kBarShare / 2, y(chart.values[i]), slot * kBarShare,
                             l.plot.bottom() - y(chart.values[i]));
            l.bars << bar;
            const QString number = numberText(chart.values[i]);
            const qreal w = m.horizontalAdvance(number);
            // The box describes the text as it shows, so a turned number has its line height as
            // width and its text width as height, and ends just above the bar.
            if (shown && turned)
                l.numbers << ChartText{
                    number, QRectF(centre - h / 2, bar.top() - kNumberGap - w, h, w), true};
            else if (shown)
                l.numbers << ChartText{number,
                                       QRectF(centre - w / 2, bar.top() - kNumberGap - h, w, h)};
            // Every 2nd counted from the first, whose neighbour would crowd it; the larger steps
            // on round numbers.
            const int n = questionNumber(i);
            // For questions 1 to 12, step 2 names 1, 3, 5, 7, 9 and 11, step 5 names 1, 5 and 10,
            // and step 1 names them all.
            if (step == 2 ? (n - questionNumber(0)) % 2 == 0 : i == 0 || n % step == 0)
                names << textAt(chart.names.value(i),
                                QPointF(centre, l.plot.bottom() + kMark + 1 + h / 2), m);
        }
        for (const qreal t : tickValues) {
            l.gridLines << y(t);
            const qreal w = m.horizontalAdvance(numberText(t));
            ticks << ChartText{numberText(t), QRectF(l.plot.left() - kGap - w, y(t) - h / 2, w, h)};
        }
        l.valueTitle = {
            chart.valueTitle,
            QRectF(inner.left(), l.plot.center().y() - valueTitleWidth / 2, h, valueTitleWidth),
            true};
        l.names = apart(names, 2);
        for (const ChartText& n : l.names)
            l.nameMarks << n.box.center().x();
    }
    // Ticks run steadily left to right or bottom to top, so the same rule works for both
    // directions.
    l.ticks = apart(ticks, 2);
    return l;
}

void paintChart(QPainter& painter, const Chart& chart, const ChartLayout& l) {
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The whole background must be painted here: the widget declares itself opaque, so Qt does not
    // clear it, and a new QImage starts with undefined pixels.
    painter.fillRect(painter.window(), Qt::white);
    // Before any results are read there is nothing to chart, not even empty axes.
    if (chart.title.isEmpty() && chart.values.isEmpty()) {
        painter.restore();
        return;
    }
    const bool horizontal = chart.bars == Qt::Horizontal;

    painter.setPen(QPen(kGridColour, 1));
    for (const qreal g : l.gridLines)
        if (horizontal)
            painter.drawLine(QPointF(crisp(g), l.plot.top()), QPointF(crisp(g), l.plot.bottom()));
        else
            painter.drawLine(QPointF(l.plot.left(), crisp(g)), QPointF(l.plot.right(), crisp(g)));

    // The order of drawing matters: bars cover the grid lines, and the axes drawn afterwards stay
    // visible over the bars' ends.
    for (const QRectF& bar : l.bars)
        painter.fillRect(bar, kBarColour);

    painter.setPen(QPen(kAxisColour, 1));
    const qreal left = crisp(l.plot.left());
    const qreal bottom = crisp(l.plot.bottom());
    painter.drawLine(QPointF(left, l.plot.top()), QPointF(left, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(l.plot.right(), bottom));
    for (const qreal mark : l.nameMarks)
        if (horizontal)
            painter.drawLine(QPointF(left - kMark, crisp(mark)), QPointF(left, crisp(mark)));
        else
            painter.drawLine(QPointF(crisp(mark), bottom), QPointF(crisp(mark), bottom + kMark));

    painter.setPen(Qt::black);
    painter.setFont(l.titleFont);
    painter.drawText(l.title.box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, l.title.text);
    painter.setFont(l.font);
    // For turned text the origin moves to the box's centre and the axes rotate a quarter turn
    // anticlockwise, so the rectangle has its sides swapped: a box 16 wide and 40 high is drawn as
    // 40 by 16.
    const auto draw = [&](const ChartText& t) {
        if (!t.turned) {
            painter.drawText(t.box, Qt::AlignCenter, t.text);
            return;
        }
        painter.save();
        painter.translate(t.box.center());
        painter.rotate(-90);
        painter.drawText(
            QRectF(-t.box.height() / 2, -t.box.width() / 2, t.box.height(), t.box.width()),
            Qt::AlignCenter, t.text);
        painter.restore();
    };
    draw(l.valueTitle);
    for (const QList<ChartText>* texts : {&l.names, &l.numbers, &l.ticks})
        for (const ChartText& t : *texts)
            draw(t);
    painter.restore();
}

BarChart::BarChart(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs once however many charts are created, so the factory is not
    // installed again for each of them.
    static const bool factory = [] {
        QAccessible::installFactory(accessibleChart);
        return true;
    }();
    Q_UNUSED(factory)
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// update() only schedules a repaint, and the layout is worked out then from the stored copy, so
// there is no cached layout to invalidate.
void BarChart::setChart(const Chart& chart) {
    chart_ = chart;
    setAccessibleName(chart.title);
    setAccessibleDescription(chartDescription(chart));
    update();
}

ChartLayout BarChart::chartLayout() const {
    return layOutChart(chart_, size(), font(), this);
}

QSize BarChart::sizeHint() const {
    return {480, 320};
}

QSize BarChart::minimumSizeHint() const {
    return {240, 160};
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintChart(painter, chart_, chartLayout());
}

QImage chartImage(const Chart& chart, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // The image itself is the measuring device. QFont() is the application's default font, so a
    // GUI application object must exist.
    paintChart(painter, chart, layOutChart(chart, size, QFont(), &image));
    // Painting has to end before the image is handed out, since the painter must not outlive its
    // hold on it.
    painter.end();
    return image;
}

} // namespace izpit::tally
