/*
 * Checks the appearance functions on a plain string list, with no window. Each list test builds
 * the list with designedList and has captureAppearance write four colours into it, which must come
 * first because the later reads depend on those rows. The list is then read back through
 * appearanceOf, or taken through loadDialogValues, mixColour and saveDialogValues as the dialog
 * would. From row 3 on, a colour target owns four rows: its whole code, then red, green and blue.
 * The last test checks the caption text for a colour code.
 */
#include "appearance/appearance.h"

#include <gtest/gtest.h>

using namespace izpit;

namespace {

QStringList designedList() {
    QStringList l{QStringLiteral("Times New Roman"), QString(), QStringLiteral("12")};
    // Placeholders for the colour rows; captureAppearance has to fill them before they mean
    // anything.
    for (int row = 3; row < look::FirstFont; ++row)
        l.append(QStringLiteral("0"));
    l << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Serif");
    return l;
}

} // namespace

TEST(Appearance, CaptureWritesEachColourWithItsComponents) {
    QStringList l = designedList();
    captureAppearance(l, {65, 1984018, 13553353, 32833});
    // A code is red + 256 * green + 65536 * blue: 18 + 256 * 70 + 65536 * 30 = 1984018.
    EXPECT_EQ(l.mid(3, 16).join(u' '),
              QStringLiteral("65 65 0 0 1984018 18 70 30 13553353 201 206 206 32833 65 128 0"));
    EXPECT_EQ(l.value(look::FirstFont), QStringLiteral("DejaVu Sans")); // font rows untouched
    const Appearance a = appearanceOf(l);
    EXPECT_EQ(a.form, 65u);
    EXPECT_EQ(a.textBack, 1984018u);
    EXPECT_EQ(a.textFore, 13553353u);
    EXPECT_EQ(a.buttonBack, 32833u);
    EXPECT_EQ(a.fontSize, 12);
    EXPECT_TRUE(a.fontName.isEmpty());
}

TEST(Appearance, DialogValuesMixAndSaveOnlyTheirTarget) {
    QStringList l = designedList();
    captureAppearance(l, {65, 1984018, 13553353, 32833});
    DialogValues v = loadDialogValues(l);
    EXPECT_EQ(v[2], 12);
    EXPECT_EQ(targetComponents(v, 0), (std::array<int, 3>{65, 0, 0}));
    EXPECT_EQ(targetComponents(v, 1), (std::array<int, 3>{18, 70, 30}));
    // Each target takes its own four values; the others stay.
    const struct {
        int target, red, green, blue;
    } cases[] = {{0, 1, 2, 3}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}};
    for (const auto& c : cases) {
        // A fresh copy for each case, so an earlier mix cannot hide a change to another target.
        DialogValues w = v;
        const std::int32_t mixed = mixColour(w, c.target, c.red, c.green, c.blue);
        EXPECT_EQ(mixed, c.red + 256 * c.green + 65536 * c.blue);
        for (int t = 0; t < kColourTargets; ++t) {
            // The codes stand at 3, 7, 11 and 15.
            const std::size_t at = std::size_t(4 * t + 3);
            if (t == c.target) {
                EXPECT_EQ(w[at], mixed);
                EXPECT_EQ(targetComponents(w, t), (std::array<int, 3>{c.red, c.green, c.blue}));
            } else {
                EXPECT_EQ(w[at], v[at]) << c.target << " " << t;
            }
        }
        QStringList saved = l;
        saveDialogValues(saved, w, QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(saved[4 * c.target + 3], QString::number(mixed));
        EXPECT_EQ(saved[look::FontName], QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(saved.mid(look::FirstFont), l.mid(look::FirstFont));
    }
}

TEST(Appearance, ColourCodeText) {
    // 65 is 4 * 16 + 1, hence H41; the hexadecimal part has no leading zeros.
    EXPECT_EQ(colourCodeText(65), QStringLiteral("Цвят в 10/16-тичен код = 65 /H41"));
    EXPECT_EQ(colourCodeText(0), QStringLiteral("Цвят в 10/16-тичен код = 0 /H0"));
    EXPECT_EQ(colourCodeText(16777215),
              QStringLiteral("Цвят в 10/16-тичен код = 16777215 /HFFFFFF"));
}
