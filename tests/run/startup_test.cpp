/*
 * Drives windows through start-up and exit and checks what is left in memory, on screen and on
 * disk. A test prepares settings, question store or raw files, queues the messages it expects with
 * their answers, then starts the window or triggers the exit; start(false) leaves the
 * configuration as the test wrote it. Afterwards it reads the run state, the controls, the
 * platform's record of messages and ends, and the lock file's bytes. That lock links many tests:
 * empty means a run in progress, a line holding one blank means an orderly end, and a confirmed
 * exit removes it.
 */
#include "messages/catalogue.h"
#include "support/gui_driver.h"
#include "support/window_harness.h"
#include "window/controls.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QPlainTextEdit>
#include <QRadioButton>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace izpit;
using namespace izpit::testing;

TEST(StartUp, ReadsIdentityAndConfiguration) {
    Harness h;
    h.settings.values[cfg::MandatoryCount] = 3;
    h.settings.values[cfg::AllowAppearance] = 1;
    h.settings.grades = {{50, QStringLiteral("Среден (3.00)")},
                         {88, QStringLiteral("Отличен (6.00)")}};
    ASSERT_TRUE(h.start());
    const RunState& st = h.window().state();
    EXPECT_EQ(h.window().windowTitle(), QStringLiteral("Проба - Версия 1.36"));
    EXPECT_EQ(st.settings.Test_Code, QStringLiteral("PROBA"));
    EXPECT_EQ(st.settings.Question_Count, 6);
    EXPECT_EQ(st.settings.Option_Count, 4);
    EXPECT_EQ(st.files.Cfg_Path, h.cfgPath());
    EXPECT_EQ(st.files.Lock_Path, h.lockPath());
    EXPECT_EQ(st.Drive_Type, DriveType::Fixed);
    // The configured 3 comes out as 5, the same value an empty configuration gives.
    EXPECT_EQ(st.settings.Mandatory_Count, 5);
    EXPECT_EQ(st.settings.Cfg_Values[cfg::StartQuestion], 1);
    // Grades are counted from 1 in the run state, so the second of the two configured pairs stands
    // at index 2.
    EXPECT_EQ(st.settings.Grade_Count, 2);
    EXPECT_EQ(st.settings.Grade_Names[2], QStringLiteral("Отличен (6.00)"));
    EXPECT_EQ(st.clocks.Time_Limit, 1);
    EXPECT_EQ(st.Nav[nav::OnScreen], 0);
    EXPECT_TRUE(h.window().controls().mnu_cwiat_fint->isEnabled());
    EXPECT_TRUE(h.platform.shown.empty()); // fixed drive, sound file: no message at all
    // Four options: rows 5 and 6 hidden; Frame(1) as tall as four answer rows from the top.
    EXPECT_TRUE(h.window().controls().Text_otg[5]->isHidden());
    EXPECT_TRUE(h.window().controls().Otgowor_M[6]->isHidden());
    EXPECT_FALSE(h.window().controls().Text_otg[4]->isHidden());
    // Four rows of 2080 twips make 8320, which need not be a whole number of pixels: at 15 twips
    // per pixel it is 554.67. Hence the tolerance of one pixel.
    EXPECT_NEAR(twipsGeometry(h.window().controls().Frame[1]).height(), 2080 * 4,
                twipsPerPixelY(&h.window()));
}

// The option count comes from the test's identity row, not from the configuration. With "2", rows
// 3 to 6 are hidden; "6" and "9" both give 7 as the first hidden row, which the loop over six rows
// does not reach, so a count above six shows all six.
TEST(StartUp, OptionCountDecidesWhichRowsAreHidden) {
    for (const auto& [options, firstHidden] :
         {std::pair{"2", 3}, std::pair{"6", 7}, std::pair{"9", 7}}) {
        Harness h;
        // Only the one field is replaced and the rest of the row kept, and this has to happen
        // before start(), which reads the identity.
        QStringList identity = h.content.store.rows(ListName::List_awtori, 0);
        identity[OptionsRow] = QString::fromLatin1(options);
        h.content.store.setRows(ListName::List_awtori, 0, identity);
        ASSERT_TRUE(h.start());
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(h.window().controls().Text_otg[i]->isHidden(), i >= firstHidden)
                << options << " row " << i;
            EXPECT_EQ(h.window().controls().Otgowor_E[i]->isHidden(), i >= firstHidden);
        }
    }
}

