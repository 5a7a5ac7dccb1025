/*
 * Puts an EditorDocument through edits, undo and redo, fault listing, saving and autosaving,
 * without any window. A test opens a throwaway copy of the small fixture or starts from a blank
 * document, changes it through edit or the question list calls, then compares source() or the
 * files on disk with what it expects. A second EditorDocument on the same autosave folder plays
 * the part of the editor started again. Failing disks are imitated with setWriteHook, a hook
 * shared by the whole process, so a test that sets it has to clear it again before its captured
 * locals go away.
 */
#include "content/loader.h"
#include "editing/editor_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

namespace {

// IZPIT_FIXTURES has to be a string literal macro, since it is joined to "/" at compile time.
// Names are read as Latin-1, so Cyrillic ones cannot be passed here.
QString fixture(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/") + QString::fromLatin1(name);
}

// A file that cannot be opened gives the same empty array as an empty file, so comparing two
// missing files would pass.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The small fixture copied into a folder of the test's own.
struct Copy {
    // Both folders are deleted with the Copy. Tests declare it before their documents, so the
    // documents are destroyed first and the folders outlive them.
    QTemporaryDir dir;
    // Kept apart from dir, so that autosaved files never show up when a test lists the test's own
    // folder.
    QTemporaryDir autosave;
    Copy() {
        for (const QString& name : QDir(fixture("small")).entryList(QDir::Files))
            QFile::copy(fixture("small") + u'/' + name, dir.filePath(name));
    }
    QString path() const { return dir.path(); }
};

// The question texts in list order: with a distinct text in each question, one comparison shows
// where every question went.
QStringList texts(const TestSource& s) {
    QStringList out;
    for (const SourceQuestion& q : s.questions)
        out.append(q.text);
    return out;
}

// A new theme and a second picture for question 2, one step of undo; the picture's bytes.
QByteArray editThemeAndPicture(EditorDocument& doc, const QString& theme) {
    // Five bytes added after the end of the PNG keep its signature but change its content and
    // size, so the document cannot take it for the pic.png it already has.
    QByteArray picture = fileBytes(fixture("small/pic.png"));
    picture.append("other");
    // Theme, picture bytes and the question's reference change inside one edit call, so a single
    // undo takes back all three and no state in between has a name without its picture.
    doc.edit(u"тема и картинка"_s, [&](TestSource& s) {
        s.theme = theme;
        s.pictures[u"q02.png"_s] = picture;
        s.questions[1].picture = u"q02.png"_s;
    });
    return picture;
}

} // namespace

