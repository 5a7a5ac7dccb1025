/*
 * Takes one candidate through a test: load() reads the settings and takes the lock, Start_Test
 * draws the order and shows the first question, the move and answer methods change st_, and
 * End_Test writes the results and ends the program. Files, boxes, time and random numbers come
 * from platform_, the test's content from store_, and listeners are told of the changes. The clock
 * runs on while a message box is open, so the run can end inside one; code that goes on after a
 * box has to allow for that. Nav[Position] is the place in the drawn order and Nav[OnScreen] the
 * number of the question shown there.
 */
#include "run/run_controller.h"

#include "config/config_file.h"
#include "lang/basic.h"
#include "messages/catalogue.h"
#include "results/repeat_check.h"
#include "session/identity.h"
#include "session/marks.h"
#include "session/order.h"
#include "session/scoring.h"

#include <QDir>
#include <QFileInfo>

namespace izpit {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

RunController::RunController(Platform& platform, ContentStore& content)
    : platform_(platform), store_(content) {}

RunController::~RunController() = default;

// Only the pointer is kept, so a listener must be removed before it is destroyed.
void RunController::addListener(RunListener* listener) {
    listeners_.push_back(listener);
}

void RunController::removeListener(RunListener* listener) {
    std::erase(listeners_, listener);
}

QString RunController::applicationTitle() {
    return QStringLiteral("Изпит");
}

bool RunController::onFixedDrive() const {
    return st_.Drive_Type == DriveType::Fixed;
}

// Listeners get true when the text itself was replaced and false, from openPanel, when only the
// right to write in it changed.
void RunController::setPanel(const QString& text, bool open) {
    panel_ = text;
    panelWritable_ = open;
    tell([](RunListener& l) { l.panelChanged(true); });
}

void RunController::openPanel(bool open) {
    panelWritable_ = open;
    tell([](RunListener& l) { l.panelChanged(false); });
}

// Listeners are not told, since the text comes from the panel they show.
void RunController::Panel_Edited(const QString& text) {
    panel_ = text;
}

// Stores under the question on screen, so it must run before OnScreen moves to another question.
void RunController::keepArgument() {
    store_.setJustification(st_.Nav[nav::OnScreen], panel_);
}

// --- messages ---

MessageAnswer RunController::Greska_Otgowor1(std::uint8_t Ot_kyde) {
    const MessageContext context{QDir::toNativeSeparators(st_.files.Cfg_Path),
                                 st_.settings.Test_Code, st_.settings.Mandatory_Count,
                                 shownTestDir_};
    const MessageAnswer answer = showMessage(messageRequest(Ot_kyde, context));
    // A box closed by the end of the program (the whole-test time ran out while it was open)
    // answers "No", which every caller takes as "do nothing more".
    if (ended()) return MessageAnswer::No;
    // Whatever is not a plain "Yes" becomes "No", so callers need to compare with one value only.
    return answer == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageAnswer RunController::showMessage(const MessageRequest& request) {
    // The clock goes on while a box is open; it must know, so as not to stack another one.
    tell([&](RunListener& l) { l.messageOpening(request.code); });
    // A counter rather than a flag, so that closing an inner box does not make an outer one count
    // as closed.
    ++openMessages_;
    const MessageAnswer answer = platform_.messageBox(request);
    --openMessages_;
    tell([](RunListener& l) { l.messageClosed(); });
    return answer;
}

// Control comes back to the caller after endProgram(), so callers must return at once or test
// ended() before the next step.
void RunController::Fatal_Message(std::uint8_t Ot_kyde) {
    Greska_Otgowor1(Ot_kyde);
    platform_.endProgram();
}

// --- start-up, the lock file and the way out ---

bool RunController::load() {
    // The test folder and the drive type are needed by each later step: the paths, the result
    // settings and the lock.
    Read_Drive_Type();

    const auto identity = [this](int row) { return store_.row(ListName::List_awtori, 0, row); };
    // The file names are built from the test code, so it is put in capitals before either path is
    // looked up.
    st_.settings.Test_Code = identity(CodeRow).toUpper();
    st_.settings.Question_Count =
        identityCount(identity(QuestionsRow), kMinQuestions, kMaxQuestions);
    st_.settings.Option_Count = identityCount(identity(OptionsRow), kMinOptions, kMaxOptions);
    st_.files.Cfg_Path = platform_.findFile(testDir_, configFileName(st_.settings.Test_Code));
    st_.files.Lock_Path =
        platform_.findFile(testDir_, st_.settings.Test_Code + QStringLiteral(".0AS"));

    // Either step can end the program through a message, hence the test of ended() after each.
    Check_Config_File(st_.files.Cfg_Path);
    if (ended()) return false;
    Read_Config(st_.files.Cfg_Path);
    if (ended()) return false;
    // The minutes are known only after Read_Config has filled Cfg_Values.
    st_.clocks.Time_Limit = timeLimitFor(st_.settings.Cfg_Values[cfg::MinutesPerQuestion],
                                         st_.settings.Cfg_Values[cfg::MinutesPerTest]);

    // The order matters: a lock left by an earlier run is cleared, a new one is taken, and only
    // then are the old results deleted.
    Check_Lock_File();
    if (ended()) return false;
    Create_Lock_File();
    if (ended()) return false;
    Remove_Old_Results();
    // Zero means that no question is on screen yet; the first Next_Question starts from there.
    st_.Nav[nav::OnScreen] = 0;
    return true;
}

void RunController::Read_Drive_Type() {
    const DriveInfo drive = platform_.drive();
    testDir_ = drive.testDir;
    shownTestDir_ = drive.shownTestDir;
    st_.Drive_Type = drive.type;
    // Only a warning: on another kind of drive the test still runs, but without a lock file and
    // with result saving switched off.
    if (drive.type != DriveType::Fixed)
        showMessage(plainMessage(
            kDriveWarning, applicationTitle(),
            QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!"),
            MessageIcon::None));
}

// The file must exist and hold whole records; a length that is not a multiple of kRecordSize is
// reported just like a missing file.
void RunController::Check_Config_File(const QString& path) {
    const auto length = platform_.fileLength(path);
    if (ReportFileStatus(path) != 0 || !length || *length % kRecordSize != 0)
        Fatal_Message(kConfigMissing);
}

void RunController::Read_Config(const QString& path) {
    const std::optional<QByteArray> bytes = platform_.readFileExclusive(path);
    // The file may have been removed or replaced since the check: what is read must pass it too.
    if ((!bytes && !platform_.fileExists(path)) || (bytes && bytes->size() % kRecordSize != 0))
        return Fatal_Message(kConfigMissing);
    // No bytes although the file is there means that it could not be opened, which gets a message
    // of its own instead of "missing".
    if (!bytes) {
        showMessage(plainMessage(
            kConfigUnreadable, kMessageTitle,
            QStringLiteral("Конфигурационният файл %1 не може да бъде отворен.\r\n"
                           "Затворете програмата, която го използва, и стартирайте теста отново.")
                .arg(QDir::toNativeSeparators(path)),
            MessageIcon::Stop));
        return platform_.endProgram();
    }
    // damage holds the text of what is wrong and goes into the message; the settings are taken
    // over only when there is none.
    const ConfigData data = readConfig(*bytes, st_.settings.Test_Code);
    if (data.damage) {
        showMessage(plainMessage(kConfigDamaged, kMessageTitle,
                                 QStringLiteral("Конфигурационният файл %1 е повреден:\r\n%2\r\n"
                                                "Моля, запишете го отново в режим Настройка.")
                                     .arg(QDir::toNativeSeparators(path), *data.damage),
                                 MessageIcon::Stop));
        return platform_.endProgram();
    }
    st_.settings.Cfg_Values = data.values;
    st_.settings.Grade_Limits = data.gradeLimits;
    st_.settings.Grade_Names = data.gradeNames;
    st_.settings.Grade_Count = data.gradeCount;
    st_.files.Cfg_Error = data.cfgError;
    st_.settings.Mandatory_Count = Set_Mandatory_Count(st_.settings.Cfg_Values[cfg::MandatoryCount],
                                                       st_.settings.Question_Count);
    // The error number doubles as the code of the message to show.
    if (st_.files.Cfg_Error != 0) return Fatal_Message(st_.files.Cfg_Error);
    raiseStartQuestion(st_.settings.Cfg_Values);
    // Result kind 0 turns off all saving: the start-up check, the header and the final results
    // each ask for a kind above 0. It must be set before the next line, or the old result file
    // would be looked up.
    if (!onFixedDrive()) st_.settings.Cfg_Values[cfg::ResultKind] = 0;
    if (st_.settings.Cfg_Values[cfg::ResultKind] > 0) Start_Result_File();
}

// The length tells a running test from a finished one: close() writes a line at the end of a run,
// so an empty lock file means another start is under way. A length that cannot be read counts as
// empty and also stops this start.
void RunController::Check_Lock_File() {
    if (!platform_.fileExists(st_.files.Lock_Path)) return;
    if (platform_.fileLength(st_.files.Lock_Path).value_or(0) == 0)
        return Fatal_Message(kSecondStart);
    if (onFixedDrive()) platform_.deleteFile(st_.files.Lock_Path);
}

void RunController::Create_Lock_File() {
    if (!onFixedDrive()) return;
    // Held in the member for the whole run; End_Test or Confirm_Exit lets it go.
    lockFile_ = platform_.createLockFile(st_.files.Lock_Path);
    if (lockFile_) return;
    // Without a lock nothing guards against a second start; without a writable TEST folder the
    // results could not be saved either. Stop before the student starts when results are due.
    const bool resultsDue = st_.settings.Cfg_Values[cfg::ResultKind] > 0;
    QString text =
        QStringLiteral("Файлът %1 не може да бъде създаден.\r\n"
                       "Проверете дали папката %2 съществува и позволява запис.")
            .arg(QDir::toNativeSeparators(st_.files.Lock_Path), QDir::toNativeSeparators(testDir_));
    text +=
        resultsDue
            ? QStringLiteral(
                  "\r\nРезултатите не биха могли да бъдат записани, затова тестът няма да започне.")
            : QStringLiteral("\r\nТестът ще работи без защита срещу повторно стартиране.");
    showMessage(plainMessage(kLockUnavailable, applicationTitle(), text,
                             resultsDue ? MessageIcon::Stop : MessageIcon::None));
    // Without results due the run goes on with an empty lockFile_, which is why the ways out test
    // it first.
    if (resultsDue) platform_.endProgram();
}

// An argument still being typed is stored before the question about leaving, since a "Yes" leads
// straight to the results.
void RunController::mnuKrajtest_Click() {
    if (st_.answers.Question_Flags[1] > 0 && panelWritable_) keepArgument();
    Confirm_Exit();
}

void RunController::Confirm_Exit() {
    if (Greska_Otgowor1(kAskExit) != MessageAnswer::Yes) return;
    // Leaving by the menu deletes the lock, so the next start finds no file at all; End_Test then
    // sees an empty lockFile_ and skips its own closing.
    if (onFixedDrive() && lockFile_) {
        lockFile_->closeAndDelete();
        lockFile_.reset();
    }
    // If the run is already over, the reason set for that end is kept.
    if (!ended()) endReason_ = EndReason::ExitMenu;
    End_Test();
}

// Results are written while the lock is still held, and the lock is released before the program
// ends. A second call after the end does nothing.
void RunController::End_Test() {
    if (ended()) return;
    tell([](RunListener& l) { l.runEnding(); });
    if (st_.settings.Cfg_Values[cfg::ResultKind] > 0) Write_Results();
    if (lockFile_) {
        lockFile_->close(); // writes its one line and leaves the file for the next start
        lockFile_.reset();
    }
    platform_.endProgram();
    tell([](RunListener& l) { l.runEnded(); });
}

// --- the candidate and the start ---

std::uint8_t RunController::Find_Empty_Entry(const Candidate& c) const {
    // The other boxes of the window always hold text at the start: the candidate's decide.
    std::uint8_t result = 0;
    // A missing number or class outweighs a missing name: with all three empty the result is 1,
    // with only the name empty 2, and 0 means complete. Start_Test asks only whether it is 0.
    if (c.name.isEmpty()) result = 2;
    if (c.number.isEmpty() || c.className.isEmpty()) result = 1;
    return result;
}

// Returns false when a run is already going or over, or when required details are missing; in the
// last case nothing has changed and it can be called again.
bool RunController::Start_Test(Candidate candidate) {
    if (running_ || ended()) return false;
    if (st_.settings.on(cfg::RequireDetails)) {
        if (Find_Empty_Entry(candidate) != 0) {
            Greska_Otgowor1(kDetailsMissing);
            return false;
        }
    } else if (candidate.name.isEmpty()) {
        candidate.name = QStringLiteral("Анонимен");
    }
    who_ = candidate;
    running_ = true;
    // The order must be drawn and the answers cleared before the first question is shown.
    Poema_Nastrojki();
    // Commas and line breaks would split fields and rows: the cleaned texts replace the typed ones.
    if (st_.settings.Cfg_Values[cfg::ResultKind] > 0) who_ = candidateForResults(who_);
    tell([this](RunListener& l) { l.runStarted(who_); });
    // Written before the first question, so a result file exists even if the run is cut short.
    Write_Result_Header();
    Next_Question();
    return true;
}

// Overwrites the lowest entry read from the configuration, so the scale begins at 0 percent.
void RunController::Preset_Grade_Scale() {
    st_.settings.Grade_Names[0] = QStringLiteral("Слаб (2.00)");
    st_.settings.Grade_Limits[0] = 0;
}

void RunController::Poema_Nastrojki() {
    Preset_Grade_Scale();
    // The random numbers come from the platform through a callback, so the platform decides which
    // order is drawn.
    Generate_Order(st_.order, st_.settings, [this] { return platform_.random(); });
    // Runs from 0 to Question_Count inclusive: questions are numbered from 1 and entry 0 is the
    // place before the first one.
    for (int i = 0; i <= st_.settings.Question_Count; ++i) {
        st_.answers.Answer_Given[i] = Marks::unanswered();
        st_.answers.Answer_Key[i] = Marks::unanswered();
        st_.help.Hints_Used[i] = 0;
        // One character per help item, indexed by the results::help names.
        st_.help.Help_Usage[i] = QStringLiteral("00000");
    }
    // Entry 0 gets a mark so that it counts as answered. The first Next_Question looks at it and
    // would otherwise ask about leaving an unanswered question, and without AllowSkip would not
    // move on.
    st_.answers.Answer_Given[0] = Marks(QStringLiteral("7"));
}

// --- the question on screen ---

void RunController::Show_Question() {
    // Turns the position into a question number first; the rest of the method works with that
    // number.
    Set_Current_Question();
    const int q = st_.Nav[nav::OnScreen];
    const QuestionView question = store_.question(q);
    const int count = correctCount(question.mask, st_.settings.Option_Count);
    // The single-choice setting holds only with fewer than two correct options; a question with
    // two or more gets 0 whatever the setting.
    st_.answers.Question_Flags[2] = static_cast<std::uint8_t>(
        count < 2 ? st_.settings.Cfg_Values[cfg::SingleChoiceButtons] : 0);
    Set_Argument_Flag(static_cast<std::uint8_t>(q));
    // The correct options are mapped through the option order, so the key is counted by the same
    // rows as the candidate's marks.
    st_.answers.Answer_Key[q] = Marks(Map_Marks(st_.order.Option_Order, question.mask,
                                                QStringLiteral("1"), st_.settings.Option_Count));
    // Told before the box below, so that the new question is already visible behind it.
    tell([](RunListener& l) { l.questionShown(); });
    if (st_.answers.Question_Flags[1] == 1) {
        Greska_Otgowor1(kArgumentAsked);
        // An argument stored on an earlier visit comes back for further editing.
        setPanel(store_.justification(q), true);
    } else {
        // The help line goes with per-question help, as the option tooltips do.
        setPanel(st_.settings.on(cfg::QuestionHelp)
                     ? QStringLiteral("Можете да получите чрез менюто Помощ допълнителна "
                                      "информация по въпроса")
                     : QStringLiteral(" "),
                 false);
    }
}

// If the drawn order puts question 7 first, position 1 gives OnScreen 7.
void RunController::Set_Current_Question() {
    st_.Nav[nav::OnScreen] = static_cast<std::int16_t>(
        questionAtPosition(st_.order, st_.settings, st_.Nav[nav::Position]));
}

void RunController::Set_Argument_Flag(std::uint8_t q) {
    st_.answers.Question_Flags[1] =
        argumentFlag(store_.question(q).mask, st_.settings.Cfg_Values[cfg::RequireArguments]);
}

// --- answers, the hint and evaluation ---

void RunController::Select_Option(int row) {
    if (!taking()) return;
    // Replaces all earlier marks with this one row, while Mark_Option changes one row and leaves
    // the others.
    st_.answers.Answer_Given[st_.Nav[nav::OnScreen]] = Marks::only(row);
    Count_Attempt();
}

void RunController::Mark_Option(int row, bool on) {
    if (!taking()) return;
    st_.answers.Answer_Given[st_.Nav[nav::OnScreen]].set(row, on);
    Count_Attempt();
}

void RunController::Count_Attempt() {
    const int q = st_.Nav[nav::OnScreen];
    std::uint8_t& a = st_.answers.Attempts[q];
    // The counter is one byte and stops at 255 instead of wrapping to 0. Every change of a mark
    // counts, taking one off included.
    if (a != 255) ++a;
    tell([q](RunListener& l) { l.answerChanged(q); });
}

void RunController::Use_Hint() {
    if (!taking()) return;
    // Asked before the row is looked for, so a "No" leaves the hint unused and costs nothing.
    if (Greska_Otgowor1(kAskHint) != MessageAnswer::Yes) return;
    const int q = st_.Nav[nav::OnScreen];
    const int r = hintRow(q, st_.answers.Answer_Key[q], st_.settings.Option_Count);
    if (r == 0) { // every option is correct: nothing to remove, no cost
        tell([](RunListener& l) { l.hintUsed(std::nullopt); });
        return;
    }
    st_.help.Hints_Used[q] = 1;
    // The text is brought to full length before it is indexed; the same is done before the other
    // writes to it.
    st_.help.Help_Usage[q] = fixedLength(st_.help.Help_Usage[q], results::help::Count);
    st_.help.Help_Usage[q][results::help::Hint] = results::help::kUsed;
    tell([r](RunListener& l) { l.hintUsed(r); });
}

void RunController::evaluate() {
    if (!taking()) return;
    // An unanswered question gets a reminder. An answered one is evaluated only once a second
    // question has been reached; until then nothing happens.
    if (st_.answers.Answer_Given[st_.Nav[nav::OnScreen]].isUnanswered())
        Greska_Otgowor1(kAnswerFirst);
    else if (st_.Nav[nav::Highest] > 1)
        Evaluate_Answers(0);
}

// Scores the positions up to the current one. With 10 mandatory questions, position 9 reports
// nothing to show and, unless silent, explains why in a box; from position 10 on the percentage
// and grade are given.
void RunController::Evaluate_Answers(std::uint8_t silent) {
    const int p = st_.Nav[nav::Position];
    if (p <= 0) return;
    const Score s = scorePositions(st_, store_, p);
    // Without a percentage 0 is stored, but the texts below tell that case apart from a real 0.
    st_.Nav[nav::Percent] = static_cast<std::int16_t>(s.percent.value_or(0));
    RunListener::Evaluation e;
    if (p >= st_.settings.Mandatory_Count) {
        e.shown = true;
        if (s.percent) {
            e.percentText = numberForm(*s.percent) + u'%';
            e.grade = gradeFor(st_.settings, st_.Nav[nav::Percent]);
        } else {
            // No weight to share out: there is no percentage to show, and no grade.
            e.percentText = QStringLiteral(" -");
            e.grade = QStringLiteral("без оценка");
        }
    }
    // Once the evaluation is seen, an answered question can no longer be changed, and its argument
    // is closed with it.
    e.marksLocked = !st_.answers.Answer_Given[st_.Nav[nav::OnScreen]].isUnanswered();
    if (e.marksLocked) openPanel(false);
    tell([&e](RunListener& l) { l.evaluated(e); });
    if (p < st_.settings.Mandatory_Count && silent == 0) Greska_Otgowor1(kMandatoryNotReached);
}

// --- moves and explanations ---

bool RunController::feedback() const {
    // Any of these settings can show the candidate what was right, so an answered question is
    // locked when it is visited again.
    return st_.settings.on(cfg::TrainingMode) || st_.settings.on(cfg::HighlightAnswers) ||
           st_.settings.on(cfg::ShowEvaluation);
}

void RunController::Next_Question() {
    if (!taking()) return;
    const int q = st_.Nav[nav::OnScreen];
    const int p = st_.Nav[nav::Position];
    // Sent before the checks below, so listeners hear it even when the move is then refused.
    tell([](RunListener& l) { l.questionLeaving(); });
    // Saved now, because Show_Question replaces both the panel text and the question number.
    if (st_.answers.Question_Flags[1] != 0) {
        keepArgument();
        openPanel(false);
    }
    // The explanation was offered but not opened. mid() gives an empty text where the mark is
    // absent, so a short string simply does not match.
    if (st_.help.Help_Usage[q].mid(results::help::Explanation, 1) ==
            QChar(results::help::kOffered) &&
        st_.settings.on(cfg::TrainingMode)) {
        if (Greska_Otgowor1(kAskSkipExplanation) == MessageAnswer::No) {
            // "No" also comes back when the run ended during the box, so that is ruled out first.
            // Otherwise the explanation is shown in place of the move.
            if (!ended()) Show_Explanation();
            return;
        }
    }
    // With 10 mandatory questions, leaving position 10 ends the test if AutoEnd is on and going
    // back is not allowed.
    if (p == st_.settings.Mandatory_Count && st_.settings.on(cfg::AutoEnd) &&
        !st_.settings.on(cfg::AllowBack)) {
        endReason_ = EndReason::AutoEnd;
        End_Test();
        return;
    }
    // The last question does not end the test: the candidate is told and stays on it.
    if (p == st_.settings.Question_Count) {
        Greska_Otgowor1(kLastQuestion);
        return;
    }
    // Asked only when there is no way back, since otherwise the question can still be answered
    // later.
    if (st_.answers.Answer_Given[q].isUnanswered() && !st_.settings.on(cfg::AllowBack)) {
        if (Greska_Otgowor1(kAskLeaveUnanswered) == MessageAnswer::No) return;
    }
    // Unanswered and without AllowSkip the position stays, and Show_Question below puts the same
    // question up again.
    if ((!st_.answers.Answer_Given[q].isUnanswered() || st_.settings.on(cfg::AllowSkip)) &&
        p < st_.settings.Question_Count)
        ++st_.Nav[nav::Position];
    // Highest is the furthest position reached; it grows here and does not fall when the candidate
    // goes back.
    if (st_.Nav[nav::Highest] < st_.Nav[nav::Position])
        st_.Nav[nav::Highest] = st_.Nav[nav::Position];
    Show_Question();
    // Comes after Show_Question, because it reads the new question's number and argument flag.
    Offer_Question_Help();
    RunListener::Move move;
    const int shown = st_.Nav[nav::OnScreen];
    // Locks only a question answered before that lies behind the furthest one: with Highest 5,
    // position 3 is locked and position 5 still open.
    move.marksLocked = !st_.answers.Answer_Given[shown].isUnanswered() && feedback() &&
                       st_.Nav[nav::Highest] > st_.Nav[nav::Position];
    if (move.marksLocked) openPanel(false);
    // The time for one question starts again with each move, backwards too.
    if (st_.settings.Cfg_Values[cfg::MinutesPerQuestion] > 0) st_.clocks.Limit_Clock = 0;
    move.resetTimeBar = st_.Nav[nav::Highest] > 1;
    tell([&move](RunListener& l) { l.moved(move); });
}

void RunController::Previous_Question() {
    // Nothing to go back to until a second question has been reached.
    if (!taking() || st_.Nav[nav::Highest] < 2) return;
    if (st_.answers.Question_Flags[1] != 0) {
        keepArgument();
        // Left writable because the same question stays on screen when going back is not allowed;
        // after a real move Show_Question sets the panel anew.
        openPanel(true);
    }
    RunListener::Move move;
    move.forward = false;
    // Without AllowBack listeners still hear of the attempt, with shown false and the position
    // unchanged.
    move.shown = st_.settings.on(cfg::AllowBack);
    if (move.shown) {
        if (st_.Nav[nav::Position] > 1) --st_.Nav[nav::Position];
        if (st_.Nav[nav::Position] > 0) Show_Question();
    }
    const int q = st_.Nav[nav::OnScreen];
    move.marksLocked = !st_.answers.Answer_Given[q].isUnanswered() && feedback() &&
                       st_.Nav[nav::Highest] >= st_.Nav[nav::Position];
    if (move.marksLocked) openPanel(false);
    Offer_Question_Help();
    if (st_.settings.Cfg_Values[cfg::MinutesPerQuestion] > 0) st_.clocks.Limit_Clock = 0;
    tell([&move](RunListener& l) { l.moved(move); });
}

void RunController::Show_Explanation() {
    if (!taking()) return;
    const int q = st_.Nav[nav::OnScreen];
    if (st_.answers.Answer_Given[q].isUnanswered()) {
        Greska_Otgowor1(kAnswerFirst);
        return;
    }
    // Marking it as used is what stops Next_Question from asking about the skipped explanation
    // again.
    if (st_.settings.on(cfg::TrainingMode)) {
        st_.help.Help_Usage[q] = fixedLength(st_.help.Help_Usage[q], results::help::Count);
        st_.help.Help_Usage[q][results::help::Explanation] = results::help::kUsed;
    }
    QString text = panel_;
    if (st_.answers.Question_Flags[1] != 0) {
        store_.setJustification(q, text);
        text += QStringLiteral("\r\n==========\r\n");
    }
    // Added below the text already in the panel, so an argument or the help line stays visible
    // above it.
    for (const QString& line : store_.question(q).explanation)
        text += kCrLf + line;
    setPanel(text, false);
    tell([](RunListener& l) { l.explanationShown(); });
}

void RunController::Offer_Question_Help() {
    const int q = st_.Nav[nav::OnScreen];
    using namespace results::help;
    QString& usage = st_.help.Help_Usage[q];
    usage = fixedLength(usage, Count);
    // Offered only in training mode and when the question has an explanation. The comparison
    // leaves a mark that is already higher as it is.
    if (st_.settings.on(cfg::TrainingMode) && store_.rowCount(ListName::Text_Opis, q) >= 1 &&
        usage[Explanation] < kOffered)
        usage[Explanation] = kOffered;
    if (st_.settings.on(cfg::HintButton)) usage[Hint] = kOffered;
    // A question that asks for an argument gets none of the three offers below.
    if (!st_.settings.on(cfg::QuestionHelp) || st_.answers.Question_Flags[1] != 0) return;
    const struct {
        ListName family;
        Item use;
    } items[] = {{ListName::Text_wyp, QuestionHelp},
                 {ListName::Distrak, AnswerHelp},
                 {ListName::Text_Opis, OtherInformation}};
    // An item is offered when its first line has text. Only a mark still at "not offered" is
    // raised, so help already used stays recorded on a second visit.
    for (const auto& it : items)
        if (!store_.row(it.family, q, 0).isEmpty() && usage[it.use] == kNotOffered)
            usage[it.use] = kOffered;
}

bool RunController::Use_Question_Help(results::help::Item item) {
    const int q = st_.Nav[nav::OnScreen];
    // Question 0 is the place before the first one and has no help to record.
    if (q <= 0 || ended()) return false;
    QString& usage = st_.help.Help_Usage[q];
    usage = fixedLength(usage, results::help::Count);
    usage[item] = results::help::kUsed;
    return true;
}

// --- the clock ---

void RunController::Timer1_Timer() {
    if (ended()) return;
    // The tick only reports what is due; asking, moving on and ending are done here.
    const TickOutcome tick = Timer1_Tick(st_.clocks, st_.Nav, st_.settings);
    tell([&tick](RunListener& l) { l.timeTicked(tick); });
    // The clock goes on while a box is open, but never puts a second question over it.
    if (tick.askMoveOn && !messageOpen()) {
        if (Greska_Otgowor1(kAskMoveOn) == MessageAnswer::Yes) {
            // Set back before the move, because Next_Question can return early without touching it
            // and the question would then come up again too soon.
            st_.clocks.Limit_Clock = 0;
            Next_Question();
        }
    }
    // The box above may have been open when the run ended, so that is tested again. This part does
    // not wait for open boxes: the whole-test limit ends the run over them.
    if (tick.endTest && !ended()) {
        endReason_ = EndReason::TestTime;
        End_Test();
    }
}

// --- the result file ---

int RunController::ReportFileStatus(const QString& filespec) {
    // 0 stands for a file that is there and 1 for one that is not.
    return platform_.fileExists(filespec) ? 0 : 1;
}

void RunController::Build_Result_Path() {
    st_.files.Result_Path =
        resultPathFor(testDir_, st_.settings.Test_Code, st_.settings.Cfg_Values[cfg::ResultNumber],
                      st_.settings.Cfg_Values[cfg::ResultKind]);
    // A file of the run before, named in other letter case, is the same file on the test's drives.
    if (!st_.files.Result_Path.isEmpty()) {
        const QFileInfo path(st_.files.Result_Path);
        st_.files.Result_Path = platform_.findFile(path.path(), path.fileName());
    }
}

void RunController::Start_Result_File() {
    Build_Result_Path();
    const bool exists = ReportFileStatus(st_.files.Result_Path) == 0;
    const auto lastWrite = exists ? platform_.lastWriteTime(st_.files.Result_Path) : std::nullopt;
    // The step depends on whether the file exists, when it was last written and the present time;
    // without a file there is no write time.
    switch (startupResultStep(st_, exists, lastWrite, platform_.now())) {
    case StartupResult::TooSoon:
        return Fatal_Message(kRepeatTooSoon);
    case StartupResult::DeleteOld:
        // Removed once this start holds the lock, so a start refused by the lock file leaves
        // the earlier run's file.
        oldResultsDue_ = true;
        break;
    case StartupResult::Nothing:
        break;
    }
}

void RunController::Remove_Old_Results() {
    if (!oldResultsDue_) return;
    // Cleared first, so the deletion is tried once only.
    oldResultsDue_ = false;
    // Windows refuses to delete a read-only file, so the attribute goes first.
    if (platform_.isReadOnly(st_.files.Result_Path))
        platform_.resetAttributes(st_.files.Result_Path);
    platform_.deleteFile(st_.files.Result_Path);
}

void RunController::Write_Result_Header() {
    if (st_.settings.Cfg_Values[cfg::ResultKind] <= 0) return;
    Build_Result_Path();
    // The izpit:: prefix picks the free function that builds the line; without it the name would
    // mean this method.
    const std::optional<QString> line = izpit::Write_Result_Header(st_, platform_.now());
    // No line means there is nothing to save. A failed save only warns, since Write_Results makes
    // a new attempt at the end.
    if (!line || platform_.replaceFile(st_.files.Result_Path, encodeResultLines({*line}))) return;
    showMessage(
        plainMessage(kResultsNotSaved, kMessageTitle,
                     QStringLiteral("Файлът с резултатите %1 не може да бъде записан.\r\n"
                                    "Тестът продължава; програмата ще опита отново в края му.\r\n"
                                    "Моля, кажете на учителя.")
                         .arg(QDir::toNativeSeparators(st_.files.Result_Path)),
                     MessageIcon::Stop));
}

void RunController::Write_Results() {
    if (resultsWritten_ || st_.settings.Cfg_Values[cfg::ResultKind] <= 0 ||
        !shouldWriteResults(st_))
        return;
    // Set before any box can open: if the clock calls End_Test again while the failure message is
    // up, the results are not written twice.
    resultsWritten_ = true;
    Build_Result_Path();
    // A finished file starts with its summary line: the header of the start is replaced.
    const std::optional<FinalResults> out = izpit::Write_Results(st_, store_, who_);
    if (!out) return;
    // The percentage and the results go out before the file is tried, so they can be shown even
    // when saving fails.
    st_.Nav[nav::Percent] = static_cast<std::int16_t>(out->percent);
    tell([&out](RunListener& l) { l.resultsReady(*out); });
    const QString path = st_.files.Result_Path;
    if (platform_.replaceFile(path, encodeResultLines(out->lines))) {
        tell([&path](RunListener& l) { l.resultWritten(path); });
        return;
    }
    // The message carries the percentage and grade, so that the teacher can note them although no
    // file was saved.
    showMessage(plainMessage(
        kResultsNotSaved, kMessageTitle,
        QStringLiteral(
            "ВНИМАНИЕ: резултатите НЕ са записани!\r\n"
            "Файлът %1 не може да бъде записан (зает от друга програма, папка без право на запис "
            "или пълен диск).\r\n"
            "Резултат: %2, %3.\r\nМоля, кажете на учителя, преди да затворите този прозорец.")
            .arg(QDir::toNativeSeparators(path), out->percentText.trimmed(), out->grade),
        MessageIcon::Stop));
    tell([&path](RunListener& l) { l.resultFailed(path); });
}

} // namespace izpit