// A file of zero length is accepted and yields the defaults, whereas 49 blanks end the start with
// message 1 in ConfigurationFaultsEndBeforeTheLock. The appearance menu stays disabled because
// nothing has allowed it.
TEST(StartUp, EmptyConfigurationGivesTheDefaults) {
    Harness h;
    Harness::writeBytes(h.cfgPath(), QByteArray());
    ASSERT_TRUE(h.start(false));
    const RunState& st = h.window().state();
    EXPECT_EQ(st.settings.Cfg_Values[cfg::StartQuestion], 1);
    EXPECT_EQ(st.settings.Cfg_Values[cfg::ResultKind], 0);
    EXPECT_EQ(st.settings.Grade_Count, 0);
    EXPECT_EQ(st.settings.Mandatory_Count, 5);
    EXPECT_FALSE(h.window().controls().mnu_cwiat_fint->isEnabled());
}

// The appearance list has 19 entries of its own at indexes 0 to 18, and the fonts follow. With 23
// fonts the first 18 are skipped, leaving "Font 18" to "Font 22": 19 + 23 - 18 = 24 entries, the
// last at index 23.
TEST(StartUp, FontsFromTheNineteenthOnAreOfferedWhereThereArePlenty) {
    for (const int count : {23, 30}) {
        Harness h;
        for (int i = 0; i < count; ++i)
            h.platform.fonts << QStringLiteral("Font %1").arg(i);
        ASSERT_TRUE(h.start());
        const QStringList& list = h.window().appearanceList();
        ASSERT_EQ(list.size(), 19 + count - 18) << count;
        EXPECT_EQ(list[19], QStringLiteral("Font 18"));
        EXPECT_EQ(list.back(), QStringLiteral("Font %1").arg(count - 1));
    }
}

// A lab machine with Debian's usual fonts has fewer than 19: skipping 18 would leave nothing.
TEST(StartUp, AMachineWithFewFontsOffersEveryFontThatWritesCyrillic) {
    // Two of this machine's fonts (Linux and Wine offer different ones) that write Cyrillic.
    QStringList cyrillic;
    {
        // This harness only answers which installed families write Cyrillic; it is not started,
        // and the block ends it before the harnesses under test are built.
        Harness probe;
        for (const QString& family : QFontDatabase::families())
            if (probe.platform.fontWritesCyrillic(family)) cyrillic << family;
    }
    // The next line indexes entries 1 and 0, so fewer than two fonts must stop the test here.
    ASSERT_GE(cyrillic.size(), 2) << "the fonts of the bootstrap";
    const QString first = cyrillic[1], second = cyrillic[0]; // not in the database's order
    // With 0 the platform offers three names, too few to skip 18; with 18 it offers 21, and the
    // skip drops just the fillers. Either way the name that is not installed is left out and the
    // other two keep the platform's order.
    for (const int skipped : {0, 18}) {
        Harness h;
        h.platform.fonts = QStringList(skipped, QStringLiteral("No Such Font"));
        h.platform.fonts << first << QStringLiteral("Not Installed Either") << second;
        ASSERT_TRUE(h.start());
        EXPECT_EQ(h.window().appearanceList().mid(19), (QStringList{first, second})) << skipped;
    }
    // The real machine's list is never empty.
    Harness real;
    real.platform.fonts = QFontDatabase::families();
    ASSERT_TRUE(real.start());
    // That is the 19 entries ahead of the fonts plus at least one font.
    EXPECT_GE(real.window().appearanceList().size(), 20);
}