// Takes a snapshot after each of nine edits, giving ten states with the opened test at index 0,
// then walks them with undo from 9 down to 0 and with redo back up.
TEST(EditorDocument, UndoWalksBackEveryKindOfEditAndRedoForward) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    QString error;
    ASSERT_TRUE(doc.open(copy.path(), &error)) << error.toStdString();
    const TestSource original = doc.source();
    const QByteArray png = fileBytes(fixture("small/pic.png"));

    QList<TestSource> states{original};
    // Runs one edit and stores the result, so states[i] is the test after edit i. What happens
    // inside a step must come to exactly one undo step, or the walk back falls out of line with
    // the snapshots.
    auto step = [&](auto&& edit) {
        edit();
        states.append(doc.source());
    };
    step([&] { doc.edit(u"тема"_s, [](TestSource& s) { s.theme = u"Друга тема"_s; }); });
    step([&] { doc.edit(u"отметка"_s, [](TestSource& s) { s.questions[0].setRight(4, true); }); });
    step([&] { doc.addQuestion(2); });
    step([&] { doc.duplicateQuestions({0, 4}); });
    step([&] { doc.moveQuestions({5}, 0); });
    step([&] { doc.removeQuestions({1, 2}); });
    step([&] {
        // The ASSERT after this leaves only the lambda, not the test. A missing name would then
        // store an unchanged state, which the comparison of neighbouring states reports.
        const auto name = doc.pictureName(png, 3, true, nullptr);
        ASSERT_TRUE(name);
        doc.edit(u"картинка"_s, [&](TestSource& s) {
            s.pictures[*name] = png;
            s.questions[3].explanationPicture = *name;
        });
    });
    step([&] { doc.edit(u"отговори"_s, [](TestSource& s) { s.setOptions(3); }); });
    // Typing into one field is one step.
    step([&] {
        // The three edits share the key "q3:text", so they merge into one step. If they did not,
        // the first undo would stop at "Но" instead of the state before the typing.
        for (const QString& t : {u"Н"_s, u"Но"_s, u"Нов"_s})
            doc.edit(
                u"текст"_s, [&](TestSource& s) { s.questions[2].text = t; }, u"q3:text"_s);
    });
    // An edit without effect would make its undo check pass for nothing, so neighbouring states
    // have to differ before the walk starts.
    for (qsizetype i = 1; i < states.size(); ++i)
        ASSERT_NE(states[i], states[i - 1]) << "edit " << i << " changed nothing";

    for (qsizetype i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.canUndo());
        doc.undo();
        EXPECT_EQ(doc.source(), states[i - 1]) << "undo of edit " << i;
    }
    // Nine undos use up the history, and the document counts as unmodified again because it is
    // back at the state that was opened.
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.isModified());
    for (qsizetype i = 1; i < states.size(); ++i) {
        doc.redo();
        EXPECT_EQ(doc.source(), states[i]) << "redo of edit " << i;
    }
    EXPECT_FALSE(doc.canRedo());
    EXPECT_TRUE(doc.isModified());
}

