/*
 * Decides from flags and sizes alone what the picture panel shows and how far it scrolls, leaving
 * the drawing to the caller. The functions share no state; only the explanation choice builds on
 * another, falling back to the question's picture.
 */
#include "pictures/picture_panel.h"

#include "lang/basic.h"

#include <cstdint>
#include <limits>

namespace izpit {

std::uint8_t questionPictureMode(double questionFlag, bool questionPresent) {
    return questionFlag > 0 && questionPresent ? QuestionPicture : NoPicture;
}

std::uint8_t explanationPictureMode(double questionFlag, bool questionPresent,
                                    double explanationFlag, bool explanationPresent) {
    if (explanationFlag > 0 && explanationPresent) return ExplanationPicture;
    return questionPictureMode(questionFlag, questionPresent);
}

ScrollRange scrollRange(double picture, double panelInner) {
    const double excess = picture - panelInner;
    // An excess of exactly 10 still gets the default range. The negated test also sends a NaN
    // there.
    if (!(excess > 10)) return {};
    // A bar's maximum is a 16-bit value: the rest of a larger picture stays out of reach.
    const auto maximum =
        static_cast<int>(roundClamped(excess, 0, std::numeric_limits<std::int16_t>::max()));
    // An excess of 1234 gives {1234, 123} and one of 40000 gives {32767, 3276}. Since small
    // excesses were turned away above, the step cannot become 0.
    return {maximum, maximum / 10};
}

bool pictureFitsPanel(QSizeF panelOuter, QSizeF boxOuter) {
    return panelOuter.width() > boxOuter.width() && panelOuter.height() > boxOuter.height();
}

QSizeF enlargedViewSize(QSizeF boxOuter) {
    return boxOuter + QSizeF(150, 350);
}

} // namespace izpit
