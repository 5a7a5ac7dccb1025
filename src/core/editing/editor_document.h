#pragma once
// The test a teacher edits: the source, its folder, undo and redo of every edit, the live check
// and the autosave copy. No widgets: the window shows it and calls its edits.

#include "content/test_source.h"

#include <QFileDevice>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace izpit {

// A fault of the check, placed on a field: question 0 is the test's page.
struct EditorFault {
    int question = 0;
    QString key; // test.toml key, "" for the whole test or question
    int item = -1;
    QString message;
};

// Where a step of undo changed the test, in the state the editor comes to: the test's own
// fields, or the rows of the questions it touched (a deleted question's row is where it stood).
struct EditPlace {
    bool test = false;
    QList<int> questions;
};

// The source written as a folder: test.toml (with the fault mark when asked) and the pictures it
// names, each written only when the folder lacks it; false with *error (when given) naming why.
// Each file is written whole to a temporary file that then takes the old one's place, test.toml
// last: a folder whose writing stops anywhere holds the old test or the new one.
// With present: the pictures already in the folder as written before (name and bytes), which are
// not read again to be compared when the same bytes are still there; it is brought up to date.
bool writeSourceFiles(const TestSource& source, const QString& folder, bool mark, QString* error,
                      QMap<QString, QByteArray>* present = nullptr);

// The steps of writing one file: about to open it, its bytes in the temporary file, the
// temporary file in the old one's place.
enum class WriteStep { Open, Written, Replaced };
// A stand-in for the disk, for tests and IZPIT_EDITOR_STOP_SAVE: called at each step of every
// file written; an error returned at Open or Written fails the write there as the system's would
// (ResourceError: the disk is full; OpenError: the folder cannot be written to).
using WriteHook = std::function<QFileDevice::FileError(const QString& path, WriteStep step)>;
void setWriteHook(WriteHook hook);

class EditorDocument : public QObject {
    Q_OBJECT
  public:
    // autosaveRoot holds the autosave copies (a folder per test); empty: the user's data folder.
    explicit EditorDocument(QString autosaveRoot = {}, QObject* parent = nullptr);

    // A new test from the template, not yet in a folder.
    void newTest();
    // Opens FOLDER's test.toml; false with *error when it cannot be read as TOML.
    bool open(const QString& folder, QString* error);
    // Saves into the folder (or into folder when given, which becomes the test's folder).
    bool save(QString* error, const QString& folder = {});

    const TestSource& source() const { return source_; }
    QString folder() const { return folder_; }
    bool isModified() const { return undoIndex_ != savedIndex_; }

    // Every edit goes through here: change is applied to a copy of the source, which becomes
    // the new state. Edits with the same non-empty merge key in a row are one step of undo
    // (typing into one field).
    void edit(const QString& what, const std::function<void(TestSource&)>& change,
              const QString& mergeKey = {});
    // Ends the merging of the edit in progress (the field lost the focus).
    void closeMerge() { mergeKey_.clear(); }

    bool canUndo() const { return undoIndex_ > 0; }
    bool canRedo() const { return undoIndex_ + 1 < history_.size(); }
    QString undoText() const;
    QString redoText() const;
    // Each returns where the step it took back or made again changed the test.
    EditPlace undo();
    EditPlace redo();

    // Questions by index (0-based); each is one step of undo.
    int addQuestion(int after);
    QList<int> duplicateQuestions(QList<int> rows);
    void removeQuestions(QList<int> rows);
    // Moves the rows (kept in their order) to stand before row to of today's list; returns the
    // new rows.
    QList<int> moveQuestions(QList<int> rows, int to);
    // The questions of another source added at the end with their pictures, the options raised
    // to the larger count of the two; returns the first new row.
    int appendQuestions(const TestSource& from, const QString& what);

    // A picture file's bytes under a free name in the folder ("q07.jpg"), or an error when
    // the bytes are neither JPEG nor PNG.
    std::optional<QString> pictureName(const QByteArray& bytes, int question, bool explanation,
                                       QString* error) const;

    // The check of the source as it stands, each fault placed on its field.
    const QList<EditorFault>& faults() const { return faults_; }
    bool hasFaults() const { return !faults_.isEmpty(); }

    // The autosave copy of this test: written every minute and on every question change by the
    // window, removed when the test is saved or closed cleanly. A copy that cannot be written
    // whole leaves the one before it.
    bool writeAutosave();
    void discardAutosave();
    // A copy left by an editor that did not close cleanly, when it differs from the file.
    std::optional<TestSource> autosaved() const;
    // Takes the copy as the state (one step of undo).
    void restore(const TestSource& copy);
    QString autosaveFolder() const;

    // The first comment line of a test saved with faults.
    static QString faultMark();

  signals:
    void changed();

  private:
    void reset(TestSource source, QString folder);
    void check();
    // An edit whose places are known (before: in the state it leaves); otherwise they are
    // found by comparing the two states.
    void editAt(const QString& what, const std::function<void(TestSource&)>& change,
                const QString& mergeKey, std::optional<std::pair<EditPlace, EditPlace>> places);

    struct State {
        TestSource source;
        QString what;
        EditPlace before; // where the step changed the state before it
        EditPlace after;  // and this one
    };
    TestSource source_;
    QString folder_;
    QList<State> history_;
    qsizetype undoIndex_ = 0;
    qsizetype savedIndex_ = 0;
    QString mergeKey_;
    QList<EditorFault> faults_;
    QString autosaveRoot_;
    // The pictures in the autosave folder, so that each copy writes only what changed.
    QMap<QString, QByteArray> autosavedPictures_;
};

} // namespace izpit