// Starts from a new document with five questions, numbered 1 to 5 by their texts. Positions are
// indexes from 0, and each call works on the order the one before it left.
TEST(EditorDocument, QuestionListOperationsKeepTheOrderATeacherExpects) {
    // The temporary folder is deleted again at the end of this statement, so the document is left
    // with a path only. That is enough here, as the test neither opens, saves nor autosaves.
    EditorDocument doc(QTemporaryDir().path());
    doc.edit(u"тексти"_s, [](TestSource& s) {
        for (qsizetype i = 0; i < s.questions.size(); ++i)
            s.questions[i].text = QString::number(i + 1);
    });
    // The target is a position in the list before the move: in 1 2 3 4 5, position 4 is just
    // before "5". With "1" and "3" lifted out, they go in between "4" and "5", so their new
    // indexes are 2 and 3, not 4 and 5.
    EXPECT_EQ(doc.moveQuestions({0, 2}, 4), (QList<int>{2, 3}));
    EXPECT_EQ(texts(doc.source()), (QStringList{u"2"_s, u"4"_s, u"1"_s, u"3"_s, u"5"_s}));
    EXPECT_EQ(doc.moveQuestions({4}, 0), (QList<int>{0}));
    EXPECT_EQ(texts(doc.source()), (QStringList{u"5"_s, u"2"_s, u"4"_s, u"1"_s, u"3"_s}));
    // A target equal to the number of questions means after the last one. The moved question
    // itself leaves a gap, so it ends at index 4.
    EXPECT_EQ(doc.moveQuestions({1}, 5), (QList<int>{4})); // to the end
    EXPECT_EQ(texts(doc.source()), (QStringList{u"5"_s, u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
    // Each copy goes right after its original. The copy of index 0 pushes the second original from
    // 1 to 2, so the second copy lands at 3.
    EXPECT_EQ(doc.duplicateQuestions({0, 1}), (QList<int>{1, 3}));
    EXPECT_EQ(texts(doc.source()),
              (QStringList{u"5"_s, u"5"_s, u"4"_s, u"4"_s, u"1"_s, u"3"_s, u"2"_s}));
    // Indexes may come unsorted and repeated. All refer to the list before the removal, and the
    // repeated 0 removes one question only: the other "5" stays.
    doc.removeQuestions({6, 0, 0});
    EXPECT_EQ(texts(doc.source()), (QStringList{u"5"_s, u"4"_s, u"4"_s, u"1"_s, u"3"_s}));
    // The new question goes after index 4, and the returned value is its own index.
    EXPECT_EQ(doc.addQuestion(4), 5);
    EXPECT_EQ(doc.source().questions[5].options.size(), 4);
}

// Undo and redo each return the place to show. The undone rows are indexes in the state before the
// edit and the redone rows in the state after it, so the same step can name different rows: a
// question added after index 1 gives row 2 on redo, but row 1 on undo, where the new one no longer
// exists.
TEST(EditorDocument, UndoAndRedoSayWhereTheStepChangedTheTest) {
    struct Case {
        const char* step;
        std::function<void(EditorDocument&)> edit;
        EditPlace undone; // in the state undo comes back to
        EditPlace redone;
    };
    // A change to the test's own fields names no question, even when, as with setOptions,
    // questions change along with it.
    const EditPlace test{true, {}};
    const auto rows = [](QList<int> r) { return EditPlace{false, r}; };
    // Two questions to import. Appended to five they take rows 5 and 6; once undone, the place is
    // row 4, the last question left.
    TestSource bank;
    bank.questions = {SourceQuestion{}, SourceQuestion{}};
    bank.questions[0].text = u"внесен"_s;
    bank.questions[1].text = u"внесен 2"_s;
    const Case cases[] = {
        {"text of question 3",
         [](EditorDocument& d) {
             for (const QString& t : {u"Н"_s, u"Нов"_s})
                 d.edit(
                     u"текст"_s, [&](TestSource& s) { s.questions[2].text = t; }, u"q3:text"_s);
         },
         rows({2}), rows({2})},
        {"theme",
         [](EditorDocument& d) { d.edit(u"тема"_s, [](TestSource& s) { s.theme = u"Т"_s; }); },
         test, test},
        {"options of every question, a field of the test",
         [](EditorDocument& d) { d.edit(u"отговори"_s, [](TestSource& s) { s.setOptions(3); }); },
         test, test},
        {"picture of question 2",
         [](EditorDocument& d) {
             // The picture bytes go into the test's own map, yet the place is the question that
             // uses them, not the whole test.
             d.edit(u"картинка"_s, [](TestSource& s) {
                 s.pictures[u"q02.png"_s] = "png";
                 s.questions[1].picture = u"q02.png"_s;
             });
         },
         rows({1}), rows({1})},
        {"new question after 2", [](EditorDocument& d) { d.addQuestion(1); }, rows({1}), rows({2})},
        {"delete 2 and 4",
         [](EditorDocument& d) {
             // Given as 3 and 1, reported in rising order. After the deletion the list is 1 3 5
             // and the place is row 1, where the first deleted question was.
             d.removeQuestions({3, 1});
         },
         rows({1, 3}), rows({1})},
        {"delete the last", [](EditorDocument& d) { d.removeQuestions({4}); }, rows({4}),
         rows({3})},
        {"move 5 to the top", [](EditorDocument& d) { d.moveQuestions({4}, 0); }, rows({4}),
         rows({0})},
        {"move 1 and 2 to the end",
         [](EditorDocument& d) {
             // Leaves 3 4 5 1 2, so the moved pair is found at rows 3 and 4.
             d.moveQuestions({0, 1}, 5);
         },
         rows({0, 1}), rows({3, 4})},
        {"copies of 1 and 3",
         [](EditorDocument& d) {
             // Leaves 1 1 2 3 3 4 5. Redo points at the copies, rows 1 and 4, while undo points at
             // the originals.
             d.duplicateQuestions({0, 2});
         },
         rows({0, 2}), rows({1, 4})},
        {"import of two", [&](EditorDocument& d) { d.appendQuestions(bank, u"внасяне"_s); },
         rows({4}), rows({5, 6})},
    };
    for (const Case& c : cases) {
        EditorDocument doc(QTemporaryDir().path());
        // Blank questions are equal to each other; distinct texts make a move or a removal a
        // visible change. This is a step of its own, below the one that gets undone.
        doc.edit(u"тексти"_s, [](TestSource& s) {
            for (qsizetype i = 0; i < s.questions.size(); ++i)
                s.questions[i].text = QString::number(i + 1);
        });
        c.edit(doc);
        const EditPlace undone = doc.undo();
        EXPECT_EQ(undone.test, c.undone.test) << c.step;
        EXPECT_EQ(undone.questions, c.undone.questions) << c.step;
        const EditPlace redone = doc.redo();
        EXPECT_EQ(redone.test, c.redone.test) << c.step;
        EXPECT_EQ(redone.questions, c.redone.questions) << c.step;
    }
}

TEST(EditorDocument, FaultsAreListedOnTheirFieldsAsTheTeacherTypes) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    EXPECT_FALSE(doc.hasFaults());
    // A fault on the third question by index 2. The removal of the first two questions further
    // down makes it the first, so its fault is then listed under number 1.
    doc.edit(u"маска"_s, [](TestSource& s) { s.questions[2].mask = u"0000000"_s; });
    doc.edit(u"код"_s, [](TestSource& s) { s.code = u"с интервал"_s; });
    doc.removeQuestions({0, 1});
    ASSERT_EQ(doc.faults().size(), 3);
    QList<std::pair<int, QString>> places;
    for (const EditorFault& f : doc.faults())
        places.append({f.question, f.key});
    // Fault numbers count questions from 1, and 0 stands for the test itself. The test's faults
    // come before those of its questions, whatever the order of the edits.
    EXPECT_EQ(places, (QList<std::pair<int, QString>>{
                          {0, u"code"_s}, {0, u"questions"_s}, {1, u"mask"_s}}));
    // The two questions come back and the fault on their number goes, while the code and the mask
    // stay wrong.
    doc.undo();
    EXPECT_EQ(doc.faults().size(), 2);
}

TEST(EditorDocument, SavesAFolderTheCheckAcceptsAndMarksAFaultyOne) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    QTemporaryDir other;
    // This folder does not exist yet, so the save has to create it.
    const QString target = other.filePath(u"нов тест"_s);
    const QByteArray png = fileBytes(fixture("small/pic.png"));
    doc.edit(u"картинка"_s, [&](TestSource& s) {
        s.pictures[u"q02.png"_s] = png;
        s.questions[1].picture = u"q02.png"_s;
    });
    QString error;
    // A save with a target makes that folder the document's own, so the save without a target
    // further down writes there and not to the opened copy.
    ASSERT_TRUE(doc.save(&error, target)) << error.toStdString();
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(doc.folder(), QDir(target).absolutePath());
    // Read back through the content loader with the pictures decoded, so the result is judged by
    // more than the editor's own opinion.
    const LoadedContent saved = loadTestSource(target, PictureCheck::Decode);
    EXPECT_TRUE(saved.ok()) << saved.faults.value(0).toString().toStdString();
    EXPECT_EQ(fileBytes(target + u"/q02.png"_s), png);
    // Not touched by the edit, but the new folder needs it too: a save elsewhere carries along the
    // pictures the test already had.
    EXPECT_EQ(fileBytes(target + u"/pic.png"_s), png);

    // A test with a fault can still be saved, so that unfinished work is not lost. The mark at the
    // head of test.toml is what sets it apart.
    doc.edit(u"маска"_s, [](TestSource& s) { s.questions[0].mask = u"0000000"_s; });
    ASSERT_TRUE(doc.save(&error));
    const QByteArray marked = fileBytes(target + u"/test.toml"_s);
    EXPECT_TRUE(marked.startsWith(EditorDocument::faultMark().toUtf8()));
    // The mark is the editor's own: it is not read back as the teacher's comment.
    EditorDocument again(copy.autosave.path());
    ASSERT_TRUE(again.open(target, nullptr));
    EXPECT_TRUE(again.source().headerComments.isEmpty() ||
                again.source().headerComments.first() != EditorDocument::faultMark());
    // One right answer mends the fault. If the mark had been kept as a comment, this save could
    // write it out again.
    again.edit(u"маска"_s, [](TestSource& s) { s.questions[0].mask = u"0010000"_s; });
    ASSERT_TRUE(again.save(&error));
    EXPECT_FALSE(fileBytes(target + u"/test.toml"_s).contains("# В теста има грешки"));
}

TEST(EditorDocument, ASaveThatFailsSaysWhyAndKeepsTheWork) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    doc.edit(u"тема"_s, [](TestSource& s) { s.theme = u"Т"_s; });
    QTemporaryDir other;
    // A plain file where a folder is needed: nothing can be created below it, whatever rights the
    // user running the tests has.
    QFile blocker(other.filePath(u"файл"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(doc.save(&error, other.filePath(u"файл/тест"_s)));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.source().theme, u"Т"_s);
    // The failed target is not taken over, so a later plain save still goes to the folder that was
    // opened.
    EXPECT_EQ(doc.folder(), QDir(copy.path()).absolutePath());
}

// A full disk or a folder that cannot be written to, at each step of each file a save writes:
// the teacher is told which and why, the work stays unsaved in the editor, the folder keeps the
// test saved before and no temporary file.
TEST(EditorDocument, ASaveTheDiskRefusesKeepsTheOldFileAndTheWork) {
    // Each of the two files is refused once at opening and once after its bytes are written, and
    // each kind of error has its own wording for the teacher.
    const struct {
        const char* file; // the file the disk refuses
        WriteStep step;
        QFileDevice::FileError error;
        const char* says;
    } cases[] = {
        {"test.toml", WriteStep::Written, QFileDevice::ResourceError, "дискът е пълен"},
        {"test.toml", WriteStep::Open, QFileDevice::OpenError, "в папката не може да се пише"},
        {"q02.png", WriteStep::Written, QFileDevice::ResourceError, "дискът е пълен"},
        {"q02.png", WriteStep::Open, QFileDevice::OpenError, "в папката не може да се пише"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Copy copy;
        const QByteArray before = fileBytes(copy.dir.filePath(u"test.toml"_s));
        const QStringList files = QDir(copy.path()).entryList(QDir::Files);
        EditorDocument doc(copy.autosave.path());
        ASSERT_TRUE(doc.open(copy.path(), nullptr));
        // Changes both files, so the save has a reason to write q02.png as well as test.toml and
        // each case's hook is reached.
        editThemeAndPicture(doc, u"Недовършена"_s);
        // Answers for the disk at one step of one file. The slash before the name makes the whole
        // file name match, not just its end.
        setWriteHook([&](const QString& path, WriteStep step) {
            return path.endsWith(u'/' + QString::fromLatin1(c.file)) && step == c.step
                       ? c.error
                       : QFileDevice::NoError;
        });
        QString error;
        // EXPECT and not ASSERT: leaving the test here would keep a hook set that refers to locals
        // already gone.
        EXPECT_FALSE(doc.save(&error));
        setWriteHook({});
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.file) + u" не може да бъде записан: "_s +
                                   QString::fromUtf8(c.says)))
            << error.toStdString();
        EXPECT_TRUE(error.startsWith(u"Тестът не е записан."_s)) << error.toStdString();
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(doc.source().theme, u"Недовършена"_s);
        EXPECT_EQ(fileBytes(copy.dir.filePath(u"test.toml"_s)), before);
        QStringList now = QDir(copy.path()).entryList(QDir::Files);
        now.removeAll(u"q02.png"_s); // a picture written before test.toml failed does no harm
        // Both listings are sorted by name, so they compare directly, and a temporary file left
        // behind would show as an extra entry.
        EXPECT_EQ(now, files);
        // The same save once the disk takes it.
        EXPECT_TRUE(doc.save(&error)) << error.toStdString();
        EXPECT_FALSE(doc.isModified());
    }
}

