/*
 * Checks the arithmetic behind the picture panel without opening a window: how far the scroll bars
 * reach, when a picture is too big for the panel, and which of a question's two pictures is shown.
 * Sizes are plain numbers in twips, so the results do not depend on the screen. Each table row is
 * independent of the others.
 */
#include "pictures/picture_panel.h"

#include <gtest/gtest.h>

using namespace izpit;

TEST(PicturePanel, ScrollRangeAndSteps) {
    // The maximum is the rounded excess of picture over panel, held between 10 and 32767, and the
    // step is a tenth of it in whole numbers: 4370 - 3370 = 1000 gives step 100, and 32767 gives
    // 3276.
    const struct {
        double picture, inner;
        int maximum, step;
    } cases[] = {
        {2000, 3370, 10, 1},               // fits
        {3380, 3370, 10, 1},               // 10 twips over: still 0..10
        {3381, 3370, 11, 1},               // 11 over
        {4370, 3370, 1000, 100},           // 1000 over
        {3370.6 + 1000, 3370, 1001, 100},  // rounded to whole twips
        {3370 + 40000, 3370, 32767, 3276}, // beyond the 16-bit range: clipped
        {0, 3370, 10, 1},                  // no picture
    };
    for (const auto& c : cases) {
        const ScrollRange r = scrollRange(c.picture, c.inner);
        EXPECT_EQ(r.maximum, c.maximum) << c.picture;
        EXPECT_EQ(r.step, c.step) << c.picture;
    }
}

TEST(PicturePanel, EnlargedViewOnlyWhenThePictureDoesNotFit) {
    const QSizeF panel(3400, 3350);
    const struct {
        QSizeF box;
        bool fits;
    } cases[] = {
        {{3000, 3000}, true},  {{3400, 3350}, false}, // the same size: both comparisons strict
        {{3500, 3000}, false}, {{3000, 3350}, false}, {{6000, 4500}, false}, {{3399, 3349}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFitsPanel(panel, c.box), c.fits) << c.box.width() << "x" << c.box.height();
    // The enlarged view adds a fixed margin to the picture, 150 twips across and 350 down.
    EXPECT_EQ(enlargedViewSize(QSizeF(6000, 4500)), QSizeF(6150, 4850));
}

TEST(PicturePanel, WhichPictureIsShown) {
    // A picture counts when its flag is above 0 and its slot is filled. The explanation picture
    // wins if it counts; otherwise the explanation falls back on the question picture, and then on
    // none.
    const struct {
        double flagW;
        bool hasW;
        double flagO;
        bool hasO;
        int question, explanation;
    } cases[] = {
        {0, false, 0, false, NoPicture, NoPicture},
        {1, true, 0, false, QuestionPicture, QuestionPicture},
        {2, true, 0, false, QuestionPicture, QuestionPicture}, // any flag above 0 counts
        {0, true, 0, true, NoPicture, NoPicture},              // a picture without its flag
        {1, true, 1, true, QuestionPicture, ExplanationPicture},
        {0, false, 3, true, NoPicture, ExplanationPicture},
        {1, false, 0, false, NoPicture, NoPicture}, // flagged, slot empty
        {1, true, 1, false, QuestionPicture, QuestionPicture},
        {-1, true, 0.5, true, NoPicture, ExplanationPicture},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(questionPictureMode(c.flagW, c.hasW), c.question) << c.flagW << " " << c.flagO;
        EXPECT_EQ(explanationPictureMode(c.flagW, c.hasW, c.flagO, c.hasO), c.explanation)
            << c.flagW << " " << c.flagO;
    }
}
