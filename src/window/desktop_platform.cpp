/*
 * Shows a request as a modal Qt message box, blocks in exec() until it is answered and maps the
 * pressed button to a MessageAnswer.
 */
#include "window/desktop_platform.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace izpit {

MessageAnswer DesktopPlatform::messageBox(const MessageRequest& request) {
    // NoButton leaves the box with just the buttons added below.
    QMessageBox box(request.icon == MessageIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    request.title, request.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageBox"));
    // Without this Qt guesses the format, and text that looks like markup would be rendered as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    if (request.buttons == MessageButtons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Не"), QMessageBox::NoRole);
        yes->setObjectName(QStringLiteral("yes"));
        no->setObjectName(QStringLiteral("no"));
        // The questions of the catalogue preselect the second button, so Enter answers "No".
        box.setDefaultButton(request.secondButtonDefault ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        // exec() returns an opaque value for custom buttons, so the pointer is compared; Escape or
        // closing the box counts as No.
        return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return MessageAnswer::Ok;
}

} // namespace izpit