// An autosave the disk refuses halfway leaves the copy before it whole, and a copy drops the
// pictures the test no longer names.
TEST(EditorDocument, AnAutosaveThatStopsHalfwayLeavesTheCopyBefore) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    doc.edit(u"тема"_s, [](TestSource& s) { s.theme = u"Първо копие"_s; });
    ASSERT_TRUE(doc.writeAutosave());
    const TestSource first = doc.source();
    // The second copy differs in theme and has a new picture, so there is something to mix up with
    // the first if the autosave is not all or nothing.
    const QByteArray other = editThemeAndPicture(doc, u"Второ копие"_s);
    setWriteHook([](const QString& path, WriteStep step) {
        return path.endsWith(u"/test.toml"_s) && step == WriteStep::Written
                   ? QFileDevice::ResourceError
                   : QFileDevice::NoError;
    });
    EXPECT_FALSE(doc.writeAutosave());
    setWriteHook({});
    // What an editor started now would offer. EXPECT is used inside because ASSERT cannot leave a
    // lambda that returns a value.
    const auto offered = [&] {
        EditorDocument again(copy.autosave.path());
        EXPECT_TRUE(again.open(copy.path(), nullptr));
        return again.autosaved();
    };
    ASSERT_TRUE(offered());
    // Compared as the TOML each would write; the picture bytes are checked separately further
    // down.
    EXPECT_EQ(writeTestSource(*offered()).toml, writeTestSource(first).toml);

    ASSERT_TRUE(doc.writeAutosave());
    ASSERT_TRUE(offered());
    EXPECT_EQ(offered()->pictures.value(u"q02.png"_s), other);
    // Clears only the question's reference and leaves the bytes in the map, so the copy has to go
    // by the names in use when it drops files.
    doc.edit(u"без картинка"_s, [](TestSource& s) { s.questions[1].picture.clear(); });
    ASSERT_TRUE(doc.writeAutosave());
    EXPECT_FALSE(QFile::exists(doc.autosaveFolder() + u"/q02.png"_s));
    EXPECT_TRUE(QFile::exists(doc.autosaveFolder() + u"/pic.png"_s));
}

