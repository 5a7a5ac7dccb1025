/*
 * Carries one sitting of a test from start-up to the end of the program. Load reads the drive, the
 * configuration and the lock file; Start_Test takes the candidate and goes to the first question;
 * moves, answers, hints and clock ticks then change the shared state st until End_Test writes the
 * results. Files, message boxes and the time go through platform, and listeners are told of each
 * change through tell. A message box can outlast the program's end, so code that has shown one
 * tests ended() or returns before doing more.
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
const QString CRLF = QStringLiteral("\r\n");
}

RunController::RunController(Platform& platform, ContentStore& content)
    : platform(platform), store(content) {}

RunController::~RunController() = default;

void RunController::addListener(RunListener* listener) {
    listeners.push_back(listener);
}

QString RunController::applicationTitle() {
    return QStringLiteral("Изпит");
}

// Decides whether the run uses a lock file and keeps results; both are left out on any other
// drive. Read_Drive_Type must have run first.
bool RunController::onFixedDrive() const {
    return st.Drive_Type == DriveType::Fixed;
}

void RunController::setPanel(const QString& text, bool open) {
    panel = text;
    panelWritable = open;
    // true tells the listeners that the text was replaced; openPanel passes false, as only the
    // right to write in the panel has changed.
    tell([](RunListener& l) { l.panelChanged(true); });
}

void RunController::openPanel(bool open) {
    panelWritable = open;
    tell([](RunListener& l) { l.panelChanged(false); });
}

void RunController::Panel_Edited(const QString& text) {
    // Only the copy here follows the typing. The text reaches the store when keepArgument runs.
    panel = text;
}

void RunController::keepArgument() {
    // Files the text under the question on screen, so it must run before a move changes OnScreen.
    store.setJustification(st.Nav[nav::OnScreen], panel);
}

// --- messages ---

MessageAnswer RunController::Greska_Otgowor1(std::uint8_t Ot_kyde) {
    const MessageContext context{QDir::toNativeSeparators(st.Cfg_Path), st.Test_Code,
                                 st.Mandatory_Count, shownTestDir};
    const MessageAnswer answer = showMessage(messageRequest(Ot_kyde, context));
    // A box closed by the end of the program (the whole-test time ran out while it was open)
    // answers "No", which every caller takes as "do nothing more".
    if (ended()) return MessageAnswer::No;
    // Every answer other than Yes is folded into No, so callers need to test for these two only.
    return answer == MessageAnswer::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

MessageAnswer RunController::showMessage(const MessageRequest& request) {
    // The clock goes on while a box is open; it must know, so as not to stack another one.
    tell([&](RunListener& l) { l.messageOpening(request.code); });
    // A count and not a flag, because boxes can nest: the clock may end the test while a question
    // is open, and a failed write of the results then opens a second box.
    ++openMessages;
    const MessageAnswer answer = platform.messageBox(request);
    --openMessages;
    tell([](RunListener& l) { l.messageClosed(); });
    return answer;
}

void RunController::Fatal_Message(std::uint8_t Ot_kyde) {
    Greska_Otgowor1(Ot_kyde);
    // Control comes back to the caller after this, so callers return at once or test ended()
    // before their next step.
    platform.endProgram();
}

// --- start-up, the lock file and the way out ---

bool RunController::Load() {
    // The order matters. The drive gives testDir for the searches below, the identity gives the
    // code for the file names and the question count that Read_Config needs, and the configuration
    // says whether results are due, which Create_Lock_File must know.
    Read_Drive_Type();

    const auto identity = [this](int row) { return store.row(ListName::List_awtori, 0, row); };
    st.Test_Code = identity(CodeRow).toUpper();
    st.Question_Count = identityCount(identity(QuestionsRow), kMinQuestions, kMaxQuestions);
    st.Option_Count = identityCount(identity(OptionsRow), kMinOptions, kMaxOptions);
    st.Cfg_Path = platform.findFile(testDir, configFileName(st.Test_Code));
    st.Lock_Path = platform.findFile(testDir, st.Test_Code + QStringLiteral(".0AS"));

    Check_Config_File(st.Cfg_Path);
    if (ended()) return false;
    Read_Config(st.Cfg_Path);
    if (ended()) return false;
    st.Time_Limit =
        timeLimitFor(st.Cfg_Values[cfg::MinutesPerQuestion], st.Cfg_Values[cfg::MinutesPerTest]);

    Check_Lock_File();
    if (ended()) return false;
    Create_Lock_File();
    if (ended()) return false;
    Remove_Old_Results();
    // 0 means that no question is on screen yet; content numbers start at 1.
    st.Nav[nav::OnScreen] = 0;
    return true;
}

void RunController::Read_Drive_Type() {
    const DriveInfo drive = platform.drive();
    testDir = drive.testDir;
    shownTestDir = drive.shownTestDir;
    st.Drive_Type = drive.type;
    // This is a warning only and the test goes on. Read_Config later switches the results off on
    // such a drive.
    if (drive.type != DriveType::Fixed)
        showMessage(plainMessage(
            kDriveWarning, applicationTitle(),
            QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!"),
            MessageIcon::None));
}

void RunController::Check_Config_File(const QString& path) {
    // The file must exist, have a known length and consist of whole records; a length with a
    // remainder means that it was cut short or is another file.
    const auto length = platform.fileLength(path);
    if (ReportFileStatus(path) != 0 || !length || *length % kRecordSize != 0)
        Fatal_Message(kConfigMissing);
}

void RunController::Read_Config(const QString& path) {
    const std::optional<QByteArray> bytes = platform.readFileExclusive(path);
    // The file may have been removed or replaced since the check: what is read must pass it too.
    if ((!bytes && !platform.fileExists(path)) || (bytes && bytes->size() % kRecordSize != 0))
        return Fatal_Message(kConfigMissing);
    // The file is there but could not be opened, so the message asks for the other program to be
    // closed instead of calling the file missing.
    if (!bytes) {
        showMessage(plainMessage(
            kConfigUnreadable, kMessageTitle,
            QStringLiteral("Конфигурационният файл %1 не може да бъде отворен.\r\n"
                           "Затворете програмата, която го използва, и стартирайте теста отново.")
                .arg(QDir::toNativeSeparators(path)),
            MessageIcon::Stop));
        return platform.endProgram();
    }
    const ConfigData data = readConfig(*bytes, st.Test_Code);
    if (data.damage) {
        showMessage(plainMessage(kConfigDamaged, kMessageTitle,
                                 QStringLiteral("Конфигурационният файл %1 е повреден:\r\n%2\r\n"
                                                "Моля, запишете го отново в режим Настройка.")
                                     .arg(QDir::toNativeSeparators(path), *data.damage),
                                 MessageIcon::Stop));
        return platform.endProgram();
    }
    st.Cfg_Values = data.values;
    st.Grade_Limits = data.gradeLimits;
    st.Grade_Names = data.gradeNames;
    st.Grade_Count = data.gradeCount;
    st.Cfg_Error = data.cfgError;
    // Set before the error below is raised, because the message context takes Mandatory_Count from
    // st. It also needs Question_Count, which Load has set by now.
    st.Mandatory_Count = Set_Mandatory_Count(st.Cfg_Values[cfg::MandatoryCount], st.Question_Count);
    if (st.Cfg_Error != 0) return Fatal_Message(st.Cfg_Error);
    raiseStartQuestion(st.Cfg_Values);
    // With 0 here every later test of ResultKind skips the result file, so this must stand before
    // the file is prepared.
    if (!onFixedDrive()) st.Cfg_Values[cfg::ResultKind] = 0;
    if (st.Cfg_Values[cfg::ResultKind] > 0) Start_Result_File();
}

void RunController::Check_Lock_File() {
    if (!platform.fileExists(st.Lock_Path)) return;
    // The lock file gets its line only when it is closed, so an empty one means that a run still
    // holds it or never ended properly. An unknown length counts as empty and refuses the start as
    // well. A file with content was left by a run that ended, and gives way to the new lock.
    if (platform.fileLength(st.Lock_Path).value_or(0) == 0) return Fatal_Message(kSecondStart);
    if (onFixedDrive()) platform.deleteFile(st.Lock_Path);
}

void RunController::Create_Lock_File() {
    if (!onFixedDrive()) return;
    lockFile = platform.createLockFile(st.Lock_Path);
    if (lockFile) return;
    // Without a lock nothing guards against a second start; without a writable TEST folder the
    // results could not be saved either. Stop before the student starts when results are due.
    const bool resultsDue = st.Cfg_Values[cfg::ResultKind] > 0;
    QString text =
        QStringLiteral("Файлът %1 не може да бъде създаден.\r\n"
                       "Проверете дали папката %2 съществува и позволява запис.")
            .arg(QDir::toNativeSeparators(st.Lock_Path), QDir::toNativeSeparators(testDir));
    text +=
        resultsDue
            ? QStringLiteral(
                  "\r\nРезултатите не биха могли да бъдат записани, затова тестът няма да започне.")
            : QStringLiteral("\r\nТестът ще работи без защита срещу повторно стартиране.");
    showMessage(plainMessage(kLockUnavailable, applicationTitle(), text,
                             resultsDue ? MessageIcon::Stop : MessageIcon::None));
    // When no results are due the test goes on with lockFile empty, which is why later code tests
    // it before use.
    if (resultsDue) platform.endProgram();
}

void RunController::mnuKrajtest_Click() {
    // The argument is kept before the question is asked, since the results are written from the
    // store. A panel closed to writing is left alone, because it may be showing an explanation.
    if (st.Question_Flags[1] > 0 && panelWritable) keepArgument();
    Confirm_Exit();
}

void RunController::Confirm_Exit() {
    if (Greska_Otgowor1(kAskExit) != MessageAnswer::Yes) return;
    // The lock goes before End_Test, which then finds none to close. A confirmed exit therefore
    // leaves no lock file behind, unlike an end by the clock or after the mandatory questions.
    if (onFixedDrive() && lockFile) {
        lockFile->closeAndDelete();
        lockFile.reset();
    }
    End_Test();
}

void RunController::End_Test() {
    if (ended()) return;
    tell([](RunListener& l) { l.runEnding(); });
    // Results are written while the lock is still held, so a second start cannot come in between.
    if (st.Cfg_Values[cfg::ResultKind] > 0) Write_Results();
    if (lockFile) {
        lockFile->close(); // writes its one line and leaves the file for the next start
        lockFile.reset();
    }
    platform.endProgram();
    tell([](RunListener& l) { l.runEnded(); });
}

// --- the candidate and the start ---

std::uint8_t RunController::Find_Empty_Entry(const Candidate& c) const {
    // The other boxes of the window always hold text at the start: the candidate's decide.
    std::uint8_t result = 0;
    // A missing number or class overrides a missing name. Start_Test only asks whether the value
    // is 0.
    if (c.name.isEmpty()) result = 2;
    if (c.number.isEmpty() || c.className.isEmpty()) result = 1;
    return result;
}

bool RunController::Start_Test(Candidate candidate) {
    if (running || ended()) return false;
    if (st.Cfg_Values[cfg::RequireDetails] > 0) {
        if (Find_Empty_Entry(candidate) != 0) {
            Greska_Otgowor1(kDetailsMissing);
            return false;
        }
    } else if (candidate.name.isEmpty()) {
        candidate.name = QStringLiteral("Анонимен");
    }
    // Everything that can refuse the start lies above this line; from here on the run counts as
    // started and a second call is turned away.
    who = candidate;
    running = true;
    Poema_Nastrojki();
    // Commas and line breaks would split fields and rows: the cleaned texts replace the typed ones.
    if (st.Cfg_Values[cfg::ResultKind] > 0) who = candidateForResults(who);
    tell([this](RunListener& l) { l.runStarted(who); });
    Write_Result_Header();
    // The header is written before the first question appears, so a run that breaks off later
    // still leaves a trace in the result file.
    Next_Question();
    return true;
}

void RunController::Preset_Grade_Scale() {
    // Replaces entry 0 of the scale that Read_Config took from the file: the lowest grade is fixed
    // and starts at 0.
    st.Grade_Names[0] = QStringLiteral("Слаб (2.00)");
    st.Grade_Limits[0] = 0;
}

void RunController::Poema_Nastrojki() {
    Preset_Grade_Scale();
    Generate_Order(st, [this] { return platform.random(); });
    // Slot 0 is cleared along with the questions: 20 questions fill slots 1 to 20, and slot 0
    // stands for the time before the first.
    for (int i = 0; i <= st.Question_Count; ++i) {
        st.Answer_Given[i] = Marks::unanswered();
        st.Answer_Key[i] = Marks::unanswered();
        st.Hints_Used[i] = 0;
        st.Help_Usage[i] = QStringLiteral("00000");
    }
    // The first Next_Question leaves from slot 0. With marks there it does not ask about an
    // unanswered question, and it may advance even where skipping is not allowed.
    st.Answer_Given[0] = Marks(QStringLiteral("7"));
}

// --- the question on screen ---

void RunController::Show_Question() {
    // Must come first, since everything below is looked up by the content number it sets.
    Set_Current_Question();
    const int q = st.Nav[nav::OnScreen];
    const QuestionView question = store.question(q);
    const int count = correctCount(question.mask, st.Option_Count);
    // Single-choice buttons suit only a question with fewer than two correct options; with two or
    // more the setting is ignored and the flag is 0.
    st.Question_Flags[2] =
        static_cast<std::uint8_t>(count < 2 ? st.Cfg_Values[cfg::SingleChoiceButtons] : 0);
    Set_Argument_Flag(static_cast<std::uint8_t>(q));
    // The key follows the option order of this run and is made when the question is shown.
    // Use_Hint reads it, so a hint makes sense only after this.
    st.Answer_Key[q] =
        Marks(Map_Marks(st.Option_Order, question.mask, QStringLiteral("1"), st.Option_Count));
    tell([](RunListener& l) { l.questionShown(); });
    if (st.Question_Flags[1] == 1) {
        Greska_Otgowor1(kArgumentAsked);
        // On a return to the question the argument typed earlier comes back from the store.
        setPanel(store.justification(q), true);
    } else {
        // The help line goes with per-question help, as the option tooltips do.
        setPanel(st.Cfg_Values[cfg::QuestionHelp] > 0
                     ? QStringLiteral("Можете да получите чрез менюто Помощ допълнителна "
                                      "информация по въпроса")
                     : QStringLiteral(" "),
                 false);
    }
}

void RunController::Set_Current_Question() {
    // Position is the place in this run's order, OnScreen the content number found there. If place
    // 3 holds question 12, its answer, help and attempts are all filed under 12.
    st.Nav[nav::OnScreen] =
        static_cast<std::int16_t>(questionAtPosition(st, st.Nav[nav::Position]));
}

void RunController::Set_Argument_Flag(std::uint8_t q) {
    st.Question_Flags[1] =
        argumentFlag(store.question(q).mask, st.Cfg_Values[cfg::RequireArguments]);
}

// --- answers, the hint and evaluation ---

void RunController::Select_Option(int row) {
    if (!taking()) return;
    // Drops whatever was marked before, while Mark_Option changes one row and leaves the others.
    // Both count as an attempt, also when a mark is taken off.
    st.Answer_Given[st.Nav[nav::OnScreen]] = Marks::only(row);
    Count_Attempt();
}

void RunController::Mark_Option(int row, bool on) {
    if (!taking()) return;
    st.Answer_Given[st.Nav[nav::OnScreen]].set(row, on);
    Count_Attempt();
}

void RunController::Count_Attempt() {
    const int q = st.Nav[nav::OnScreen];
    std::uint8_t& a = st.Attempts[q];
    // The counter is one byte and stops at 255; one more would wrap it round to 0.
    if (a != 255) ++a;
    tell([q](RunListener& l) { l.answerChanged(q); });
}

void RunController::Use_Hint() {
    if (!taking()) return;
    if (Greska_Otgowor1(kAskHint) != MessageAnswer::Yes) return;
    const int q = st.Nav[nav::OnScreen];
    const int r = hintRow(q, st.Answer_Key[q], st.Option_Count);
    if (r == 0) { // every option is correct: nothing to remove, no cost
        tell([](RunListener& l) { l.hintUsed(std::nullopt); });
        return;
    }
    st.Hints_Used[q] = 1;
    // Brought to full length first, so that writing at a help item's index stays inside the
    // string.
    st.Help_Usage[q] = fixedLength(st.Help_Usage[q], results::help::Count);
    st.Help_Usage[q][results::help::Hint] = results::help::kUsed;
    tell([r](RunListener& l) { l.hintUsed(r); });
}

void RunController::Evaluate() {
    if (!taking()) return;
    if (st.Answer_Given[st.Nav[nav::OnScreen]].isUnanswered())
        Greska_Otgowor1(kAnswerFirst);
    else if (st.Nav[nav::Highest] > 1)
        Evaluate_Answers(0);
}

void RunController::Evaluate_Answers(std::uint8_t silent) {
    const int p = st.Nav[nav::Position];
    if (p <= 0) return;
    // Scoring goes by the current position, not by the furthest one reached. Without a percentage
    // 0 is stored, though the window gets a dash.
    const Score s = scorePositions(st, store, p);
    st.Nav[nav::Percent] = static_cast<std::int16_t>(s.percent.value_or(0));
    RunListener::Evaluation e;
    // With 10 mandatory questions, evaluating at place 9 shows no figures and, unless silent,
    // brings the message at the end; from place 10 on the percentage and grade are shown.
    if (p >= st.Mandatory_Count) {
        e.shown = true;
        if (s.percent) {
            e.percentText = numberForm(*s.percent) + u'%';
            e.grade = gradeFor(st, st.Nav[nav::Percent]);
        } else {
            // No weight to share out: there is no percentage to show, and no grade.
            e.percentText = QStringLiteral(" -");
            e.grade = QStringLiteral("без оценка");
        }
    }
    // An answer that has been evaluated may no longer be changed, nor its argument.
    e.marksLocked = !st.Answer_Given[st.Nav[nav::OnScreen]].isUnanswered();
    if (e.marksLocked) openPanel(false);
    tell([&e](RunListener& l) { l.evaluated(e); });
    if (p < st.Mandatory_Count && silent == 0) Greska_Otgowor1(kMandatoryNotReached);
}

// --- moves and explanations ---

bool RunController::feedback() const {
    // Any of these settings can show the student how an answer fared, so an answered question is
    // locked when it is visited again.
    return st.Cfg_Values[cfg::TrainingMode] > 0 || st.Cfg_Values[cfg::HighlightAnswers] > 0 ||
           st.Cfg_Values[cfg::ShowEvaluation] > 0;
}

void RunController::Next_Question() {
    if (!taking()) return;
    const int q = st.Nav[nav::OnScreen];
    const int p = st.Nav[nav::Position];
    // Told before the checks below, so listeners may hear it although the move is then refused.
    tell([](RunListener& l) { l.questionLeaving(); });
    if (st.Question_Flags[1] != 0) {
        keepArgument();
        openPanel(false);
    }
    // In training mode an explanation that was offered but not opened holds the student back. "No"
    // means do not skip it, so it is shown and the question stays. "No" also comes from a box
    // closed by the end of the program, hence the test of ended().
    if (st.Help_Usage[q].mid(results::help::Explanation, 1) == QChar(results::help::kOffered) &&
        st.Cfg_Values[cfg::TrainingMode] > 0) {
        if (Greska_Otgowor1(kAskSkipExplanation) == MessageAnswer::No) {
            if (!ended()) Show_Explanation();
            return;
        }
    }
    // Ends the run after the mandatory questions when there is no way back. It stands before the
    // check for the last question, so with 20 of 20 mandatory the test ends here instead of
    // showing that message.
    if (p == st.Mandatory_Count && st.Cfg_Values[cfg::AutoEnd] > 0 &&
        st.Cfg_Values[cfg::AllowBack] <= 0) {
        End_Test();
        return;
    }
    if (p == st.Question_Count) {
        Greska_Otgowor1(kLastQuestion);
        return;
    }
    // Without a way back an unanswered question is lost for good, so the student is asked. Where
    // going back is allowed there is no need.
    if (st.Answer_Given[q].isUnanswered() && st.Cfg_Values[cfg::AllowBack] <= 0) {
        if (Greska_Otgowor1(kAskLeaveUnanswered) == MessageAnswer::No) return;
    }
    // If the question is unanswered and skipping is not allowed, Position stays and the same
    // question is shown again.
    if ((!st.Answer_Given[q].isUnanswered() || st.Cfg_Values[cfg::AllowSkip] > 0) &&
        p < st.Question_Count)
        ++st.Nav[nav::Position];
    if (st.Nav[nav::Highest] < st.Nav[nav::Position]) st.Nav[nav::Highest] = st.Nav[nav::Position];
    // Show_Question sets OnScreen and the argument flag, both of which Offer_Question_Help reads,
    // so this order must stay.
    Show_Question();
    Offer_Question_Help();
    RunListener::Move move;
    const int shown = st.Nav[nav::OnScreen];
    // Locks only a place visited before: with Highest 5 and Position 3 the answer is locked, on
    // first reaching place 5 both are 5 and it stays open.
    move.marksLocked = !st.Answer_Given[shown].isUnanswered() && feedback() &&
                       st.Nav[nav::Highest] > st.Nav[nav::Position];
    if (move.marksLocked) openPanel(false);
    // Only a limit per question starts afresh with each move; a limit for the whole test runs on.
    if (st.Cfg_Values[cfg::MinutesPerQuestion] > 0) st.Limit_Clock = 0;
    move.resetTimeBar = st.Nav[nav::Highest] > 1;
    tell([&move](RunListener& l) { l.moved(move); });
}

void RunController::Previous_Question() {
    if (!taking() || st.Nav[nav::Highest] < 2) return;
    if (st.Question_Flags[1] != 0) {
        keepArgument();
        openPanel(true);
    }
    RunListener::Move move;
    move.forward = false;
    // Where going back is not allowed nothing moves, but listeners still get the call with shown
    // false. At place 1 the same question is shown again.
    move.shown = st.Cfg_Values[cfg::AllowBack] > 0;
    if (move.shown) {
        if (st.Nav[nav::Position] > 1) --st.Nav[nav::Position];
        if (st.Nav[nav::Position] > 0) Show_Question();
    }
    const int q = st.Nav[nav::OnScreen];
    move.marksLocked = !st.Answer_Given[q].isUnanswered() && feedback() &&
                       st.Nav[nav::Highest] >= st.Nav[nav::Position];
    if (move.marksLocked) openPanel(false);
    Offer_Question_Help();
    if (st.Cfg_Values[cfg::MinutesPerQuestion] > 0) st.Limit_Clock = 0;
    tell([&move](RunListener& l) { l.moved(move); });
}

void RunController::Show_Explanation() {
    if (!taking()) return;
    const int q = st.Nav[nav::OnScreen];
    if (st.Answer_Given[q].isUnanswered()) {
        Greska_Otgowor1(kAnswerFirst);
        return;
    }
    // Reading an explanation is recorded only in training mode.
    if (st.Cfg_Values[cfg::TrainingMode] > 0) {
        st.Help_Usage[q] = fixedLength(st.Help_Usage[q], results::help::Count);
        st.Help_Usage[q][results::help::Explanation] = results::help::kUsed;
    }
    QString text = panel;
    if (st.Question_Flags[1] != 0) {
        store.setJustification(q, text);
        text += QStringLiteral("\r\n==========\r\n");
    }
    for (const QString& line : store.question(q).explanation)
        text += CRLF + line;
    // The explanation goes below the text already in the panel, and the panel is closed so that it
    // cannot be edited.
    setPanel(text, false);
    tell([](RunListener& l) { l.explanationShown(); });
}

void RunController::Offer_Question_Help() {
    const int q = st.Nav[nav::OnScreen];
    using namespace results::help;
    QString& usage = st.Help_Usage[q];
    usage = fixedLength(usage, Count);
    if (st.Cfg_Values[cfg::TrainingMode] > 0 && store.rowCount(ListName::Text_Opis, q) >= 1 &&
        usage[Explanation] < kOffered)
        usage[Explanation] = kOffered;
    if (st.Cfg_Values[cfg::HintButton] > 0) usage[Hint] = kOffered;
    // While an argument is asked for the panel belongs to the student's text, so no help for the
    // question is offered.
    if (st.Cfg_Values[cfg::QuestionHelp] <= 0 || st.Question_Flags[1] != 0) return;
    const struct {
        ListName family;
        Item use;
    } items[] = {{ListName::Text_wyp, QuestionHelp},
                 {ListName::Distrak, AnswerHelp},
                 {ListName::Text_Opis, OtherInformation}};
    // Help is offered only where its first row has text. Only an item not offered so far is
    // changed, so one already used stays recorded as used on a return.
    for (const auto& it : items)
        if (!store.row(it.family, q, 0).isEmpty() && usage[it.use] == kNotOffered)
            usage[it.use] = kOffered;
}

bool RunController::Use_Question_Help(results::help::Item item) {
    const int q = st.Nav[nav::OnScreen];
    // Nothing can be recorded before the first question or after the end, and false says so.
    if (q <= 0 || ended()) return false;
    QString& usage = st.Help_Usage[q];
    usage = fixedLength(usage, results::help::Count);
    usage[item] = results::help::kUsed;
    return true;
}

// --- the clock ---

void RunController::Timer1_Timer() {
    if (ended()) return;
    const TickOutcome tick = Timer1_Tick(st);
    tell([&tick](RunListener& l) { l.timeTicked(tick); });
    // The clock goes on while a box is open, but never puts a second question over it.
    if (tick.askMoveOn && !messageOpen()) {
        if (Greska_Otgowor1(kAskMoveOn) == MessageAnswer::Yes) {
            // The limit starts again before the move, as the move may itself open a box or be
            // refused. After "No" the clock is left as it is.
            st.Limit_Clock = 0;
            Next_Question();
        }
    }
    // Obeyed even while a box is open. If the move above has already ended the test, End_Test
    // returns at once.
    if (tick.endTest) End_Test();
}

// --- the result file ---

int RunController::ReportFileStatus(const QString& filespec) {
    // 0 means that the file is there and 1 that it is missing, the reverse of a yes or no.
    return platform.fileExists(filespec) ? 0 : 1;
}

void RunController::Build_Result_Path() {
    st.Result_Path = resultPathFor(testDir, st.Test_Code, st.Cfg_Values[cfg::ResultNumber],
                                   st.Cfg_Values[cfg::ResultKind]);
    // A file of the run before, named in other letter case, is the same file on the test's drives.
    if (!st.Result_Path.isEmpty()) {
        const QFileInfo path(st.Result_Path);
        st.Result_Path = platform.findFile(path.path(), path.fileName());
    }
}

void RunController::Start_Result_File() {
    Build_Result_Path();
    const bool exists = ReportFileStatus(st.Result_Path) == 0;
    // The time of the last write is asked for only when the file exists; startupResultStep weighs
    // it against the present time to refuse a repeat that comes too early.
    const auto lastWrite = exists ? platform.lastWriteTime(st.Result_Path) : std::nullopt;
    switch (startupResultStep(st, exists, lastWrite, platform.now())) {
    case StartupResult::TooSoon:
        return Fatal_Message(kRepeatTooSoon);
    case StartupResult::DeleteOld:
        // Removed once this start holds the lock, so a start refused by the lock file leaves
        // the earlier run's file.
        oldResultsDue = true;
        break;
    case StartupResult::Nothing:
        break;
    }
}

void RunController::Remove_Old_Results() {
    if (!oldResultsDue) return;
    oldResultsDue = false;
    // Windows does not delete a read-only file, so the attribute is cleared first.
    if (platform.isReadOnly(st.Result_Path)) platform.resetAttributes(st.Result_Path);
    platform.deleteFile(st.Result_Path);
}

void RunController::Write_Result_Header() {
    if (st.Cfg_Values[cfg::ResultKind] <= 0) return;
    Build_Result_Path();
    // The qualified name is needed: inside the class the plain one would mean this method and not
    // the free function that makes the line.
    const std::optional<QString> line = izpit::Write_Result_Header(st, platform.now());
    if (!line || platform.replaceFile(st.Result_Path, encodeResultLines({*line}))) return;
    showMessage(
        plainMessage(kResultsNotSaved, kMessageTitle,
                     QStringLiteral("Файлът с резултатите %1 не може да бъде записан.\r\n"
                                    "Тестът продължава; програмата ще опита отново в края му.\r\n"
                                    "Моля, кажете на учителя.")
                         .arg(QDir::toNativeSeparators(st.Result_Path)),
                     MessageIcon::Stop));
}

void RunController::Write_Results() {
    if (resultsWritten || st.Cfg_Values[cfg::ResultKind] <= 0 || !shouldWriteResults(st)) return;
    // Set before the work and not after it. The box below lets the clock go on, and a tick that
    // ends the test would otherwise come back here and write again.
    resultsWritten = true;
    Build_Result_Path();
    // A finished file starts with its summary line: the header of the start is replaced.
    const std::optional<FinalResults> out = izpit::Write_Results(st, store, who);
    if (!out) return;
    st.Nav[nav::Percent] = static_cast<std::int16_t>(out->percent);
    // Told before the file is written, so listeners have the result even when saving fails.
    tell([&out](RunListener& l) { l.resultsReady(*out); });
    const QString path = st.Result_Path;
    if (platform.replaceFile(path, encodeResultLines(out->lines))) {
        tell([&path](RunListener& l) { l.resultWritten(path); });
        return;
    }
    // The box carries the percentage and grade, so the teacher can note them down although no file
    // holds them.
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
