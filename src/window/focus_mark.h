#pragma once
// The mark around the control that has the keyboard focus. Two tones, a dark line outside a
// light one, so that it shows on any background the window's colours can take.

#include <QFocusFrame>
#include <QRgb>

namespace izpit {

class FocusMark : public QFocusFrame {
    Q_OBJECT
  public:
    static constexpr QRgb kOuter = 0xFF000000; // black
    static constexpr QRgb kInner = 0xFFFFFF00; // yellow

    // Follows the focus among the controls of window.
    explicit FocusMark(QWidget* window);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace izpit
