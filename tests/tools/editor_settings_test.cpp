// The settings page of izpit-editor: the settings' table and presets, clamping, CODE.CFG written
// and read back through the program's own reader, and the page driven by its controls' names.
#include "config/settings_model.h"
#include "labfile/lab_file.h"
#include "settings_page.h"
#include "support/config_read.h"
#include "support/eventually.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

using namespace izpit;
using izpit::testing::eventually;
using izpit::testing::gradesOf;
using izpit::testing::readBack;
using izpit::testing::sameGrades;
using izpit::testing::value;
using namespace izpit::editor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Finds a control by object name and class. A missing name and a wrong class both throw, which
// fails the test with the name in the message, so callers can use the result without a null check.
// The widget still belongs to its page.
template <typename T> T* find(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) throw std::runtime_error("no control " + name.toStdString() + " of the kind asked for");
    return c;
}

} // namespace

// Runs one table through two paths, normalized() and a page filled and read back, so the file's
// meaning and what the controls show cannot drift apart.
TEST(EditorSettingsModel, ValuesOutsideTheRangesBecomeWhatTheProgramMakesOfThem) {
    struct Case {
        const char* name;
        int stored;
        int shown;
    };
    // The stored values are ones a file can hold but a control does not offer. For the minutes,
    // 546 times 60 is 32760, which fits into a signed 16-bit number, while 547 times 60 is 32820
    // and does not.
    const Case cases[] = {
        {"shuffle_questions", -3, 1},    // not 0 is on
        {"allow_back", -1, 0},           // at least 1 is on
        {"single_choice_buttons", 2, 0}, // only 1 is on
        {"mandatory_count", 0, 5},       // raised to 5
        {"mandatory_count", 300, 70},    {"start_question", -2, 0},
        {"minutes_per_test", 9999, 546}, // the most minutes 16-bit seconds hold
        {"hint_penalty", 150, 100},      {"result_number", -5, 0},
        {"result_kind", 2, 1},      // .CSV like 1
        {"result_kind", 7, 3},      // .TXT like 3
        {"result_kind", -4, 0},     // no file
        {"numbering_style", 12, 3}, // numbered like 3
        {"repeat_interval", 9, 0},  // no check
        {"require_arguments", 5, 2},
    };
    for (const Case& c : cases) {
        ConfigSettings s;
        // The index is used without a check, so each name in the table must be one the settings
        // know.
        s.values[std::size_t(*settingIndex(QString::fromLatin1(c.name)))] = std::int16_t(c.stored);
        s.values[50] = 7; // an index no setting uses keeps its value
        const ConfigSettings n = normalized(s);
        EXPECT_EQ(value(n, c.name), c.shown) << c.name << " " << c.stored;
        EXPECT_EQ(n.values[50], 7);

        // A page has no control for index 50, so it must carry that value along from setSettings
        // to settings().
        SettingsPage page;
        page.setSettings(s);
        EXPECT_EQ(value(page.settings(), c.name), c.shown) << c.name << " " << c.stored;
        EXPECT_EQ(page.settings().values[50], 7);
    }
}

// Goes over the settings table, not a list of its own, so a setting added later is checked without
// a change here. Only the controls that are not settings are listed by name.
TEST(EditorSettingsPage, EveryControlIsNamedLabelledExplainedAndReachableByTab) {
    SettingsPage page;
    // Enough questions for the random preset: with too few its button is disabled, and a disabled
    // button is skipped by Tab.
    page.setQuestionCount(21);
    std::set<QString> names;
    for (const SettingField* f : allSettingFields()) {
        QWidget* c = find<QWidget>(page, f->nameText());
        // A field that is neither on/off nor a number has to be a list of choices.
        const bool rightKind = f->kind == SettingKind::OnOff    ? bool(qobject_cast<QCheckBox*>(c))
                               : f->kind == SettingKind::Number ? bool(qobject_cast<QSpinBox*>(c))
                                                                : bool(qobject_cast<QComboBox*>(c));
        EXPECT_TRUE(rightKind) << f->nameText().toStdString();
        EXPECT_EQ(c->accessibleName(), f->labelText());
        EXPECT_EQ(c->toolTip(), f->descriptionText());
        if (auto* combo = qobject_cast<QComboBox*>(c)) {
            // With free typing a value outside the table could get in; a fixed list allows only
            // the choices it has.
            EXPECT_FALSE(combo->isEditable()) << f->nameText().toStdString();
            EXPECT_EQ(combo->count(), int(f->choices.size()));
        }
        names.insert(f->nameText());
    }
    for (const char* other : {"preset_training", "preset_exam", "preset_random", "open_settings",
                              "grade_limit_1", "grade_name_1", "grade_remove_1", "add_grade",
                              "standard_grades", "folder", "choose_folder", "write_settings",
                              "lab_receiver", "lab_port", "lab_name", "lab_new_key", "lab_write"})
        names.insert(QString::fromLatin1(other));

    page.resize(1000, 700);
    page.show();
    page.activateWindow();
    // Keyboard focus exists only in an active window, so without this wait focusWidget() could be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    find<QPushButton>(page, u"preset_training"_s)->setFocus();
    std::set<QString> reached;
    // Tab goes round in a circle, so the limit of 200 ends the loop if a control is never reached.
    // Only expected names are put into reached, so equal sizes mean that all were found.
    for (int k = 0; k < 200 && reached.size() < names.size(); ++k) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // A spin box's focus sits in its line edit.
        for (QWidget* w = focused; w && w != &page; w = w->parentWidget())
            if (names.count(w->objectName())) reached.insert(w->objectName());
        // Sent to the widget that really has the focus, as a user's key would be, so the page's
        // own tab order decides what comes next.
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    for (const QString& n : names)
        EXPECT_TRUE(reached.count(n)) << "not reached by Tab: " << n.toStdString();
}

