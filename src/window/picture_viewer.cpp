#include "window/picture_viewer.h"

#include "lang/basic.h"
#include "pictures/picture_panel.h"
#include "platform/platform.h"
#include "session/order.h"
#include "window/controls.h"
#include "window/enlarged_view.h"
#include "window/picture_box.h"

#include <QScrollBar>
#include <QTimer>

namespace izpit {

namespace {

// In twips, 1440 to the inch, so 150 twips are 10 pixels at 96 dpi. The bars are placed inside the
// panel: the horizontal one along its top edge, the vertical one along its left.
constexpr Geometry kPictureT = {150, 4680, 3400, 3350};
constexpr Geometry kHScrollT = {150, 1, 3250, 150};
constexpr Geometry kVScrollT = {1, 100, 150, 3250};

double pictureFlag(const ContentStore& store, int k) {
    return numericValue(store.question(k).pictureFlag);
}
double explanationPictureFlag(const ContentStore& store, int k) {
    return numericValue(store.question(k).explanationPictureFlag);
}
} // namespace

// Members are built in the order of their declaration, so panel must stay declared before the bars
// that take it as parent. As its children, the bars hide and show with it. The run state is held
// by reference and must outlive the viewer.
PictureViewer::PictureViewer(const RunState& state, ContentStore& content, const Platform& system,
                             QWidget* area)
    : QObject(area), st(state), store(content), platform(system), panel(new PictureBox(area)),
      hBar(new QScrollBar(Qt::Horizontal, panel)), vBar(new QScrollBar(Qt::Vertical, panel)),
      revealTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("pictureViewer"));
    panel->setObjectName(QStringLiteral("Picture_T"));
    panel->setAccessibleName(QStringLiteral("Графика"));
    panel->setToolTip(QStringLiteral(
        " За да разгледате съдържанието на графиката посредством курсора преместете  плъзгачите "
        "или щракнете с левия бутон на мишката "));
    setBackColour(panel, kFormColour);
    place(panel, kPictureT);
    hBar->setObjectName(QStringLiteral("HScroll_T"));
    place(hBar, kHScrollT);
    vBar->setObjectName(QStringLiteral("VScroll_T"));
    place(vBar, kVScrollT);
    revealTimer->setObjectName(QStringLiteral("Timer2"));
    // With interval 0 a running timer fires whenever the event loop has no events waiting, so the
    // window still responds between ticks.
    revealTimer->setInterval(0);

    connect(revealTimer, &QTimer::timeout, this, &PictureViewer::Reveal_Tick);
    for (QScrollBar* bar : {hBar, vBar})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Besides the user's scrolling, setRange in Prepare_Picture_Panel can land here when
            // it pulls a value back into the new range.
            if (pic.Picture_Mode != NoPicture) Draw_Picture_View();
        });
    connect(panel, &PictureBox::clicked, this, &PictureViewer::Open_Enlarged_Picture);
}

const QImage& PictureViewer::sourcePicture() const {
    // Static, because the function returns a reference that must stay valid after the call.
    static const QImage none;
    const int k = st.Nav[nav::OnScreen];
    switch (pic.Picture_Mode) {
    case QuestionPicture:
        return store.picture(PictureStore::Test_GraW, k);
    case ExplanationPicture:
        return store.picture(PictureStore::Test_GraO, k);
    default:
        return none;
    }
}

QSizeF PictureViewer::pictureTwips(const QImage& image) const {
    // A pixel of the picture is one of the screen's: with large fonts (a device pixel ratio
    // above 1) a logical pixel is more than one, and the picture would outgrow its panel.
    const double r = panel->devicePixelRatioF();
    return {pixelsToTwips(image.width(), panel->logicalDpiX() * r),
            pixelsToTwips(image.height(), panel->logicalDpiY() * r)};
}

QSizeF PictureViewer::panelInnerTwips() const {
    const QSizeF outer = twipsGeometry(panel).size();
    // The border is one pixel on each side, so at 96 dpi it takes 30 twips off the width and off
    // the height.
    const QSize border = panel->size() - panel->innerRect().size();
    return outer - QSizeF(pixelsToTwips(border.width(), panel->logicalDpiX()),
                          pixelsToTwips(border.height(), panel->logicalDpiY()));
}

QPoint PictureViewer::pictureOrigin() const {
    const double r = panel->devicePixelRatioF();
    return {qRound(vBar->width() * r), qRound(hBar->height() * r)};
}

QRect PictureViewer::panelPixels(double left, double top, double width, double height) const {
    // In the screen's pixels, as the panel's drawing surface and the picture are.
    const double r = panel->devicePixelRatioF();
    const double dx = panel->logicalDpiX() * r, dy = panel->logicalDpiY() * r;
    const int x = twipsToPixels(left, dx), y = twipsToPixels(top, dy);
    return QRect(x, y, twipsToPixels(left + width, dx) - x, twipsToPixels(top + height, dy) - y);
}

