// The picture panel Picture_T with its bars, and the enlarged view.

#include "window/test_nach.h"

#include "lang/basic.h"
#include "pictures/picture_panel.h"
#include "window/controls.h"
#include "window/enlarged_view.h"
#include "window/picture_box.h"

#include <QScrollBar>
#include <QTimer>

namespace izpit {

namespace {
double pictureFlag(const ContentStore& store, int k) {
    return numericValue(store.question(k).pictureFlag);
}
double explanationPictureFlag(const ContentStore& store, int k) {
    return numericValue(store.question(k).explanationPictureFlag);
}
} // namespace

const QImage& Test_Nach::sourcePicture() const {
    static const QImage none;
    const int k = st.Nav[nav::OnScreen];
    switch (st.Picture_Mode) {
    case QuestionPicture:
        return store.picture(PictureStore::Test_GraW, k);
    case ExplanationPicture:
        return store.picture(PictureStore::Test_GraO, k);
    default:
        return none;
    }
}

QSizeF Test_Nach::pictureTwips(const QImage& image) const {
    return {pixelsToTwips(image.width(), logicalDpiX()),
            pixelsToTwips(image.height(), logicalDpiY())};
}

QSizeF Test_Nach::panelInnerTwips() const {
    const QSizeF outer = twipsGeometry(Picture_T).size();
    const QSize border = Picture_T->size() - Picture_T->innerRect().size();
    return outer - QSizeF(pixelsToTwips(border.width(), logicalDpiX()),
                          pixelsToTwips(border.height(), logicalDpiY()));
}

QRect Test_Nach::panelPixels(double left, double top, double width, double height) const {
    const double dx = logicalDpiX(), dy = logicalDpiY();
    const int x = twipsToPixels(left, dx), y = twipsToPixels(top, dy);
    return QRect(x, y, twipsToPixels(left + width, dx) - x, twipsToPixels(top + height, dy) - y);
}

void Test_Nach::Show_Question_Picture() {
    // A reveal belongs to the question it was started for.
    if (revealRunning()) End_Reveal();
    // Once the run is on: the pictures the student may ask for next, while this one is read.
    if (st.Nav[nav::Position] >= 1) QTimer::singleShot(0, this, [this] { Decode_Ahead(); });
    Picture_T->hide();
    st.Picture_Mode = NoPicture;
    const int k = st.Nav[nav::OnScreen];
    const double flag = pictureFlag(store, k);
    if (!(flag > 0)) return;
    // The first showing decodes the picture.
    st.Picture_Mode =
        questionPictureMode(flag, !store.picture(PictureStore::Test_GraW, k).isNull());
    if (st.Picture_Mode == NoPicture) return;
    Prepare_Picture_Panel();
    Draw_Picture_View();
    Picture_T->show();
}

void Test_Nach::Decode_Ahead() {
    if (ended()) return;
    const int k = st.Nav[nav::OnScreen];
    if (explanationPictureFlag(store, k) > 0) store.picture(PictureStore::Test_GraO, k);
    const int next = st.Nav[nav::Position] + 1;
    if (next > st.Question_Count) return;
    const int q = questionAtPosition(next);
    if (pictureFlag(store, q) > 0) store.picture(PictureStore::Test_GraW, q);
}

void Test_Nach::Show_Explanation_Picture() {
    const int k = st.Nav[nav::OnScreen];
    const double question = pictureFlag(store, k);
    const double explanation = explanationPictureFlag(store, k);
    st.Picture_Mode = explanationPictureMode(
        question, question > 0 && !store.picture(PictureStore::Test_GraW, k).isNull(), explanation,
        explanation > 0 && !store.picture(PictureStore::Test_GraO, k).isNull());
    if (st.Picture_Mode == NoPicture) {
        Picture_T->hide();
        return;
    }
    if (st.Picture_Mode == QuestionPicture) return;
    if (st.Cfg_Values[cfg::RevealPictures] <= 0) {
        Prepare_Picture_Panel();
        Draw_Picture_View();
    } else {
        Start_Reveal();
    }
    Picture_T->show();
}

void Test_Nach::Prepare_Picture_Panel() {
    QSizeF picture(0, 0);
    if (st.Picture_Mode == QuestionPicture || st.Picture_Mode == ExplanationPicture) {
        const QImage& image = sourcePicture();
        Picture_T->setPicture(image);
        const QSizeF twips = pictureTwips(image);
        picture = QSizeF(roundHalfEven(twips.width()), roundHalfEven(twips.height()));
    }
    const QSizeF inner = panelInnerTwips();
    const auto apply = [](QScrollBar* bar, ScrollRange range) {
        bar->setRange(0, range.maximum);
        bar->setSingleStep(range.step);
        bar->setPageStep(range.step);
    };
    apply(HScroll_T, scrollRange(picture.width(), inner.width()));
    apply(VScroll_T, scrollRange(picture.height(), inner.height()));
}

void Test_Nach::Draw_Picture_View() {
    if (st.Picture_Mode == NoPicture) return;
    const QSizeF inner = panelInnerTwips();
    Picture_T->copyRect(
        sourcePicture(),
        panelPixels(HScroll_T->value(), VScroll_T->value(), inner.width(), inner.height()),
        QPoint(VScroll_T->width(), HScroll_T->height()));
}

void Test_Nach::Open_Enlarged_Picture() {
    if (st.Picture_Mode == NoPicture) return;
    const QImage& image = sourcePicture();
    const QSizeF box = pictureTwips(image);
    if (pictureFitsPanel(twipsGeometry(Picture_T).size(), box)) return;
    if (!Test_GraO) Test_GraO = new EnlargedView(this);
    Test_GraO->showPicture(image, box, enlargedViewSize(box));
    Draw_Picture_View();
}

} // namespace izpit
