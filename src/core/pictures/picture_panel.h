#pragma once
// The computations of the picture panel: which picture a question shows, the ranges and steps
// of the panel's scroll bars, and whether a picture opens in the enlarged view. Sizes in twips.

#include <QSizeF>
#include <cstdint>

namespace izpit {

// Picture_Mode values.
enum PictureMode : std::uint8_t { NoPicture = 0, QuestionPicture = 1, ExplanationPicture = 2 };

// The picture viewer's record: what the panel shows and where a reveal stands.
struct PictureRecord {
    std::uint8_t Picture_Mode = NoPicture;
    std::uint8_t Effect_Count = 0;
    std::int16_t Reveal_Effect = 0;
    std::int32_t Reveal_Step = 0;
};

// A flag counts when its numeric value is above 0; a flagged slot without a picture shows none.
std::uint8_t questionPictureMode(double questionFlag, bool questionPresent);
// An explanation picture wins over a question picture.
std::uint8_t explanationPictureMode(double questionFlag, bool questionPresent,
                                    double explanationFlag, bool explanationPresent);

struct ScrollRange {
    int maximum = 10;
    int step = 1; // both the small and the large step
};

// The range of one bar: a picture that exceeds the panel's inner extent by more than 10 twips
// scrolls by its excess (at most the 16-bit maximum), in tenths; any other by 0..10 in steps of 1.
ScrollRange scrollRange(double picture, double panelInner);

// True when the panel is larger than the picture box in both directions (the comparisons are
// strict): then a click on the panel opens nothing.
bool pictureFitsPanel(QSizeF panelOuter, QSizeF boxOuter);

// The enlarged view's outer size over a picture box.
QSizeF enlargedViewSize(QSizeF boxOuter);

} // namespace izpit
