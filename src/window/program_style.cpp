#include "window/program_style.h"

#include "window/controls.h"

#include <QIcon>
#include <QProxyStyle>
#include <QStyleFactory>

namespace izpit {

namespace {

class ProgramStyle : public QProxyStyle {
  public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // The menu bar makes its overflow button at once, though it shows only on a screen too
    // narrow for the menus.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton) return arrowIcon(true);
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

QStyle* programStyle() {
    return new ProgramStyle;
}

} // namespace izpit
