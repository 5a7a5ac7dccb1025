#pragma once
// The appearance list (rows of text: font, size and four colours with their components) and
// the arithmetic of the colour and font dialog, without any window.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace izpit {

// Rows of the appearance list.
namespace look {
enum Row : int {
    DesignedFont = 0,
    FontName = 1,    // empty: the text boxes keep their own fonts
    FontSize = 2,    // points
    FormColour = 3,  // window, both answer frames, picture panel; 4..6 its components
    TextBack = 7,    // text boxes' background; 8..10
    TextFore = 11,   // text boxes' text; 12..14
    ButtonBack = 15, // command buttons; 16..18
    FirstFont = 19,  // font names of the screen from here on
};
} // namespace look

// The four colours that start-up takes over from the designed window.
struct DesignedColours {
    std::uint32_t form, textBack, textFore, buttonBack;
};

// Rows 3..18 from the designed colours, each colour followed by its red, green and blue.
void captureAppearance(QStringList& list, const DesignedColours& colours);

// What the window is painted from.
struct Appearance {
    QString fontName; // empty: leave the fonts alone
    double fontSize = 12;
    std::uint32_t form = 0, textBack = 0, textFore = 0, buttonBack = 0;
};
Appearance appearanceOf(const QStringList& list);

// The dialog's working copy: [1] chosen font's index, [2] size, [3 + 4t] colour of target t and
// [4 + 4t .. 6 + 4t] its components, t = 0 form, 1 text background, 2 text, 3 buttons.
using DialogValues = std::array<std::int32_t, 19>;
inline constexpr int kColourTargets = 4;

DialogValues loadDialogValues(const QStringList& list);
// The three components of target t.
std::array<int, 3> targetComponents(const DialogValues& v, int target);
// Mixes the colour of target t from red, green and blue and stores it; returns the colour.
std::int32_t mixColour(DialogValues& v, int target, int red, int green, int blue);
// "Цвят в 10/16-тичен код = 65 /H41" for 65.
QString colourCodeText(std::int32_t colour);
// Rows 1..18 from the working copy; fontName is the chosen font (empty when none).
void saveDialogValues(QStringList& list, const DialogValues& v, const QString& fontName);

// The sizes the dialog offers.
inline constexpr std::array<int, 7> kFontSizes{8, 9, 10, 11, 12, 13, 14};

} // namespace izpit
