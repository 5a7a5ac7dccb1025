// The program's style draws the icons it would otherwise read from picture files, and is
// Fusion in everything else.
#include "window/program_style.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <gtest/gtest.h>
#include <memory>

TEST(ProgramStyle, DrawsTheMenuOverflowArrowAndIsFusionOtherwise) {
    const std::unique_ptr<QStyle> style(izpit::programStyle());
    const auto* proxy = qobject_cast<QProxyStyle*>(style.get());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), QStringLiteral("fusion"));
    const QImage arrow =
        style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(16, 16).toImage();
    ASSERT_FALSE(arrow.isNull());
    // Drawn: some pixels opaque, the corners clear.
    int opaque = 0;
    for (int y = 0; y < arrow.height(); ++y)
        for (int x = 0; x < arrow.width(); ++x)
            opaque += qAlpha(arrow.pixel(x, y)) > 128;
    EXPECT_GT(opaque, 20);
    EXPECT_EQ(qAlpha(arrow.pixel(0, 0)), 0);
    EXPECT_FALSE(style->standardIcon(QStyle::SP_DialogOkButton).isNull());
}