// Each copy writes what changed since the one before: a picture already there is not written
// again; one that is new, gone from the folder or of another size there is.
TEST(EditorDocument, AnAutosaveWritesOnlyThePicturesThatChanged) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    QStringList opened;
    // Refuses nothing and only notes each file opened for writing, which makes the writes
    // countable without looking at file times.
    setWriteHook([&](const QString& path, WriteStep step) {
        if (step == WriteStep::Open) opened.append(QFileInfo(path).fileName());
        return QFileDevice::NoError;
    });
    const auto theme = [&](const QString& t) {
        doc.edit(u"тема"_s, [&](TestSource& s) { s.theme = t; });
    };
    const QString folder = doc.autosaveFolder();
    // The steps run in order on one document and one folder, so each list of files is relative to
    // the copy before. The lists are in alphabetical order to match the sorted record.
    const struct {
        const char* what;
        std::function<void()> change;
        QStringList written;
    } steps[] = {
        {"the first copy", [&] { theme(u"Първа"_s); }, {u"pic.png"_s, u"test.toml"_s}},
        {"a typed text", [&] { theme(u"Втора"_s); }, {u"test.toml"_s}},
        {"a new picture",
         [&] { editThemeAndPicture(doc, u"Трета"_s); },
         {u"q02.png"_s, u"test.toml"_s}},
        {"another typed text", [&] { theme(u"Четвърта"_s); }, {u"test.toml"_s}},
        {"a picture file gone from the folder",
         [&] {
             // Removed behind the document's back. The theme changes as well, so that test.toml is
             // due in this step as in the others.
             QFile::remove(folder + u"/pic.png"_s);
             theme(u"Пета"_s);
         },
         {u"pic.png"_s, u"test.toml"_s}},
        {"a picture file of another size there",
         [&] {
             // Opening for writing empties the file, and six bytes are left where a whole picture
             // was. This goes past the hook, so the record holds only the document's own writes.
             QFile f(folder + u"/q02.png"_s);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("broken");
             f.close();
             theme(u"Шеста"_s);
         },
         {u"q02.png"_s, u"test.toml"_s}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        opened.clear();
        step.change();
        EXPECT_TRUE(doc.writeAutosave());
        // The order in which files are written is not what is tested here.
        opened.sort();
        EXPECT_EQ(opened, step.written);
    }
    setWriteHook({});
    // The copy was put together by six partial writes; a fresh reader shows that the files kept
    // and the files rewritten still make one whole test.
    EditorDocument again(copy.autosave.path());
    ASSERT_TRUE(again.open(copy.path(), nullptr));
    const std::optional<TestSource> offered = again.autosaved();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->theme, u"Шеста"_s);
    for (const QString& name : {u"pic.png"_s, u"q02.png"_s})
        EXPECT_EQ(offered->pictures.value(name), doc.source().pictures.value(name))
            << name.toStdString();
}

