#pragma once
// A picture box: its own picture at the inner top left corner and a drawing surface over it
// that keeps what was copied onto it, so a repaint shows the same view. It is pressed like a
// button, by the mouse, the keyboard or the accessibility interface.

#include <QAbstractButton>
#include <QImage>

namespace izpit {

class PictureBox : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PictureBox(QWidget* parent = nullptr);

    // A null image empties the box: only its background colour shows.
    void setPicture(const QImage& image);
    const QImage& picture() const { return picture_; }
    // A plain copy, pixel for pixel, of a rectangle of source onto the inner area at to (both in
    // the screen's pixels); what falls outside the box is clipped.
    void copyRect(const QImage& source, const QRect& from, const QPoint& to);
    // The inner area as it is shown, background included, in the screen's pixels.
    QImage shown() const;
    QRect innerRect() const { return rect().adjusted(1, 1, -1, -1); }

    QSize sizeHint() const override { return size(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    QSize drawingSize() const;
    void resetDrawing();

    QImage picture_;
    QImage drawing_; // transparent where nothing was drawn
};

} // namespace izpit
