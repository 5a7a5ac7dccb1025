#pragma once
// The numbered messages of the program: prompt, buttons, icon and preselected button.

#include "platform/platform.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace izpit {

inline const QString kMessageTitle = QStringLiteral("Мирадел");

// The values a message needs from the run.
struct MessageContext {
    QString cfgPath;
    QString testCode;
    int mandatoryCount = 0;
    QString testFolder; // where the configuration belongs, as the teacher's system writes it
};

// The catalogue's codes, by what each message says.
enum MessageCode : std::uint8_t {
    kConfigMissing = 1,          // fatal
    kAskExit = 2,                // Yes/No
    kDetailsMissing = 4,         //
    kAskMoveOn = 8,              // Yes/No: the question's time is over
    kSecondStart = 10,           // fatal: the lock file of another run
    kAskLeaveUnanswered = 18,    // Yes/No: a forward-only test
    kRepeatTooSoon = 20,         // fatal
    kAskHint = 22,               // Yes/No: the hint costs points
    kLastQuestion = 23,          //
    kAnswerFirst = 24,           //
    kMandatoryNotReached = 25,   //
    kAskSkipExplanation = 26,    // Yes/No: in training
    kArgumentAsked = 27,         //
    kConfigChanged = 54,         // fatal
    kConfigOfAnotherVersion = 58 // fatal
};

// The bits of a box's button value, added up in the catalogue's entries.
enum ButtonKind : int {
    kButtonOk = 0,
    kButtonsYesNo = 4,
    kIconStop = 16,
    kSecondDefault = 256, // the second button is preselected (a lone OK button stays default)
};

// Which codes end the program is the caller's choice (Fatal_Message), not the entry's.
struct CatalogueEntry {
    int buttonValue = 0; // ButtonKind bits
};

// The catalogue entry of a code; nothing for a code the program never raises.
std::optional<CatalogueEntry> catalogueEntry(int code);

// The prompt of a code with the run's values filled in.
QString messagePrompt(int code, const MessageContext& context);

// The box for a code: title, prompt, buttons, icon and preselection from the button value.
MessageRequest messageRequest(int code, const MessageContext& context);

} // namespace izpit

namespace izpit {

// Boxes outside the catalogue, with codes of their own so that callers and tests tell them apart.
enum ExtraMessage : int {
    kDriveWarning = 0,       // the program does not run from a fixed drive
    kConfigUnreadable = 101, // the configuration file exists but cannot be opened
    kConfigDamaged = 102,    // the configuration file holds records that cannot be interpreted
    kLockUnavailable = 103,  // the lock file cannot be created on a fixed drive
    kResultsNotSaved = 104   // the result file cannot be written
};

} // namespace izpit

namespace izpit {
// An OK box outside the catalogue.
MessageRequest plainMessage(int code, const QString& title, const QString& text, MessageIcon icon);
} // namespace izpit
