// The tile reveal of explanation pictures, paced by Timer2.

#include "window/test_nach.h"

#include "lang/basic.h"
#include "pictures/reveal.h"
#include "window/controls.h"
#include "window/picture_box.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace izpit {

namespace {
constexpr int kDesignedInterval = 0; // Timer2 as designed
}

void Test_Nach::Read_Effect_Count() {
    st.Effect_Count =
        static_cast<std::uint8_t>(roundClamped(numericValue(revGrafRows(0).value(0)), 0, 255));
}

bool Test_Nach::revealRunning() const {
    return Timer2->isActive();
}

void Test_Nach::Start_Reveal() {
    st.Reveal_Effect =
        revealEffect(st.Order_Step, st.Nav[nav::OnScreen], st.Order_Offset, st.Effect_Count);
    Picture_T->setPicture(QImage());
    Timer1->stop();
    // Every reveal keeps the designed pace; otherwise each one would end 2 ms slower.
    Timer2->setInterval(kDesignedInterval);
    Timer2->start();
    st.Reveal_Step = 0;
    Reveal_Tick();
}

void Test_Nach::Reveal_Tick() {
    if (!Timer2->isActive()) return;
    for (QWidget* w : std::initializer_list<QWidget*>{cmdTest[4], HScroll_T, VScroll_T, Picture_T})
        w->setEnabled(false);
    if (st.Reveal_Step > 0) Reveal_Tile(static_cast<std::uint8_t>(st.Reveal_Step));
    ++st.Reveal_Step;
    Timer2->setInterval(nextRevealInterval(Timer2->interval(), st.Reveal_Step));
}

void Test_Nach::Reveal_Tile(std::uint8_t step) {
    const QImage& image = store.picture(PictureStore::Test_GraO, st.Nav[nav::OnScreen]);
    const QSizeF panel = twipsGeometry(Picture_T).size();
    const QSizeF box = pictureTwips(image);
    const int w = tileLength(panel.width(), box.width());
    const int h = tileLength(panel.height(), box.height());
    const int tile = tileOfStep(effectOrder(st.Reveal_Effect), step);
    const QRect from = panelPixels(w * (tile % kRevealGrid), h * (tile / kRevealGrid), w, h);
    Picture_T->copyRect(image, from,
                        from.topLeft() + QPoint(VScroll_T->width(), HScroll_T->height()));
    if (step < kRevealTiles) return;
    End_Reveal();
    Prepare_Picture_Panel();
    Draw_Picture_View();
}

void Test_Nach::End_Reveal() {
    Timer2->stop();
    Timer1->start();
    for (QWidget* w : std::initializer_list<QWidget*>{HScroll_T, VScroll_T, Picture_T})
        w->setEnabled(true);
}

} // namespace izpit
