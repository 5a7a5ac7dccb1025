#pragma once
// Small wrappers that let the window speak its designer's terms: geometry in twips, colour
// numbers, shapes.

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <cstdint>

class QIcon;
class QPlainTextEdit;

namespace izpit {

// Geometry in twips, at the widget's logical resolution.
struct Geometry {
    double left, top, width, height;
};
void place(QWidget* w, const Geometry& g);
void setTwipsGeometry(QWidget* w, double left, double top, double width, double height);
QRectF twipsGeometry(const QWidget* w);
double twipsPerPixelX(const QWidget* w);
double twipsPerPixelY(const QWidget* w);

// The object name of element i of a control array: "Text_otg(7)".
QString indexedName(const char* name, int i);

// The window's designed background, &H00000041&.
inline constexpr std::uint32_t kFormColour = 65;

// Colours as colour numbers (red + 256 * green + 65536 * blue).
void setBackColour(QWidget* w, std::uint32_t colour);
void setForeColour(QWidget* w, std::uint32_t colour);
std::uint32_t backColour(const QWidget* w);
std::uint32_t foreColour(const QWidget* w);

// Texts of the multi-line boxes keep CR LF line ends, as the content and the files have them.
void setBoxText(QPlainTextEdit* box, const QString& text);
QString boxText(const QPlainTextEdit* box);
// Bold and underline of a whole box.
void setBoxStyle(QWidget* box, bool bold, bool underline);

// The arrow of the "previous" and "next" buttons and of the menu bar's overflow button, drawn
// here: the style's own arrow icons are picture files whose reading costs the start-up more than
// the rest of the buttons.
QIcon arrowIcon(bool forward);

// A filled shape: rectangle, oval or circle, with a solid, stippled or no border.
class Shape : public QWidget {
    Q_OBJECT
  public:
    enum class Form { Rectangle, Oval, Circle };
    enum class Border { None, Solid, Dotted };
    Shape(Form form, std::uint32_t fill, Border border, QWidget* parent);
    void setFillColour(std::uint32_t colour);
    std::uint32_t fillColour() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Form form_;
    std::uint32_t fill_;
    Border border_;
};

} // namespace izpit