// Configuration files that end the start-up, each with its message, before the lock is touched.
TEST(StartUp, ConfigurationFaultsEndBeforeTheLock) {
    // One fault per row: prepare damages or omits the configuration of a fresh harness, and
    // message is the number that must be shown for it.
    struct Case {
        const char* what;
        std::function<void(Harness&)> prepare;
        int message;
    };
    // "missing" needs no preparation, because the loop calls start(false) and so no configuration
    // is written. When code and version are both foreign, the version's message 58 wins over 54.
    // The damaged files start out as valid output of writeConfig, so the one altered spot alone
    // accounts for the refusal.
    const Case cases[] = {
        {"missing", [](Harness&) {}, 1},
        {"49 bytes", [](Harness& h) { Harness::writeBytes(h.cfgPath(), QByteArray(49, ' ')); }, 1},
        {"a folder", [](Harness& h) { QDir().mkpath(h.cfgPath()); }, 1},
        {"foreign code",
         [](Harness& h) {
             h.settings.code = QStringLiteral("OTHER");
             h.writeConfig();
         },
         54},
        {"foreign version",
         [](Harness& h) {
             h.settings.version = QStringLiteral("1.35");
             h.writeConfig();
         },
         58},
        {"both foreign",
         [](Harness& h) {
             h.settings.code = QStringLiteral("OTHER");
             h.settings.version = QStringLiteral("2.0");
             h.writeConfig();
         },
         58},
        {"NaN value",
         [](Harness& h) {
             QByteArray b = *writeConfig(h.settings);
             const double nan = std::nan("");
             // Records are counted from 1, as the use of kCodeRecord below shows, so an offset of
             // five records is the start of the sixth. Its leading eight bytes, a double, are
             // overwritten.
             memcpy(b.data() + 5 * kRecordSize, &nan, sizeof nan);
             Harness::writeBytes(h.cfgPath(), b);
         },
         kConfigDamaged},
        {"value beyond 16 bits",
         [](Harness& h) {
             QByteArray b = *writeConfig(h.settings);
             // 32767 is the largest value a signed 16-bit setting can hold. As a double 40000 is
             // perfectly valid, so the range has to be checked before the value is narrowed.
             const double big = 40000.0;
             memcpy(b.data() + 33 * kRecordSize, &big, sizeof big);
             Harness::writeBytes(h.cfgPath(), b);
         },
         kConfigDamaged},
        {"length character out of range",
         [](Harness& h) {
             QByteArray b = *writeConfig(h.settings);
             b[(kCodeRecord - 1) * kRecordSize + 12 + 35] = '\x7f';
             Harness::writeBytes(h.cfgPath(), b);
         },
         kConfigDamaged},
    };
    for (const Case& c : cases) {
        Harness h;
        c.prepare(h);
        // A start that took the lock over would empty it, so finding these three bytes unchanged
        // afterwards proves that the fault was found first.
        Harness::writeBytes(h.lockPath(), " \r\n"); // a lock of an earlier orderly run
        h.platform.expectMessage(c.message);
        EXPECT_FALSE(h.start(false)) << c.what;
        EXPECT_EQ(h.platform.endCount, 1) << c.what;
        EXPECT_TRUE(h.platform.allExpectedShown()) << c.what;
        EXPECT_EQ(Harness::readBytes(h.lockPath()), QByteArray(" \r\n")) << c.what;
        EXPECT_FALSE(h.window().run().holdsLock()) << c.what;
        // These two messages must name the file, in the path style of the system the program runs
        // on.
        if (c.message == 1 || c.message == kConfigDamaged) {
            EXPECT_TRUE(
                h.platform.shown.back().text.contains(QDir::toNativeSeparators(h.cfgPath())))
                << c.what;
        }
        if (c.message == 54) {
            EXPECT_TRUE(h.platform.shown.back().text.endsWith(
                QStringLiteral("PROBA.CFG и едва след това стартирайте теста")));
        }
    }
}