// Each case changes one control by keys alone, writes the file and compares every value in it,
// which also catches a control wired to a neighbouring setting.
TEST(EditorSettingsPage, KeysOnTheControlsChangeTheWrittenFile) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> keys;
        int expected;
    };
    // Select all first, so that the digits replace the number shown and are not added to it.
    const auto typed = [](const char* text) {
        return [text](QWidget* c) {
            QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(c, QString::fromLatin1(text));
        };
    };
    const auto pressed = [](Qt::Key key, int times) {
        return [key, times](QWidget* c) {
            for (int k = 0; k < times; ++k)
                QTest::keyClick(c, key);
        };
    };
    // The expected numbers build on the defaults: mandatory_count starts at 5, so three presses of
    // Up give 8. Two presses of Space bring allow_copy back to 0, so its file equals the defaults,
    // yet the page must still have reported a change.
    const Case cases[] = {
        {"minutes_per_test", typed("45"), 45},
        {"hint_penalty", typed("150"), 15}, // the third digit would pass 100
        {"mandatory_count", pressed(Qt::Key_Up, 3), 8},
        {"start_question", typed("3"), 3},
        {"shuffle_questions", pressed(Qt::Key_Space, 1), 1},
        {"allow_copy", pressed(Qt::Key_Space, 2), 0},
        {"result_kind", pressed(Qt::Key_Down, 2), 3},
        {"numbering_style", pressed(Qt::Key_End, 1), 10},
        {"repeat_interval", pressed(Qt::Key_Down, 3), 3},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        SettingsPage page;
        // The code names the file: ABC is written as ABC.CFG.
        page.setTestCode(u"ABC"_s);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        // Starts listening after the page is set up, so only the keys can account for a signal.
        QSignalSpy changed(&page, &SettingsPage::changed);
        QWidget* control = find<QWidget>(page, QString::fromLatin1(c.name));
        control->setFocus();
        c.keys(control);
        EXPECT_FALSE(changed.isEmpty()) << c.name;

        QString message;
        ASSERT_TRUE(page.writeTo(dir.path(), &message)) << message.toStdString();
        EXPECT_EQ(find<QLabel>(page, u"status"_s)->text(), message);
        const ConfigData d = readBack(dir.filePath(u"ABC.CFG"_s), u"ABC"_s);
        // Defaults with a single value replaced. The comparison covers the whole array, so a side
        // effect on another setting fails too.
        ConfigSettings expected = defaultSettings();
        expected.values[std::size_t(*settingIndex(QString::fromLatin1(c.name)))] =
            std::int16_t(c.expected);
        EXPECT_TRUE(d.values == expected.values) << c.name;
    }
}

