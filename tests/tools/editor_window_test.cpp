// The editor driven as a teacher drives it: keys into named controls, shortcuts, clicks.

#include "config/setting_index.h"
#include "config/settings_model.h"
#include "content/loader.h"
#include "editor_window.h"
#include "picture_field.h"
#include "support/eventually.h"
#include "support/gui_driver.h"
#include "support/process_run.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

using namespace izpit;
using izpit::testing::eventually;
using namespace Qt::Literals::StringLiterals;

namespace {

// The macro has to be a string literal, because it is joined with "/" while compiling.
QString fixture(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/") + QString::fromLatin1(name);
}

// Copies the files directly in the folder and no subfolders. QFile::copy does not overwrite, so
// the target should be new or empty. Tests that save work on such a copy and leave the fixtures as
// they are.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + u'/' + name, to + u'/' + name);
}

// Where the list paints a row's text: after the decoration, as the style lays the row out.
int textLeft(QListWidget* list, int row) {
    // initStyleOption is protected in QStyledItemDelegate; deriving from it is what gives access
    // to it.
    struct Options : QStyledItemDelegate {
        QStyleOptionViewItem of(QListWidget* l, const QModelIndex& index) const {
            QStyleOptionViewItem o;
            // The option is filled as the view would do it: state and font from the viewport, then
            // the icon size and the row's rectangle, then the item's own data. The style needs all
            // of them to place the text beside the icon.
            o.initFrom(l->viewport());
            o.decorationSize = l->iconSize();
            o.rect = l->visualRect(index);
            initStyleOption(&o, index);
            return o;
        }
    };
    const QStyleOptionViewItem o = Options().of(list, list->model()->index(row, 0));
    return list->style()->subElementRect(QStyle::SE_ItemViewItemText, &o, list).left();
}

QList<int> selectedRows(QListWidget* list) {
    QList<int> rows;
    for (const QModelIndex& i : list->selectionModel()->selectedIndexes())
        rows.append(i.row());
    // The selection model promises no order, and the callers compare with rising lists and take
    // the first row as the one shown.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A window whose questions fail the test; its folder dialog answers with folder.
struct Editor {
    // Has to stay declared before the window: the window is built from its path and, as members
    // are destroyed in reverse order, is gone before the folder is removed.
    QTemporaryDir autosave;
    EditorWindow w{autosave.path()};
    QString folder;
    QList<QString> asked;

    // The window's dialogs are replaced before it is shown, so no real one can stop the test. The
    // functions capture this and read folder when called, which lets a test set it after the
    // Editor is made. The wait uses EXPECT because ASSERT returns from the function and cannot be
    // used in a constructor.
    Editor() {
        w.chooseFolder = [this](const QString&) { return folder; };
        // Cancel is the answer that lets the window go no further. A test that does expect a
        // question puts its own function in place of this one.
        w.ask = [this](const QString& text, QMessageBox::StandardButtons) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            asked.append(text);
            return QMessageBox::Cancel;
        };
        w.tell = [](const QString& text) { ADD_FAILURE() << text.toStdString(); };
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    template <class T> T* control(const QString& name) {
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    void shortcut(int key, Qt::KeyboardModifiers mods) {
        // Keys go to the focused control, as from a real keyboard, so a control that swallows a
        // shortcut is noticed. The window itself gets them only when nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w,
                        static_cast<Qt::Key>(key), mods);
    }
    // Keys typed into a control, after its old text is selected away.
    void typeInto(QWidget* c, const QString& text) {
        c->setFocus();
        QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
        izpit::testing::typeText(c, text);
    }
    void type(const QString& name, const QString& text) { typeInto(control<QWidget>(name), text); }
    // Options count from 1. Space toggles, so ticking the same option twice clears it again.
    void tick(int option) {
        QCheckBox* box = control<QCheckBox>(u"right(%1)"_s.arg(option));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Space);
    }
};

} // namespace

