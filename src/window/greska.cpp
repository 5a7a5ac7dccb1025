#include "window/test_nach.h"

#include "messages/catalogue.h"

#include <QDir>
#include <QMenu>

namespace izpit {

MessageAnswer Test_Nach::Greska_Otgowor1(std::uint8_t Ot_kyde) {
    if (Ot_kyde == kArgumentAsked) ui.mnu_help->setEnabled(false);
    const MessageContext context{QDir::toNativeSeparators(st.Cfg_Path), st.Test_Code,
                                 st.Mandatory_Count, shownTestDir};
    const MessageAnswer answer = showMessage(messageRequest(Ot_kyde, context));
    // A box closed by the end of the program (the whole-test time ran out while it was open)
    // answers "No", which every caller takes as "do nothing more".
    if (ended()) return MessageAnswer::No;
    return answer == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageAnswer Test_Nach::showMessage(const MessageRequest& request) {
    // The clock goes on while a box is open; it must know, so as not to stack another one.
    ++openMessages;
    const MessageAnswer answer = platform.messageBox(request);
    --openMessages;
    // The keyboard comes back to the window, also where no window manager gives it back.
    if (isVisible()) activateWindow();
    return answer;
}

void Test_Nach::Fatal_Message(std::uint8_t Ot_kyde) {
    Greska_Otgowor1(Ot_kyde);
    platform.endProgram();
}

} // namespace izpit
