// The tile reveal of explanation pictures, paced by Timer2.

#include "window/picture_viewer.h"

#include "lang/basic.h"
#include "pictures/reveal.h"
#include "window/controls.h"
#include "window/picture_box.h"

#include <QScrollBar>
#include <QTimer>

namespace izpit {

namespace {
constexpr int kDesignedInterval = 0; // Timer2 as designed
}

void PictureViewer::Read_Effect_Count() {
    // Clamped before the cast, which would otherwise wrap: 300 gives 255, not 44.
    pic.Effect_Count =
        static_cast<std::uint8_t>(roundClamped(numericValue(revGrafRows(0).value(0)), 0, 255));
}

bool PictureViewer::revealRunning() const {
    return revealTimer->isActive();
}

void PictureViewer::Start_Reveal() {
    pic.Reveal_Effect = revealEffect(st.order.Order_Step, st.Nav[nav::OnScreen],
                                     st.order.Order_Offset, pic.Effect_Count);
    panel->setPicture(QImage());
    emit revealStarted();
    // Every reveal keeps the designed pace; otherwise each one would end 2 ms slower.
    revealTimer->setInterval(kDesignedInterval);
    // The timer must run before the direct call below, because Reveal_Tick returns at once when it
    // is stopped. That first call draws no tile; it disables the controls and moves the step from
    // 0 to 1.
    revealTimer->start();
    pic.Reveal_Step = 0;
    Reveal_Tick();
}

void PictureViewer::Reveal_Tick() {
    if (!revealTimer->isActive()) return;
    emit revealStepped();
    for (QWidget* w : std::initializer_list<QWidget*>{hBar, vBar, panel})
        w->setEnabled(false);
    if (pic.Reveal_Step > 0) Reveal_Tile(static_cast<std::uint8_t>(pic.Reveal_Step));
    ++pic.Reveal_Step;
    // After the last tile the timer is already stopped; setting its interval does not start it
    // again.
    revealTimer->setInterval(nextRevealInterval(revealTimer->interval(), pic.Reveal_Step));
}

void PictureViewer::Reveal_Tile(std::uint8_t step) {
    const QImage& image = store.picture(PictureStore::Test_GraO, st.Nav[nav::OnScreen]);
    const QSizeF outer = twipsGeometry(panel).size();
    const QSizeF box = pictureTwips(image);
    const int w = tileLength(outer.width(), box.width());
    const int h = tileLength(outer.height(), box.height());
    const int tile = tileOfStep(effectOrder(pic.Reveal_Effect), step);
    // Tiles count from 0 along the rows: the remainder is the column, the quotient the row. Tile
    // kRevealGrid is the first of the second row.
    const QRect from = panelPixels(w * (tile % kRevealGrid), h * (tile / kRevealGrid), w, h);
    panel->copyRect(image, from, from.topLeft() + pictureOrigin());
    // The last step ends the reveal first, then draws the picture in the ordinary view.
    if (step < kRevealTiles) return;
    End_Reveal();
    Prepare_Picture_Panel();
    Draw_Picture_View();
}

// Unlike End_Reveal, this sends no signal and leaves the controls disabled if a tick had disabled
// them.
void PictureViewer::stopReveal() {
    revealTimer->stop();
}

void PictureViewer::End_Reveal() {
    // Stopped before the signal, so that a directly connected slot finds revealRunning false.
    revealTimer->stop();
    emit revealEnded();
    for (QWidget* w : std::initializer_list<QWidget*>{hBar, vBar, panel})
        w->setEnabled(true);
}

} // namespace izpit