// Builds a test by keys alone but for the picture, then has the saved folder judged twice: by the
// content tool run as its own process, and by the loader, whose rows are compared with what was
// typed.
TEST(EditorWindow, ATeacherBuildsASixQuestionTestWithAPictureAndTwoRightAnswersAndSavesIt) {
    Editor e;
    QTemporaryDir out;
    // This folder does not exist yet. The path is handed out by the replaced folder dialog when
    // Ctrl+S saves the new test.
    e.folder = out.filePath(u"дроби"_s);
    e.type(u"theme"_s, u"Дроби"_s);
    e.type(u"code"_s, u"DROBI"_s);

    // The template's five questions, then one more by its shortcut.
    for (int k = 1; k <= 6; ++k) {
        // Question 1 is already on the form, 2 to 5 are reached by Ctrl+PageDown, and 6 is made by
        // its shortcut, which also has to show it.
        if (k == 6) {
            e.shortcut(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (k > 1) {
            e.shortcut(Qt::Key_PageDown, Qt::ControlModifier);
        }
        // The loop counts from 1 and currentQuestion() from 0.
        ASSERT_EQ(e.w.currentQuestion(), k - 1);
        e.type(u"text"_s, u"Колко е %1/2 + %1/2?"_s.arg(k));
        for (int p = 1; p <= 4; ++p)
            e.type(u"option(%1)"_s.arg(p), QString::number(k * p));
        // Questions 1 to 5 get option 2 alone and question 6 gets options 1 and 3. Place p of the
        // saved mask is option p, hence 0100000 and 1010000 below. The options are k * p, so
        // option 4 of question 6 is 24.
        e.tick(k == 6 ? 1 : 2);
        if (k == 6) e.tick(3);
    }
    EXPECT_EQ(e.control<QLabel>(u"tickNote"_s)->text(),
              u"2 верни отговора: ученикът винаги отбелязва с квадратчета."_s);
    PictureField* picture = e.control<PictureField>(u"picture"_s);
    // The chosen file is called pic.png; the note has to begin with q06.png, as the editor names a
    // picture after its question.
    picture->chooseFile = [] { return fixture("small/pic.png"); };
    QTest::mouseClick(e.control<QPushButton>(u"pictureChoose"_s), Qt::LeftButton);
    EXPECT_TRUE(e.control<QLabel>(u"pictureNote"_s)->text().startsWith(u"q06.png"_s));
    EXPECT_EQ(e.control<QListWidget>(u"faultList"_s)->item(0)->text(),
              u"Няма грешки: от теста може да се направи програма."_s);

    e.shortcut(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(e.w.document().isModified());
    // Runs the separate program, so the folder is proved usable outside the editor's own process.
    const auto check =
        izpit::testing::runProcess(QStringLiteral(IZPIT_CONTENT_EXE), {u"check"_s, e.folder});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    const LoadedContent c = loadTestSource(e.folder, PictureCheck::Decode);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.store.row(ListName::List_awtori, 0, CodeRow), u"DROBI"_s);
    EXPECT_EQ(c.store.row(ListName::List_awtori, 0, QuestionsRow), u"6"_s);
    const QuestionView q6 = c.store.question(6);
    EXPECT_EQ(q6.text, u"Колко е 6/2 + 6/2?"_s);
    EXPECT_EQ(q6.options[4], u"24"_s);
    EXPECT_EQ(q6.mask, u"1010000"_s);
    EXPECT_TRUE(c.store.hasPicture(PictureStore::Test_GraW, 6));
    EXPECT_EQ(c.store.question(3).mask, u"0100000"_s);
}

// Opens a copy of a real test, adds a question, undoes that and saves; the content loaded before
// and after must then be equal row by row.
TEST(EditorWindow, TheShippedTestOpensWithAllItsQuestionsAndPicturesAndSavesUnchanged) {
    QTemporaryDir out;
    const QString folder = out.filePath(u"mnozh"_s);
    copyFolder(QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva"), folder);
    // Read straight from the files before the editor touches them, so it serves as an independent
    // measure for both the list and the saved result.
    const LoadedContent before = loadTestSource(folder, PictureCheck::Decode);
    ASSERT_TRUE(before.ok());

    Editor e;
    ASSERT_TRUE(e.w.openFolder(folder));
    auto* list = e.control<QListWidget>(u"questionList"_s);
    ASSERT_EQ(list->count(), 21);
    int withPicture = 0;
    for (int i = 0; i < list->count(); ++i) {
        // Rows with and without a picture mark have to begin their text at the same place, or the
        // numbers would not line up in a column.
        EXPECT_EQ(textLeft(list, i), textLeft(list, 0)) << "the number of question " << i + 1;
        const bool has = before.store.hasPicture(PictureStore::Test_GraW, i + 1);
        // The bool adds 0 or 1, which gives the number of questions with a picture.
        withPicture += has;
        EXPECT_EQ(
            list->item(i)->data(Qt::AccessibleTextRole).toString().contains(u"има картинка"_s), has)
            << i + 1;
        EXPECT_TRUE(list->item(i)->text().startsWith(QString::number(i + 1) + u". "_s));
    }
    EXPECT_EQ(withPicture, 8);
    EXPECT_TRUE(e.control<QPushButton>(u"preset_random"_s)->text().contains(u"от 21 въпроса"_s));
    // The settings page has to follow the number of questions: 21 becomes 22 here. The undo that
    // follows is needed for the comparison after saving, which expects the content as it was
    // opened.
    e.shortcut(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(e.control<QPushButton>(u"preset_random"_s)->text().contains(u"от 22 въпроса"_s));
    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    e.w.selectQuestion(0);
    EXPECT_FALSE(e.control<QLabel>(u"pictureNote"_s)->text().isEmpty());

    ASSERT_TRUE(e.w.save());
    const LoadedContent after = loadTestSource(folder, PictureCheck::Decode);
    ASSERT_TRUE(after.ok());
    // Slots beyond the last question are compared too, so a stray row written there would be
    // found.
    for (ListName l :
         {ListName::List_awtori, ListName::Text_wyp, ListName::Distrak, ListName::Text_Opis,
          ListName::Otgowori, ListName::GraW_Flags, ListName::GraO_Flags})
        for (int i = 0; i <= kQuestionSlots; ++i)
            EXPECT_EQ(after.store.rows(l, i), before.store.rows(l, i));
    // The file keeps its comments.
    QFile toml(folder + u"/test.toml"_s);
    ASSERT_TRUE(toml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(toml.readAll().startsWith("# Тест „Множества“"));
}

// Three edits are undone in reverse order, each checked in the document; the tick and the text are
// checked in the form as well. One redo then brings the first edit back.
TEST(EditorWindow, UndoByItsShortcutWalksBackTypingATickAndANewQuestion) {
    Editor e;
    e.type(u"text"_s, u"Първи"_s);
    e.tick(2);
    e.shortcut(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    // A function and not a stored reference: the source is fetched anew at each use, so the checks
    // do not depend on undo keeping the same object.
    const auto& s = [&]() -> const TestSource& { return e.w.document().source(); };
    ASSERT_EQ(s().questions.size(), 6);
    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s().questions.size(), 5);
    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(s().questions[0].isRight(2));
    EXPECT_FALSE(e.control<QCheckBox>(u"right(2)"_s)->isChecked());
    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(s().questions[0].text, QString()); // the typing was one step
    // Undoing may leave another question selected, so question 1 is put on the form before its
    // field is read.
    e.w.selectQuestion(0);
    EXPECT_EQ(e.control<QPlainTextEdit>(u"text"_s)->toPlainText(), QString());
    e.shortcut(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e.control<QPlainTextEdit>(u"text"_s)->toPlainText(), u"Първи"_s);
}

// Follows one fault, row 2 of both lists and question 3 to the teacher, from the click to the
// field that mends it and back to the lists.
TEST(EditorWindow, AFaultLeadsToItsFieldAndTheListMarksItsQuestion) {
    Editor e;
    auto* faults = e.control<QListWidget>(u"faultList"_s);
    ASSERT_EQ(faults->count(), 5); // the template's questions lack right answers
    EXPECT_TRUE(faults->item(2)->text().startsWith(u"Въпрос 3, верни отговори: "_s));
    auto* list = e.control<QListWidget>(u"questionList"_s);
    EXPECT_TRUE(list->item(2)->text().startsWith(u"3. ⚠ "_s)) << "the number first, in its column";
    EXPECT_TRUE(
        list->item(2)->data(Qt::AccessibleTextRole).toString().contains(u"няма верен отговор"_s));
    // The rectangle of an item is in the viewport's coordinates, so the click has to go to the
    // viewport and not to the list.
    QTest::mouseClick(faults->viewport(), Qt::LeftButton, {},
                      faults->visualItemRect(faults->item(2)).center());
    EXPECT_EQ(e.w.currentQuestion(), 2);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"right(1)"_s);
    // Works on question 3 because the click on the fault has made it current. One right answer
    // clears its fault: five become four.
    e.tick(1);
    EXPECT_EQ(faults->count(), 4);
    EXPECT_FALSE(list->item(2)->data(Qt::AccessibleTextRole).toString().contains(u"няма верен"_s));
}

// Each case makes an edit, moves the teacher to another page and question, and undoes; then moves
// away again and redoes. Both times the window has to come back to the page and the questions
// concerned.
TEST(EditorWindow, UndoAndRedoShowWhatTheyChangedThoughTheTeacherLooksElsewhere) {
    struct Case {
        const char* step;
        std::function<void(Editor&)> edit;
        std::function<void()> undo, redo; // by keys, or by the menu
        int page;                         // 0 the test's, 1 the question's
        QList<int> undone, redone;        // the questions selected, the first one shown
    };
    // The table is built before there is an editor, so its functions hold a reference to this
    // pointer, and the loop sets it to the editor of the current case.
    Editor* at = nullptr;
    const auto keys = [&](int key) {
        return [&at, key] { at->shortcut(key, Qt::ControlModifier); };
    };
    const auto menu = [&](const char* name) {
        return [&at, name] {
            QAction* a = at->control<QAction>(QString::fromLatin1(name));
            // trigger() on a disabled action does nothing, and the failure would then appear later
            // as a wrong selection. ASSERT leaves only this inner function.
            ASSERT_TRUE(a->isEnabled()) << name;
            a->trigger();
        };
    };
    const Case cases[] = {
        {"typing into question 3",
         [](Editor& e) {
             e.w.selectQuestion(2);
             e.type(u"text"_s, u"Трети"_s);
         },
         keys(Qt::Key_Z),
         keys(Qt::Key_Y),
         1,
         {2},
         {2}},
        {"the theme",
         [](Editor& e) { e.type(u"theme"_s, u"Дроби"_s); },
         keys(Qt::Key_Z),
         keys(Qt::Key_Y),
         0,
         {},
         {}},
        {"deleting questions 2 and 3",
         [](Editor& e) {
             // Down goes from question 1 to 2, and Shift+Down adds 3 to the selection. Undo has to
             // select both again, rows 1 and 2; redo leaves row 1, the question that moved into
             // their place.
             auto* list = e.control<QListWidget>(u"questionList"_s);
             list->setFocus();
             QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
             e.shortcut(Qt::Key_Delete, Qt::ControlModifier);
         },
         menu("actUndo"),
         menu("actRedo"),
         1,
         {1, 2},
         {1}},
        {"moving question 1 down",
         [](Editor& e) {
             e.w.selectQuestion(0);
             // The text tells the moved question from the empty ones. A single undo takes back the
             // move only, so the typed text has to follow the question from row 1 back to row 0.
             e.type(u"text"_s, u"Първи"_s);
             e.shortcut(Qt::Key_Down, Qt::AltModifier);
         },
         keys(Qt::Key_Z),
         keys(Qt::Key_Y),
         1,
         {0},
         {1}},
    };
    for (const Case& c : cases) {
        Editor e;
        at = &e;
        auto* pages = e.control<QTabWidget>(u"pages"_s);
        auto* list = e.control<QListWidget>(u"questionList"_s);
        const auto* text = e.control<QPlainTextEdit>(u"text"_s);
        c.edit(e);
        for (const auto& [take, rows] :
             {std::pair{c.undo, c.undone}, std::pair{c.redo, c.redone}}) {
            // The teacher goes to the last question of the other page.
            e.w.selectQuestion(4);
            // There are two pages, so 1 - page is the one where the edit cannot be seen.
            pages->setCurrentIndex(1 - c.page);
            take();
            EXPECT_EQ(pages->currentIndex(), c.page) << c.step;
            // Empty rows stand for a change that concerns no question: the page changes, but the
            // selected question must not.
            if (rows.isEmpty()) {
                EXPECT_EQ(e.w.currentQuestion(), 4) << c.step << ": the list stays";
                continue;
            }
            EXPECT_EQ(selectedRows(list), rows) << c.step;
            EXPECT_EQ(list->currentRow(), rows.first()) << c.step;
            EXPECT_EQ(e.w.currentQuestion(), rows.first()) << c.step;
            // The form is compared with the document, as a right selection could still have an old
            // text beside it.
            EXPECT_EQ(text->toPlainText(), e.w.document().source().questions[rows.first()].text)
                << c.step;
            EXPECT_EQ(e.control<QLabel>(u"questionHeading"_s)->text(),
                      u"Въпрос %1"_s.arg(rows.first() + 1))
                << c.step;
        }
    }
}

// The list's height follows the number of faults until the teacher drags the splitter, and from
// then on stays fixed.
TEST(EditorWindow, TheFaultListIsOneLineWithoutFaultsGrowsWithThemAndKeepsTheTeachersHeight) {
    Editor e;
    auto* faults = e.control<QListWidget>(u"faultList"_s);
    // The heights are worked out from the row and frame on the running system, not written as
    // pixels. The frame counts at top and bottom, so five faults need 5 * line + frame.
    const int line = faults->sizeHintForRow(0);
    const int frame = 2 * faults->frameWidth();
    ASSERT_GT(line, 0);
    // The template's five.
    EXPECT_TRUE(eventually([&] { return faults->height() == 5 * line + frame; }))
        << faults->height();

    ASSERT_TRUE(e.w.openFolder(fixture("small")));
    ASSERT_FALSE(e.w.document().hasFaults());
    EXPECT_TRUE(eventually([&] { return faults->height() == line + frame; })) << faults->height();
    // Both masks are emptied in one edit, so the single Ctrl+Z at the end clears both faults.
    e.w.document().edit(u"маски"_s, [](TestSource& s) {
        s.questions[0].mask = u"0000000"_s;
        s.questions[1].mask = u"0000000"_s;
    });
    EXPECT_TRUE(eventually([&] { return faults->height() == 2 * line + frame; }))
        << faults->height();

    // The teacher drags the splitter up; from then on the list keeps that height.
    auto* split = e.control<QSplitter>(u"faultSplit"_s);
    // Handle 0 of a QSplitter is always hidden; handle 1 is the first that can be dragged.
    QWidget* handle = split->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(0, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 100));
    EXPECT_TRUE(eventually([&] { return faults->height() == 2 * line + frame + 100; }))
        << faults->height();
    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_FALSE(e.w.document().hasFaults());
    // Without faults one line would be enough, so the unchanged height shows that the teacher's
    // 100 pixels are kept.
    EXPECT_EQ(faults->height(), 2 * line + frame + 100);
}

// The replaced question also records the buttons it was offered. Cancel makes close() return false
// and leaves the window open; Discard then lets it close, although nothing was saved.
TEST(EditorWindow, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWork) {
    Editor e;
    e.type(u"theme"_s, u"Недовършен"_s);
    QMessageBox::StandardButtons offered;
    e.w.ask = [&](const QString&, QMessageBox::StandardButtons buttons) {
        offered = buttons;
        return QMessageBox::Cancel;
    };
    EXPECT_FALSE(e.w.close());
    EXPECT_TRUE(e.w.isVisible());
    EXPECT_EQ(offered, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    e.w.ask = [](const QString&, QMessageBox::StandardButtons) { return QMessageBox::Discard; };
    EXPECT_TRUE(e.w.close());
}

// The keys to another question keep a copy as a click in the list does; the copy holds what
// was typed.
TEST(EditorWindow, AnotherQuestionByItsKeysKeepsTheAutosaveCopy) {
    Editor e;
    QTemporaryDir dir;
    copyFolder(fixture("small"), dir.path());
    ASSERT_TRUE(e.w.openFolder(dir.path()));
    e.type(u"text"_s, u"Недовършен въпрос"_s);
    const QString copy = e.w.document().autosaveFolder();
    // Typing alone has written no copy yet, so the one found below was made by the step to the
    // next question.
    ASSERT_FALSE(QFile::exists(copy + u"/test.toml"_s));
    e.shortcut(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(e.w.currentQuestion(), 1);
    const ReadSource read = readTestSourceFolder(copy);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    // value(0) gives an empty question if the list is empty, so a bad copy fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(read.source.questions.value(0).text, u"Недовършен въпрос"_s);
}

// Ctrl+S on a full disk or into a folder that cannot be written to: the teacher reads why, the
// window keeps the test and its unsaved mark, the file is the one saved before.
TEST(EditorWindow, ASaveTheDiskRefusesIsToldAndTheWorkStaysUnsaved) {
    const struct {
        QFileDevice::FileError error;
        const char* says;
    } cases[] = {
        {QFileDevice::ResourceError, "дискът е пълен"},
        {QFileDevice::OpenError, "в папката не може да се пише"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Editor e;
        QTemporaryDir dir;
        copyFolder(fixture("small"), dir.path());
        // The bytes are taken before the editor opens the folder. The file is closed when the
        // function returns, so it does not stand in the way of saving.
        const QByteArray before = [&] {
            QFile f(dir.filePath(u"test.toml"_s));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        ASSERT_TRUE(e.w.openFolder(dir.path()));
        e.type(u"theme"_s, u"Недовършена"_s);
        ASSERT_TRUE(e.w.isWindowModified());
        QStringList told;
        e.w.tell = [&](const QString& text) { told.append(text); };
        // Every step of writing is answered with the error, so a full disk or a closed folder is
        // played out without touching the real disk.
        setWriteHook([&](const QString&, WriteStep) { return c.error; });
        e.shortcut(Qt::Key_S, Qt::ControlModifier);
        // The hook is not tied to this window and would spoil every later save. It is cleared
        // before the first check, because a failed ASSERT leaves the test at once.
        setWriteHook({});
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(u"Тестът не е записан."_s)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.says))) << told[0].toStdString();
        EXPECT_TRUE(e.w.isWindowModified());
        EXPECT_EQ(e.w.document().source().theme, u"Недовършена"_s);
        {
            // Closed before the next save: Windows does not replace a file another handle holds.
            QFile after(dir.filePath(u"test.toml"_s));
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), before);
        }
        // Saved once the disk takes it, the mark goes.
        e.shortcut(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
        EXPECT_FALSE(e.w.isWindowModified());
    }
}

TEST(EditorWindow, EveryControlOfTheFormsHasANameForAScreenReader) {
    Editor e;
    for (QWidget* w : e.w.findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w) &&
            !qobject_cast<QCheckBox*>(w) && !qobject_cast<QPushButton*>(w))
            continue;
        // The line edit that Qt itself puts inside a spin box. A screen reader takes the name from
        // the spin box around it.
        if (w->objectName() == u"qt_spinbox_lineedit"_s) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
}

#ifndef _WIN32
TEST(EditorWindow, ThePreviewRunsTheProgramInTrainingSettingsAtTheQuestionShown) {
    Editor e;
    ASSERT_TRUE(e.w.openFolder(fixture("small")));
    // The window counts questions from 0 and the settings from 1, so index 2 has to appear as
    // StartQuestion 3.
    e.w.selectQuestion(2);
    ASSERT_TRUE(e.w.preview());
    const Preview* preview = e.w.lastPreview();
    // Checked before the process is ended: kill() with 0 or a negative number would reach a whole
    // group of processes, the test's own among them.
    ASSERT_GT(preview->pid(), 0);
    // Read before the process is stopped. The checks on the result come after that, so a failed
    // one does not leave the program waiting.
    const auto cfg = readSettingsFile(preview->folder() + u"/TEST/PROBA.CFG"_s);
    ::kill(static_cast<pid_t>(preview->pid()), SIGTERM); // it waits for a student
    ASSERT_TRUE(cfg.settings) << cfg.message.toStdString();
    const auto& v = cfg.settings->values;
    EXPECT_EQ(v[cfg::StartQuestion], 3);
    EXPECT_EQ(v[cfg::ResultKind], 0);
    EXPECT_GT(v[cfg::TrainingMode], 0);
    EXPECT_GT(v[cfg::HintButton], 0);
    EXPECT_GT(v[cfg::QuestionHelp], 0);
}
#endif

// One fault is made and the program refused, with the reason told and no file left behind; the
// fault is then undone and the same call succeeds.
TEST(EditorWindow, TheProgramIsMadeOnlyFromATestWithoutFaults) {
    QTemporaryDir out;
    const QString folder = out.filePath(u"proba"_s);
    copyFolder(fixture("small"), folder);
    Editor e;
    ASSERT_TRUE(e.w.openFolder(folder));
    QStringList told;
    e.w.tell = [&](const QString& text) { told.append(text); };
    const QString program = out.filePath(u"proba-test"_s);
    e.w.chooseFile = [&](const QString&, const QString&, bool) { return program; };

    // An empty mask takes away the right answers of question 2, which is exactly one fault, the
    // number the message has to name.
    e.w.document().edit(u"маска"_s, [](TestSource& s) { s.questions[1].mask = u"0000000"_s; });
    EXPECT_FALSE(e.w.makeProgram());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.last().startsWith(u"Тестът има 1 грешка"_s)) << told.last().toStdString();
    EXPECT_FALSE(QFile::exists(program));

    e.shortcut(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(e.w.makeProgram()) << told.last().toStdString();
    EXPECT_TRUE(told.last().contains(QDir::toNativeSeparators(program)));
    // A rough lower limit, enough to tell a packed program from an empty or broken-off file.
    EXPECT_GT(QFileInfo(program).size(), 1000);
    // What was packed is the test as saved.
    EXPECT_FALSE(e.w.document().isModified());
}
