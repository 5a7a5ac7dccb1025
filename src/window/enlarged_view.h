#pragma once
// The window that shows a whole picture at 1:1: Test_GraO with its picture box Grafika(0).

#include <QImage>
#include <QWidget>

class QLabel;

namespace izpit {

class EnlargedView : public QWidget {
    Q_OBJECT
  public:
    explicit EnlargedView(QWidget* owner);
    // Shows the picture in a window sized over it (sizes in twips), without blocking the owner.
    void showPicture(const QImage& image, QSizeF boxTwips, QSizeF windowTwips);
    QLabel* Grafika0 = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool shownBefore = false;
};

} // namespace izpit