void PictureViewer::Show_Question_Picture() {
    // A reveal belongs to the question it was started for.
    if (revealRunning()) End_Reveal();
    // Once the run is on: the pictures the student may ask for next, while this one is read.
    if (st.Nav[nav::Position] >= 1) QTimer::singleShot(0, this, &PictureViewer::Decode_Ahead);
    // The panel is hidden and the mode cleared first, so each early return below leaves no picture
    // of the previous question behind.
    panel->hide();
    pic.Picture_Mode = NoPicture;
    const int k = st.Nav[nav::OnScreen];
    const double flag = pictureFlag(store, k);
    if (!(flag > 0)) return;
    // The first showing decodes the picture.
    pic.Picture_Mode =
        questionPictureMode(flag, !store.picture(PictureStore::Test_GraW, k).isNull());
    if (pic.Picture_Mode == NoPicture) return;
    // Must come before the drawing: loading the picture wipes the drawing surface, and the bars
    // need their new ranges before their values are read.
    Prepare_Picture_Panel();
    Draw_Picture_View();
    panel->show();
}

void PictureViewer::Decode_Ahead() {
    if (platform.ended()) return;
    const int k = st.Nav[nav::OnScreen];
    if (explanationPictureFlag(store, k) > 0) store.picture(PictureStore::Test_GraO, k);
    const int next = st.Nav[nav::Position] + 1;
    if (next > st.settings.Question_Count) return;
    const int q = questionAtPosition(st.order, st.settings, next);
    if (pictureFlag(store, q) > 0) store.picture(PictureStore::Test_GraW, q);
}

void PictureViewer::Show_Explanation_Picture() {
    const int k = st.Nav[nav::OnScreen];
    const double question = pictureFlag(store, k);
    const double explanation = explanationPictureFlag(store, k);
    pic.Picture_Mode = explanationPictureMode(
        question, question > 0 && !store.picture(PictureStore::Test_GraW, k).isNull(), explanation,
        explanation > 0 && !store.picture(PictureStore::Test_GraO, k).isNull());
    if (pic.Picture_Mode == NoPicture) {
        panel->hide();
        return;
    }
    if (pic.Picture_Mode == QuestionPicture) return;
    if (!st.settings.on(cfg::RevealPictures)) {
        Prepare_Picture_Panel();
        Draw_Picture_View();
    } else {
        Start_Reveal();
    }
    panel->show();
}

void PictureViewer::Prepare_Picture_Panel() {
    // Stays 0 x 0 when there is no picture, and the bar ranges are then worked out from that.
    QSizeF picture(0, 0);
    if (pic.Picture_Mode == QuestionPicture || pic.Picture_Mode == ExplanationPicture) {
        const QImage& image = sourcePicture();
        panel->setPicture(image);
        const QSizeF twips = pictureTwips(image);
        // Halves go to the even neighbour: at 192 dpi a pixel is 7.5 twips, so 3 pixels make 22.5
        // and become 22.
        picture = QSizeF(roundHalfEven(twips.width()), roundHalfEven(twips.height()));
    }
    const QSizeF inner = panelInnerTwips();
    const auto apply = [](QScrollBar* bar, ScrollRange range) {
        bar->setRange(0, range.maximum);
        bar->setSingleStep(range.step);
        bar->setPageStep(range.step);
    };
    apply(hBar, scrollRange(picture.width(), inner.width()));
    apply(vBar, scrollRange(picture.height(), inner.height()));
}

void PictureViewer::Draw_Picture_View() {
    if (pic.Picture_Mode == NoPicture) return;
    const QSizeF inner = panelInnerTwips();
    // The bar values are offsets into the picture: at 96 dpi a value of 300 starts the copy at its
    // pixel 20.
    panel->copyRect(sourcePicture(),
                    panelPixels(hBar->value(), vBar->value(), inner.width(), inner.height()),
                    pictureOrigin());
}

void PictureViewer::Open_Enlarged_Picture() {
    if (pic.Picture_Mode == NoPicture) return;
    const QImage& image = sourcePicture();
    const QSizeF box = pictureTwips(image);
    // A picture that fits the panel is not enlarged, so a press on it does nothing.
    if (pictureFitsPanel(twipsGeometry(panel).size(), box)) return;
    if (!enlarged) enlarged = new EnlargedView(panel->window());
    enlarged->showPicture(image, box, enlargedViewSize(box));
    Draw_Picture_View();
}

} // namespace izpit