// Follows one set of grades through the page, the file and a second page, with presets applied
// before and after, to show which actions touch the scale and which leave it alone.
TEST(EditorSettingsPage, PresetsGradesAndTheWriteButtonRoundTripThroughTheFile) {
    QTemporaryDir dir;
    SettingsPage page;
    QString asked;
    // Functions in place of the system dialogs, which would stop the test waiting for a person.
    // The first notes that it was called and answers with the folder.
    page.setDialogs({[&](QWidget*, const QString&, const QString&) {
                         asked = u"folder"_s;
                         return dir.path();
                     },
                     [](QWidget*, const QString&, const QString&) { return QString(); }});
    page.setTestCode(u"МНОЖ"_s);
    page.show();
    QSignalSpy changed(&page, &SettingsPage::changed);

    QTest::mouseClick(find<QPushButton>(page, u"preset_exam"_s), Qt::LeftButton);
    // A preset sets many values but is one change, so listeners hear of it once and not for each
    // control.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(page.settings().values == examPreset().values);

    // A fifth grade, typed, lower than the rest; the second one removed.
    QTest::mouseClick(find<QPushButton>(page, u"add_grade"_s), Qt::LeftButton);
    // The exam preset has four grades, so the added one appears in row 5.
    QSpinBox* limit = find<QSpinBox>(page, u"grade_limit_5"_s);
    QLineEdit* name = find<QLineEdit>(page, u"grade_name_5"_s);
    ASSERT_TRUE(limit->isVisible());
    QTest::keyClick(limit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(limit, u"30"_s);
    QTest::keyClicks(name, u"Proba"_s);
    // The rows after the removed one move up, so what was typed in row 5 is now in row 4. The
    // fifth row is hidden but still exists, which is why limit can be asked again.
    QTest::mouseClick(find<QPushButton>(page, u"grade_remove_2"_s), Qt::LeftButton);
    EXPECT_FALSE(limit->isVisible());

    // No folder has been set, so the button has to ask for one before it can write.
    QTest::mouseClick(find<QPushButton>(page, u"write_settings"_s), Qt::LeftButton);
    EXPECT_EQ(asked, u"folder"_s);
    const QString path = QDir(dir.path()).filePath(u"МНОЖ.CFG"_s);
    EXPECT_TRUE(find<QLabel>(page, u"status"_s)->text().contains(QDir::toNativeSeparators(path)));
    // Read with the code in small letters although it was set in capitals: the case of the code
    // makes no difference to the reader.
    const ConfigData d = readBack(path, u"множ"_s);
    EXPECT_EQ(d.cfgError, 0);
    EXPECT_TRUE(d.values == examPreset().values);
    // In rising order of the limit. The grade typed last has the lowest limit, 30, and so comes
    // first.
    const std::vector<GradeEntry> expected = {{30, u"Proba"_s},
                                              {50, u"Среден (3.00)"_s},
                                              {75, u"Много добър (5.00)"_s},
                                              {88, u"Отличен (6.00)"_s}};
    EXPECT_TRUE(sameGrades(gradesOf(d), expected));
    // The page shows the order the file has.
    EXPECT_EQ(find<QLineEdit>(page, u"grade_name_1"_s)->text(), u"Proba"_s);

    // The training preset changes the behaviour and keeps the scale.
    QTest::mouseClick(find<QPushButton>(page, u"preset_training"_s), Qt::LeftButton);
    EXPECT_TRUE(page.settings().values == trainingPreset().values);
    EXPECT_TRUE(sameGrades(page.settings().grades, expected));

    // Another page opens the file and shows what was written.
    SettingsPage reader;
    QString message;
    ASSERT_TRUE(reader.openFile(path, &message)) << message.toStdString();
    // Nobody told this page the code; it comes from opening the file.
    EXPECT_EQ(reader.testCode(), u"МНОЖ"_s);
    EXPECT_TRUE(reader.settings().values == examPreset().values);
    EXPECT_TRUE(sameGrades(reader.settings().grades, expected));
    // Looks at the controls themselves as well, since settings() could be right while the page
    // shows something else.
    EXPECT_TRUE(find<QCheckBox>(reader, u"shuffle_options"_s)->isChecked());
    EXPECT_EQ(find<QSpinBox>(reader, u"minutes_per_test"_s)->value(),
              value(examPreset(), "minutes_per_test"));
}

// Answers the dialog by keyboard, as a teacher would, and checks the written file. A cancelled
// dialog must leave the settings as they were.
TEST(EditorSettingsPage,
     TheRandomPresetAsksForNAndEachStudentGetsNShuffledQuestionsWithoutGoingBack) {
    struct Case {
        int questions; // M
        const char* typed;
        int ups; // presses of the up arrow after the typing
        Qt::Key close;
        int expected; // N; 0: the settings stay as they were
    };
    // In the case with 6 questions nothing is typed and Up is pressed three times. The dialog's
    // number stops at 6, the size of the test, however far the arrows would go.
    const Case cases[] = {
        {21, "12", 0, Qt::Key_Return, 12},
        {21, "5", 0, Qt::Key_Enter, 5},
        {6, "", 3, Qt::Key_Return, 6}, // never more than the test has
        {21, "12", 0, Qt::Key_Escape, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        SettingsPage page;
        page.setTestCode(u"ABC"_s);
        page.setQuestionCount(c.questions);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        QSignalSpy changed(&page, &SettingsPage::changed);
        auto* button = find<QPushButton>(page, u"preset_random"_s);
        EXPECT_EQ(button->text(), u"&Случайни N от %1 въпроса…"_s.arg(c.questions));
        // The click returns while the dialog is still open, so the test can go on and send it keys
        // from the same thread.
        QTest::mouseClick(button, Qt::LeftButton);

        // A QPointer becomes null when the dialog is destroyed, which the wait after the closing
        // key relies on. A plain pointer would be left dangling.
        QPointer<QDialog> dialog = page.findChild<QDialog*>(u"random_dialog"_s);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(eventually([&] { return dialog->isActiveWindow(); }));
        auto* count = find<QSpinBox>(*dialog, u"random_count"_s);
        // A screen reader announces this name; without one the number would be read with no hint
        // of what it counts.
        EXPECT_FALSE(
            QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name).isEmpty());
        // The number has to have the focus from the start, so that the teacher can type at once.
        // The keys that follow go to the widget in focus.
        ASSERT_TRUE(eventually([&] { return count->hasFocus(); }));
        QWidget* keys = QApplication::focusWidget();
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(keys, QString::fromLatin1(c.typed));
        for (int k = 0; k < c.ups; ++k)
            QTest::keyClick(keys, Qt::Key_Up);
        QTest::keyClick(keys, c.close);
        ASSERT_TRUE(eventually([&] { return !dialog; }));

        ConfigSettings expected = defaultSettings();
        if (c.expected > 0) {
            EXPECT_EQ(changed.count(), 1);
            // The random preset is the exam preset with four values set: shuffled questions, no
            // going back, automatic end and N as the mandatory count.
            expected = examPreset();
            expected.values[cfg::ShuffleQuestions] = 1;
            expected.values[cfg::AllowBack] = 0;
            expected.values[cfg::AutoEnd] = 1;
            expected.values[cfg::MandatoryCount] = std::int16_t(c.expected);
        } else {
            EXPECT_TRUE(changed.isEmpty());
        }
        QString message;
        ASSERT_TRUE(page.writeTo(dir.path(), &message)) << message.toStdString();
        const ConfigData d = readBack(dir.filePath(u"ABC.CFG"_s), u"ABC"_s);
        EXPECT_EQ(d.cfgError, 0);
        // Compared one by one, so that a failure names the index of the setting that differs.
        for (std::size_t k = 0; k < d.values.size(); ++k)
            EXPECT_EQ(d.values[k], expected.values[k])
                << c.questions << " " << c.typed << " #" << k;
    }

    // A test too short to draw from.
    SettingsPage page;
    // A mandatory count is at least 5, so a test of four questions leaves nothing to choose.
    page.setQuestionCount(4);
    EXPECT_FALSE(find<QPushButton>(page, u"preset_random"_s)->isEnabled());
}

namespace {

// Empty when the folder has no lab file and also when the file could not be read as one, so tests
// check the result before using it.
std::optional<lab::LabFile> labIn(const QString& folder) {
    const QString path = lab::findLabFile(folder);
    return path.isEmpty() ? std::nullopt : lab::readLabFile(path).lab;
}

} // namespace

// Two folders play two machines. The page that writes the first keeps its key in memory and gives
// it to the second, while a page opened later takes the key from the file in its folder.
TEST(EditorSettingsPage, TheLabGroupWritesOneKeyForTheWholeLab) {
    QTemporaryDir dir;
    const QString first = dir.filePath(u"PC1/TEST"_s), second = dir.filePath(u"PC2/TEST"_s);
    QDir().mkpath(first);
    QDir().mkpath(second);
    SettingsPage page;
    page.setDialogs({[&](QWidget*, const QString&, const QString&) { return first; },
                     [](QWidget*, const QString&, const QString&) { return QString(); }});
    page.show();
    auto* receiver = find<QLineEdit>(page, u"lab_receiver"_s);
    auto* port = find<QSpinBox>(page, u"lab_port"_s);
    auto* status = find<QLabel>(page, u"status"_s);
    // Takes UTF-16 text because the names are written as u"" literals.
    const auto click = [&](const char16_t* name) {
        QTest::mouseClick(find<QPushButton>(page, QString::fromUtf16(name)), Qt::LeftButton);
    };
    EXPECT_EQ(port->value(), lab::kDefaultPort);

    // The first machine: no folder yet, so the write asks for one; the key is new.
    QTest::keyClicks(receiver, u"192.168.1.10"_s);
    // The field already shows the default port, so it is selected first and 5000 replaces it.
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, u"5000"_s);
    find<QLineEdit>(page, u"lab_name"_s)->insert(u"Кабинет 12"_s); // keyClicks types ASCII only
    click(u"lab_write");
    const std::optional<lab::LabFile> one = labIn(first);
    ASSERT_TRUE(one) << status->text().toStdString();
    EXPECT_EQ(one->receiver, u"192.168.1.10"_s);
    EXPECT_EQ(one->port, 5000);
    EXPECT_EQ(one->name, u"Кабинет 12"_s);
    EXPECT_TRUE(status->text().contains(u"Ключът е нов"_s)) << status->text().toStdString();
    // The page shows a short fingerprint for comparing machines, not the key itself.
    EXPECT_EQ(find<QLabel>(page, u"lab_key"_s)->text(), lab::keyFingerprint(one->key));

    // The second machine gets the same key.
    page.setFolder(second);
    // The second folder has no lab file, so the page keeps the receiver, port, name and key it had
    // and writes them there.
    click(u"lab_write");
    const std::optional<lab::LabFile> two = labIn(second);
    ASSERT_TRUE(two) << status->text().toStdString();
    EXPECT_EQ(two->key, one->key);

    // A page opened on a machine's folder shows its lab; "Нов ключ" replaces the key there only.
    SettingsPage again;
    again.show();
    again.setFolder(first);
    EXPECT_EQ(find<QLineEdit>(again, u"lab_receiver"_s)->text(), u"192.168.1.10"_s);
    EXPECT_EQ(find<QSpinBox>(again, u"lab_port"_s)->value(), 5000);
    // The new key exists only in the page until the write. Opening a page and pressing this button
    // alone therefore cannot cut a machine off from its lab.
    QTest::mouseClick(find<QPushButton>(again, u"lab_new_key"_s), Qt::LeftButton);
    EXPECT_TRUE(labIn(first)->key == one->key) << "nothing is written before the write";
    QTest::mouseClick(find<QPushButton>(again, u"lab_write"_s), Qt::LeftButton);
    EXPECT_NE(labIn(first)->key, one->key);
    // Only the folder of this page is written, so the other machine still has the old key.
    EXPECT_EQ(labIn(second)->key, one->key);

    // A wrong address or a broken file is told and nothing is written.
    const QByteArray before = lab::writeLabFile(*labIn(second));
    receiver->clear();
    // The space makes this neither a host name nor an IP address. The page still points at the
    // second folder, so a write let through would show there.
    QTest::keyClicks(receiver, u"teacher pc"_s);
    click(u"lab_write");
    EXPECT_TRUE(status->text().contains(u"не е име или IP адрес"_s))
        << status->text().toStdString();
    EXPECT_EQ(lab::writeLabFile(*labIn(second)), before);
    QFile broken(QDir(first).filePath(u"LAB.TOML"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("receiver = 5\n");
    broken.close();
    // Choosing the folder is enough to read its file and report the error; no button is pressed.
    page.setFolder(first);
    EXPECT_TRUE(status->text().contains(QDir(first).filePath(u"LAB.TOML:1:12:"_s)))
        << status->text().toStdString();
}

TEST(EditorSettingsPage, FitsAThousandBySevenHundredWithNothingCut) {
    SettingsPage page;
    page.setTestCode(u"МНОЖ"_s);
    page.setQuestionCount(40);
    page.setSettings(trainingPreset());
    page.resize(1000, 700);
    page.show();
    // Sizes are settled only once the window is laid out and shown, so nothing is measured before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_LE(page.minimumSizeHint().width(), 1000);
    EXPECT_LE(page.minimumSizeHint().height(), 700);
    // A scroll bar with a maximum of 0 has nowhere to go: the content is no wider than the area
    // that shows it. Scrolling down is allowed.
    EXPECT_EQ(find<QScrollArea>(page, u"settingsScroll"_s)->horizontalScrollBar()->maximum(), 0);
    for (QWidget* w : page.findChildren<QWidget*>()) {
        // Only visible labels, buttons and lists are measured, as these hold text that a narrow
        // layout would cut.
        if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                 qobject_cast<QComboBox*>(w)))
            continue;
        // A label that wraps continues on the next line, so a smaller width does not cut its text.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    }
    // With this variable set to a file name, the page is also saved as a picture to look at. The
    // result of the test does not depend on it.
    if (const QString png = qEnvironmentVariable("IZPIT_SETTINGS_PNG"); !png.isEmpty())
        page.grab().save(png);
}