TEST(EditorDocument, TheAutosaveCopyOfAKilledEditorIsOfferedAndRestoresItsLastState) {
    Copy copy;
    TestSource last;
    {
        EditorDocument killed(copy.autosave.path());
        ASSERT_TRUE(killed.open(copy.path(), nullptr));
        killed.edit(u"тема"_s, [](TestSource& s) { s.theme = u"Недовършена"_s; });
        killed.addQuestion(5);
        ASSERT_TRUE(killed.writeAutosave());
        last = killed.source();
        // No save and no clean close: the copy stays, as after a crash.
    }
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    const std::optional<TestSource> offered = doc.autosaved();
    ASSERT_TRUE(offered);
    doc.restore(*offered);
    EXPECT_EQ(writeTestSource(doc.source()).toml, writeTestSource(last).toml);
    EXPECT_TRUE(doc.isModified());
    doc.undo(); // the restore is itself one step
    EXPECT_EQ(doc.source().theme, u"Малък тест"_s);

    // Saved, the copy is gone; a copy equal to the file is not offered.
    doc.redo();
    // The error text is optional: a caller that does not want it passes null.
    ASSERT_TRUE(doc.save(nullptr));
    EXPECT_FALSE(doc.autosaved());
    // The copy is written without complaint, but there is nothing in it to recover, so nothing is
    // offered.
    ASSERT_TRUE(doc.writeAutosave());
    EXPECT_FALSE(doc.autosaved());
}

