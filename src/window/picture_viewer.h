#pragma once
// The picture viewer: the panel Picture_T with its scroll bars HScroll_T and VScroll_T, the
// enlarged view Test_GraO, and the tile reveal of explanation pictures paced by Timer2. It reads
// the question on screen and its picture mode from the run state. The run's clock must stand
// still during a reveal, and the move-on button is closed: the window listens for that.

#include "content/store.h"
#include "pictures/picture_panel.h"
#include "session/run_state.h"

#include <QObject>
#include <QSizeF>

class QImage;
class QRect;
class QScrollBar;
class QTimer;
class QWidget;

namespace izpit {

class EnlargedView;
class PictureBox;
class Platform;

class PictureViewer : public QObject {
    Q_OBJECT
  public:
    // Makes the designed panel on area, shown and empty.
    PictureViewer(const RunState& st, ContentStore& store, const Platform& platform, QWidget* area);

    // What the panel shows and where a reveal stands.
    const PictureRecord& record() const { return pic; }
    PictureBox* Picture_T() const { return panel; }
    QScrollBar* HScroll_T() const { return hBar; }
    QScrollBar* VScroll_T() const { return vBar; }
    // Made on its first opening: null until then.
    EnlargedView* Test_GraO() const { return enlarged; }
    const QTimer* Timer2() const { return revealTimer; }

    void Show_Question_Picture();
    // Decodes the explanation picture on screen and the next question's picture in idle time,
    // so that neither waits for its decoding when asked for.
    void Decode_Ahead();
    void Show_Explanation_Picture();
    void Prepare_Picture_Panel();
    void Draw_Picture_View();
    void Open_Enlarged_Picture();

    void Read_Effect_Count();
    void Start_Reveal();
    void Reveal_Tick();
    void Reveal_Tile(std::uint8_t step);
    // Ends a running reveal at once: the panel and its bars work again.
    void End_Reveal();
    bool revealRunning() const;
    // Leaves a reveal where it stands, as the program ends.
    void stopReveal();

  signals:
    void revealStarted();
    // Each step of a reveal: the controls that would disturb it stay closed.
    void revealStepped();
    void revealEnded();

  private:
    // The picture that Picture_Mode selects for the question on screen (null image: none).
    const QImage& sourcePicture() const;
    // A picture's box in twips: one pixel of the picture is one pixel of the screen.
    QSizeF pictureTwips(const QImage& image) const;
    QSizeF panelInnerTwips() const;
    // Twips inside the panel to its pixels.
    QRect panelPixels(double left, double top, double width, double height) const;
    // Where a picture's top left pixel lands in the panel: inside the bars' corner.
    QPoint pictureOrigin() const;

    const RunState& st;
    PictureRecord pic;
    ContentStore& store;
    const Platform& platform;
    PictureBox* panel;
    QScrollBar* hBar;
    QScrollBar* vBar;
    QTimer* revealTimer;
    EnlargedView* enlarged = nullptr;
};

} // namespace izpit