// A configuration that exists but cannot be read has its own message, distinct from the missing
// and damaged ones, and the start still ends before a lock file is created.
TEST(StartUp, ConfigurationHeldByAnotherProgramIsReportedByName) {
    Harness h;
    h.writeConfig();
    // Another program holds the file exclusively, as a copy in progress does.
#ifdef _WIN32
    const HANDLE held =
        CreateFileW(QDir::toNativeSeparators(h.cfgPath()).toStdWString().c_str(), GENERIC_READ, 0,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    // flock is advisory and does not prevent others from opening the file, so the start notices it
    // only by asking for a lock itself. The lock belongs to this open file description, which is
    // why a second open within the same process conflicts with it.
    const int fd = ::open(QFile::encodeName(h.cfgPath()).constData(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
#endif
    h.platform.expectMessage(kConfigUnreadable);
    EXPECT_FALSE(h.start(false));
#ifdef _WIN32
    CloseHandle(held);
#else
    ::close(fd);
#endif
    EXPECT_TRUE(h.platform.shown.back().text.contains(QDir::toNativeSeparators(h.cfgPath())));
    EXPECT_FALSE(QFile::exists(h.lockPath()));
}

// The second window shares the platform and the store, so it resolves the same lock path and meets
// the empty file of the first. Message 10 ends that start, and the first run's lock must survive
// it.
TEST(LockFile, HeldEmptyDuringTheRunAndKeepsASecondStartOut) {
    Harness first;
    ASSERT_TRUE(first.start());
    EXPECT_TRUE(first.window().run().holdsLock());
    EXPECT_EQ(QFileInfo(first.lockPath()).size(), 0);

    // A second start of the same test, in the same TEST folder.
    Test_Nach second(first.platform, first.content.store);
    first.platform.expectMessage(10);
    EXPECT_FALSE(second.Form_Load());
    // Four pieces mean the message contains three line breaks.
    EXPECT_EQ(first.platform.shown.back().text.split(QStringLiteral("\r\n")).size(), 4);
    EXPECT_TRUE(QFile::exists(first.lockPath())); // nothing deleted
}

// A lock holding a blank line counts as closed, so it is emptied and held again without a message;
// an empty one would stop the start with message 10.
TEST(LockFile, LeftOverFromAnOrderlyEndIsReplacedSilently) {
    Harness h;
    Harness::writeBytes(h.lockPath(), " \r\n");
    ASSERT_TRUE(h.start());
    EXPECT_TRUE(h.platform.shown.empty());
    EXPECT_EQ(QFileInfo(h.lockPath()).size(), 0);
    EXPECT_TRUE(h.window().run().holdsLock());
}

TEST(StartUp, FindsItsFilesWhateverTheirLetterCase) {
    Harness h;
    const QString cfg = h.platform.testFile(QStringLiteral("Proba.cfg"));
    const QString lock = h.platform.testFile(QStringLiteral("proba.0as"));
    Harness::writeBytes(cfg, *izpit::writeConfig(h.settings));
    Harness::writeBytes(lock, " \r\n"); // left by an orderly end
    // Plain start() would write a configuration under the harness's own spelling, which on a
    // case-sensitive file system would be a second file.
    ASSERT_TRUE(h.start(false));
    // Windows' names ignore the letter case: there the program's own spelling finds the file.
    EXPECT_TRUE(QFileInfo(h.window().state().files.Cfg_Path) == QFileInfo(cfg))
        << h.window().state().files.Cfg_Path.toStdString();
    EXPECT_TRUE(QFileInfo(h.window().state().files.Lock_Path) == QFileInfo(lock))
        << h.window().state().files.Lock_Path.toStdString();
    EXPECT_EQ(QFileInfo(lock).size(), 0); // taken over, not a second lock beside it
    // One configuration and one lock: a lock created under another spelling would make three.
    EXPECT_EQ(QDir(h.platform.testDir()).entryList(QDir::Files).size(), 2);

    // An empty one is a run in progress, whatever its name's letter case.
    Harness second;
    Harness::writeBytes(second.platform.testFile(QStringLiteral("pRoBa.0AS")), "");
    second.platform.expectMessage(10);
    EXPECT_FALSE(second.start());
}

TEST(LockFile, NotFixedDriveWarnsAndWritesNothing) {
    for (DriveType type : {DriveType::Removable, DriveType::Network, DriveType::CdRom,
                           DriveType::RamDisk, DriveType::Unknown}) {
        Harness h(type);
        // Results are switched on here so that the 0 checked after the start can only come from
        // the drive type.
        h.settings.values[cfg::ResultKind] = 1;
        Harness::writeBytes(h.lockPath(), " \r\n");
        h.platform.expectMessage(kDriveWarning);
        ASSERT_TRUE(h.start());
        EXPECT_EQ(
            h.platform.shown.front().text,
            QStringLiteral("Програмата работи коректно, само ако е инсталирана на твърд диск!"));
        EXPECT_EQ(h.platform.shown.front().buttons, MessageButtons::Ok);
        EXPECT_EQ(h.platform.shown.front().icon, MessageIcon::None);
        EXPECT_EQ(h.window().state().Drive_Type, type);
        EXPECT_EQ(h.window().state().settings.Cfg_Values[cfg::ResultKind], 0); // no result file
        EXPECT_FALSE(h.window().run().holdsLock());
        EXPECT_EQ(Harness::readBytes(h.lockPath()), QByteArray(" \r\n")); // left in place

        // An empty lock stops the start on any drive.
        Harness busy(type);
        Harness::writeBytes(busy.lockPath(), QByteArray());
        // Two messages are due: the drive warning lets the start go on, and the empty lock then
        // ends it.
        busy.platform.expectMessage(kDriveWarning);
        busy.platform.expectMessage(10);
        EXPECT_FALSE(busy.start());
        EXPECT_TRUE(QFile::exists(busy.lockPath()));
    }
}

// Without a lock the start may go on only if no results are to be written. With 1 the message
// carries the stop icon, start() returns false and the program ends once; with 0 it is a plain
// notice and the run begins. That is why endCount can be compared with resultKind itself.
TEST(LockFile, ThatCannotBeCreatedStopsOnlyWhenResultsAreDue) {
    for (const int resultKind : {1, 0}) {
        Harness h;
        h.settings.values[cfg::ResultKind] = static_cast<std::int16_t>(resultKind);
        QDir().mkpath(h.lockPath()); // a folder where the lock file should go
        h.platform.expectMessage(kLockUnavailable);
        EXPECT_EQ(h.start(), resultKind == 0);
        EXPECT_TRUE(h.platform.shown.back().text.contains(QDir::toNativeSeparators(h.lockPath())));
        EXPECT_EQ(h.platform.shown.back().icon, resultKind ? MessageIcon::Stop : MessageIcon::None);
        EXPECT_EQ(h.platform.endCount, resultKind);
    }
}

// The answer is queued before the menu is triggered, because the question is asked and answered
// inside that call. After No the lock is still held; after Yes the file is gone altogether, not
// just closed.
TEST(Exit, NoKeepsTheRunYesRemovesTheLock) {
    Harness h;
    ASSERT_TRUE(h.start());
    h.platform.expectMessage(2, MessageAnswer::No);
    h.window().controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.platform.endCount, 0);
    EXPECT_TRUE(h.window().run().holdsLock());
    EXPECT_TRUE(QFile::exists(h.lockPath()));

    h.platform.expectMessage(2, MessageAnswer::Yes);
    h.window().controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_FALSE(QFile::exists(h.lockPath()));
    EXPECT_EQ(h.platform.shown.back().text, QStringLiteral("Желаете ли изход от теста?"));
}

// End_Test asks nothing and does not delete the lock but leaves the blank line in it, which the
// next window on the same folder accepts as an orderly end.
TEST(Exit, OtherEndsLeaveTheClosedLockForTheNextStart) {
    Harness h;
    ASSERT_TRUE(h.start());
    h.window().run().End_Test();
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_EQ(Harness::readBytes(h.lockPath()), QByteArray(" \r\n"));

    h.platform.endCount = 0;
    Test_Nach next(h.platform, h.content.store); // the next start runs normally
    EXPECT_TRUE(next.Form_Load());
}

// Asking to exit stores the text of the panel under the question on screen even when the answer is
// No. Once the panel is locked, its text is no longer copied, so the earlier argument stays.
TEST(Exit, KeepsTheArgumentOfTheQuestionOnScreen) {
    Harness h;
    h.settings.values[cfg::StartQuestion] = 3; // question 3 asks for an argument
    h.settings.values[cfg::HighlightAnswers] = 1;
    ASSERT_TRUE(h.start());
    h.platform.expectMessage(27);
    enterDetails(h.window(), QStringLiteral("Ана"), QStringLiteral(" 1"), QStringLiteral("9а"));
    QPlainTextEdit* panel = h.window().controls().Text_otg[7];
    panel->setPlainText(QStringLiteral("Празното множество е подмножество на всяко."));
    h.platform.expectMessage(2, MessageAnswer::No);
    h.window().controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.content.store.justification(3),
              QStringLiteral("Празното множество е подмножество на всяко."));

    // A locked panel is not the student's argument.
    click(h.window(), QStringLiteral("Otgowor_M(1)"));
    click(h.window(), QStringLiteral("cmdTest(2)"));
    ASSERT_TRUE(panel->isReadOnly());
    // Read-only stops the user's typing but not setPlainText, so the panel now differs from the
    // stored argument and a wrong copy would show up below.
    panel->setPlainText(QStringLiteral("обяснение"));
    h.platform.expectMessage(2, MessageAnswer::No);
    h.window().controls().mnuKrajtest->trigger();
    EXPECT_EQ(h.content.store.justification(3),
              QStringLiteral("Празното множество е подмножество на всяко."));
}

TEST(Exit, AWindowCloseRequestAsksLikeTheExitMenu) {
    Harness h;
    ASSERT_TRUE(h.start());
    h.platform.expectMessage(2, MessageAnswer::No);
    // QWidget::close() returns false when the window ignores the close event, which is how the
    // answer No keeps it open.
    EXPECT_FALSE(h.window().close()); // refused: the run goes on
    EXPECT_EQ(h.platform.endCount, 0);
    h.platform.expectMessage(2, MessageAnswer::Yes);
    h.window().close();
    EXPECT_EQ(h.platform.endCount, 1);
    EXPECT_FALSE(QFile::exists(h.lockPath()));
}