TEST(EditorDocument, PicturesGetFreeNamesAndOnlyJpegOrPngIsTaken) {
    Copy copy;
    EditorDocument doc(copy.autosave.path());
    ASSERT_TRUE(doc.open(copy.path(), nullptr));
    const QByteArray png = fileBytes(fixture("small/pic.png"));
    QString error;
    // The same bytes as a picture the test has keep its name.
    EXPECT_EQ(doc.pictureName(png, 4, false, &error), u"pic.png"_s);
    // Different bytes need a new name, formed from the question's index plus one in two digits:
    // index 4 gives q05.png.
    QByteArray other = png;
    other.append("extra");
    EXPECT_EQ(doc.pictureName(other, 4, false, &error), u"q05.png"_s);
    // Put into the folder only, unknown to the document. The next name must still avoid it, in
    // spite of the capitals, or a save could overwrite it where file names ignore case.
    QFile::copy(fixture("small/pic.png"), copy.dir.filePath(u"Q05.PNG"_s));
    EXPECT_EQ(doc.pictureName(other, 4, false, &error), u"q05-2.png"_s);
    // For an explanation the name starts with e, so it does not compete with the question's own
    // picture.
    EXPECT_EQ(doc.pictureName(other, 0, true, &error), u"e01.png"_s);
    EXPECT_FALSE(doc.pictureName("GIF89a not a picture", 0, false, &error));
    EXPECT_FALSE(error.isEmpty());
}
