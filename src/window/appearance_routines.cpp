// The main window's side of the appearance: taken over from the design at start-up, painted
// from the appearance list, changed through the colour and font dialog.

#include "window/picture_viewer.h"
#include "window/test_nach.h"

#include "appearance/appearance.h"
#include "window/controls.h"
#include "window/cwiat.h"
#include "window/picture_box.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

namespace izpit {

void Test_Nach::Capture_Appearance() {
    captureAppearance(List_font,
                      DesignedColours{backColour(this), backColour(ui_.Text_otg[0]),
                                      foreColour(ui_.Text_otg[0]), backColour(ui_.cmdTest[0])});
    Apply_Appearance();
}

void Test_Nach::Apply_Appearance() {
    const Appearance a = appearanceOf(List_font);
    for (QWidget* w :
         {static_cast<QWidget*>(this), centralWidget(), static_cast<QWidget*>(ui_.Frame[1]),
          static_cast<QWidget*>(ui_.Frame[2]), static_cast<QWidget*>(viewer_->Picture_T())})
        setBackColour(w, a.form);
    // A font the screen lacks, or one without Cyrillic letters, would show boxes: the boxes then
    // keep the font they have.
    const bool useName = !a.fontName.isEmpty() && platform_.fontWritesCyrillic(a.fontName);
    for (QPlainTextEdit* box : ui_.Text_otg) {
        setBackColour(box, a.textBack);
        setForeColour(box, a.textFore);
        QFont f = box->font();
        if (a.fontSize > 0) f.setPointSizeF(a.fontSize);
        if (useName) f.setFamily(a.fontName);
        box->setFont(f);
    }
    for (QPushButton* b : ui_.cmdTest)
        setBackColour(b, a.buttonBack);
}

void Test_Nach::mnu_cwiat_fint_Click() {
    Cwiat dialog(List_font, this);
    // Counted as an open box: the clock goes on, but its questions wait until the dialog closes.
    runner_.dialogOpened();
    dialog.exec();
    runner_.dialogClosed();
    if (ended()) return;
    Apply_Appearance();
    // The keyboard comes back to the window, also where no window manager gives it back.
    if (isVisible()) activateWindow();
}

} // namespace izpit
