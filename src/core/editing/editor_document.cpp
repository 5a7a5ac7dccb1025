/*
 * Holds the test being edited and carries it between memory, a test folder and an automatic copy.
 * Each change is made on a copy of the current test, which then becomes a new state in a linear
 * history, so undo and redo only move an index and take over a whole stored state. Whenever the
 * current state is replaced, the test is written out as test.toml text and run through the
 * loader's check, and the faults are mapped back to questions and keys before changed() is
 * emitted. Saving and autosaving share one routine that writes the pictures first and test.toml
 * last.
 */
#include "editing/editor_document.h"

#include "content/limits.h"
#include "content/loader.h"
#include "platform/names.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace izpit {

namespace {

// Past this many steps the oldest are forgotten.
constexpr qsizetype kHistory = 500;

// Names come in order of first use, the start picture first, and a name used by several questions
// appears once. Pictures held in the map but named nowhere are left out, so they are neither
// written nor compared.
QStringList referencedPictures(const TestSource& s) {
    QStringList names;
    if (!s.startPicture.isEmpty()) names.append(s.startPicture);
    for (const SourceQuestion& q : s.questions)
        for (const QString& n : {q.picture, q.explanationPicture})
            if (!n.isEmpty() && !names.contains(n)) names.append(n);
    return names;
}

// A static inside the function, so the hook exists from the first call on, whatever the
// initialization order. It starts empty, and writeFile tests for that before calling it.
WriteHook& writeHook() {
    static WriteHook hook;
    return hook;
}

// Only the causes a teacher can act on get their own wording; the others fall back to the system
// text, which is empty for an error that came from the hook.
QString writeProblem(QFileDevice::FileError e, const QString& system) {
    switch (e) {
    case QFileDevice::ResourceError:
        return QStringLiteral("дискът е пълен");
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return QStringLiteral("в папката не може да се пише (само за четене или без права)");
    default:
        return system;
    }
}

// Replaces path whole or leaves it as it was: QSaveFile writes to a temporary file, and commit()
// renames it over the old one. A short write counts as a failure, hence the comparison with
// bytes.size().
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    QFileDevice::FileError injected = QFileDevice::NoError;
    // Tells the hook which step is reached and lets it make that step fail by returning an error.
    // Without a hook injected stays NoError and each step passes.
    const auto step = [&](WriteStep s) {
        if (writeHook()) injected = writeHook()(path, s);
        return injected == QFileDevice::NoError;
    };
    if (step(WriteStep::Open) && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
        step(WriteStep::Written) && f.commit()) {
        // The new file is already in place, so what the hook returns here no longer changes the
        // result.
        step(WriteStep::Replaced);
        return true;
    }
    // Not committed, the temporary file goes and the old file stays.
    if (f.isOpen()) f.cancelWriting();
    // An injected error is reported ahead of the file's own, because QSaveFile knows nothing of
    // it.
    if (error)
        *error =
            QStringLiteral("Файлът %1 не може да бъде записан: %2")
                .arg(QDir::toNativeSeparators(path),
                     injected != QFileDevice::NoError ? writeProblem(injected, {})
                                                      : writeProblem(f.error(), f.errorString()));
    return false;
}

// A picture missing from the map reads as empty bytes, so a name missing on both sides counts as
// equal. The name lists must match in order too.
bool samePictures(const TestSource& a, const TestSource& b) {
    const QStringList names = referencedPictures(a);
    if (names != referencedPictures(b)) return false;
    return std::all_of(names.begin(), names.end(), [&](const QString& n) {
        return a.pictures.value(n) == b.pictures.value(n);
    });
}

// Compares what would be written instead of the structures, so differences that do not reach
// test.toml or a named picture do not count.
bool sameTest(const TestSource& a, const TestSource& b) {
    return writeTestSource(a).toml == writeTestSource(b).toml && samePictures(a, b);
}

// The rows first..end-1; an empty list when end is not above first.
QList<int> rowsFrom(int first, int end) {
    QList<int> rows;
    for (int r = first; r < end; ++r)
        rows.append(r);
    return rows;
}

// A row near a question that is no longer there, or none in an empty test.
QList<int> rowNear(int row, qsizetype count) {
    return count == 0 ? QList<int>() : QList<int>{std::clamp(row, 0, int(count) - 1)};
}

// Where two states differ: the test's own fields, else the questions between what both share at
// the start and at the end. The number of options is the test's, though it changes every
// question.
std::pair<EditPlace, EditPlace> changedPlaces(const TestSource& a, const TestSource& b) {
    TestSource ownA = a;
    TestSource ownB = b;
    ownA.questions.clear();
    ownB.questions.clear();
    ownA.pictures.clear();
    ownB.pictures.clear();
    // With questions and pictures cleared, what is left to compare is the test's own fields. This
    // comes before the questions, so a change of both is placed at the test's fields.
    if (ownA != ownB) return {{true, {}}, {true, {}}};
    const int na = int(a.questions.size());
    const int nb = int(b.questions.size());
    int start = 0;
    while (start < na && start < nb && a.questions[start] == b.questions[start])
        ++start;
    // The questions are equal as well, so at most the pictures differ and there is no place to
    // show.
    if (start == na && start == nb) return {};
    int end = 0;
    // The common end is counted only within what the common start left over; otherwise equal
    // neighbouring questions could be counted twice. Example: A B C D becoming A C D gives start 1
    // and end 2, so the place before is row 1 (B), and the place after is empty and falls back to
    // rowNear(1, 3), again row 1.
    while (end < na - start && end < nb - start &&
           a.questions[na - 1 - end] == b.questions[nb - 1 - end])
        ++end;
    const auto rows = [&](int n) {
        return start < n - end ? rowsFrom(start, n - end) : rowNear(start, n);
    };
    return {{false, rows(na)}, {false, rows(nb)}};
}

} // namespace

// Writes the named pictures, then test.toml, so a picture that fails to write leaves the old
// test.toml standing. present, when given, remembers the bytes put into this folder by earlier
// calls and must belong to the same folder. With mark, the fault line goes on top of the file.
bool writeSourceFiles(const TestSource& source, const QString& folder, bool mark, QString* error,
                      QMap<QString, QByteArray>* present) {
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Папката %1 не може да бъде създадена")
                         .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (const QString& name : referencedPictures(source)) {
        const auto it = source.pictures.constFind(name);
        if (it == source.pictures.cend()) continue; // reported by the check as missing
        const QString path = fileIgnoringCase(folder, name);
        // Written before and still of its size: a picture of a megabyte is not read again.
        if (present && present->contains(name) && present->value(name).isSharedWith(*it) &&
            QFileInfo(path).isFile() && QFileInfo(path).size() == it->size())
            continue;
        bool same = false;
        {
            // Closed before the new file takes its place: Windows will not replace a file that
            // is open.
            QFile there(path);
            // Sizes are compared before the contents, so a file of another length is not read. A
            // file that cannot be opened counts as different and is written.
            same = there.open(QIODevice::ReadOnly) && there.size() == it->size() &&
                   there.readAll() == *it;
        }
        if (!same && !writeFile(folder + u'/' + name, *it, error)) return false;
        if (present) present->insert(name, *it);
    }
    // The mark goes into a copy, so the test in the editor never carries it.
    TestSource written = source;
    if (mark) written.headerComments.prepend(EditorDocument::faultMark());
    return writeFile(folder + QStringLiteral("/test.toml"), writeTestSource(written).toml, error);
}

void setWriteHook(WriteHook hook) {
    writeHook() = std::move(hook);
}

QString EditorDocument::faultMark() {
    return QStringLiteral("# В теста има грешки: izpit-content check ги изрежда. Програма от "
                          "него не се прави, докато не бъдат поправени.");
}

EditorDocument::EditorDocument(QString autosaveRoot, QObject* parent)
    : QObject(parent), autosaveRoot_(std::move(autosaveRoot)) {
    if (autosaveRoot_.isEmpty())
        autosaveRoot_ = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                        QStringLiteral("/autosave");
    reset(newTestSource(), {});
}

// Starts a new history whose only state is the given test, counted as saved. A fault mark from an
// earlier save is removed here, since save() adds it again as long as faults remain. The
// remembered autosave pictures belong to the former folder and are dropped too.
void EditorDocument::reset(TestSource source, QString folder) {
    if (source.headerComments.value(0) == faultMark()) source.headerComments.removeFirst();
    source_ = std::move(source);
    folder_ = std::move(folder);
    autosavedPictures_.clear();
    history_ = {{source_, {}, {}, {}}};
    undoIndex_ = savedIndex_ = 0;
    mergeKey_.clear();
    check();
    emit changed();
}

void EditorDocument::newTest() {
    reset(newTestSource(), {});
}

// The document is replaced only after the folder has been read, so a failed open leaves the
// current test and its history as they were. A test that parses but has faults does open, and
// check() lists them.
bool EditorDocument::open(const QString& folder, QString* error) {
    ReadSource read = readTestSourceFolder(folder);
    if (!read.error.isEmpty()) {
        if (error) *error = read.error;
        return false;
    }
    reset(std::move(read.source), QFileInfo(folder).absoluteFilePath());
    return true;
}

// An empty folder means the one the test already has; a test without either is refused. Faults do
// not prevent saving, they only add the mark to the file.
bool EditorDocument::save(QString* error, const QString& folder) {
    const QString target = folder.isEmpty() ? folder_ : QFileInfo(folder).absoluteFilePath();
    if (target.isEmpty()) {
        if (error) *error = QStringLiteral("Изберете папка за теста");
        return false;
    }
    if (!writeSourceFiles(source_, target, hasFaults(), error)) {
        // The outer message wraps the one writeSourceFiles has just put into the same string.
        if (error)
            *error = QStringLiteral("Тестът не е записан.\n%1\nВ папката е тестът от последното "
                                    "записване; промените са още в редактора.")
                         .arg(*error);
        return false;
    }
    // Must come before folder_ changes: the automatic copy's folder is derived from folder_, so
    // after a save under another folder the old copy would no longer be found.
    discardAutosave();
    folder_ = target;
    savedIndex_ = undoIndex_;
    mergeKey_.clear();
    emit changed();
    return true;
}

void EditorDocument::edit(const QString& what, const std::function<void(TestSource&)>& change,
                          const QString& mergeKey) {
    editAt(what, change, mergeKey, std::nullopt);
}

// The one way a change enters the history. The change runs on a copy, and if nothing differs
// afterwards no step is made and no signal sent. places tells where the change shows before and
// after; without it the two states are compared.
void EditorDocument::editAt(const QString& what, const std::function<void(TestSource&)>& change,
                            const QString& mergeKey,
                            std::optional<std::pair<EditPlace, EditPlace>> places) {
    TestSource next = source_;
    change(next);
    if (next == source_) return;
    // Successive edits with the same key, such as typing in one field, become one undo step. That
    // holds only at the newest state, and never over the first or the saved state, because
    // overwriting the saved one would lose the way back to what is on disk.
    const bool merge = !mergeKey.isEmpty() && mergeKey == mergeKey_ && undoIndex_ > 0 &&
                       undoIndex_ == history_.size() - 1 && undoIndex_ != savedIndex_;
    // A merged step is compared with the state before the whole step, so its places cover all of
    // its edits and not just the last one.
    const TestSource& from = merge ? history_[undoIndex_ - 1].source : source_;
    const auto [before, after] = places ? *places : changedPlaces(from, next);
    if (merge) {
        history_[undoIndex_].source = next;
        history_[undoIndex_].before = before;
        history_[undoIndex_].after = after;
    } else {
        // A new step after undoing discards the states that could be redone. If the saved state
        // was among them, -1 marks that no state in the history matches the disk.
        history_.resize(undoIndex_ + 1);
        if (savedIndex_ > undoIndex_) savedIndex_ = -1;
        history_.append({next, what, before, after});
        ++undoIndex_;
        // Removing the oldest state shifts the others down by one, so both indexes follow. Saved
        // index 0 becomes -1 here, as its state is gone.
        if (history_.size() > kHistory) {
            history_.removeFirst();
            --undoIndex_;
            --savedIndex_;
        }
    }
    mergeKey_ = mergeKey;
    source_ = std::move(next);
    check();
    emit changed();
}

QString EditorDocument::undoText() const {
    return canUndo() ? history_[undoIndex_].what : QString();
}

QString EditorDocument::redoText() const {
    return canRedo() ? history_[undoIndex_ + 1].what : QString();
}

// Entry i of the history holds a state and the step that led to it from entry i - 1. Undo
// therefore takes the place from the entry it leaves, while redo takes it from the entry it
// arrives at.
EditPlace EditorDocument::undo() {
    if (!canUndo()) return {};
    const EditPlace place = history_[undoIndex_].before;
    source_ = history_[--undoIndex_].source;
    // With the key cleared, the next edit starts a step of its own instead of merging into an
    // older one.
    mergeKey_.clear();
    check();
    emit changed();
    return place;
}

EditPlace EditorDocument::redo() {
    if (!canRedo()) return {};
    source_ = history_[++undoIndex_].source;
    mergeKey_.clear();
    check();
    emit changed();
    return history_[undoIndex_].after;
}

// The new question goes after row after: -1 puts it first, and a row past the end puts it last. It
// gets as many empty options as the test has, or kMinOptions when the test's count is unusable.
int EditorDocument::addQuestion(int after) {
    const qsizetype count = source_.questions.size();
    const int row = std::clamp(after + 1, 0, static_cast<int>(count));
    editAt(
        QStringLiteral("нов въпрос"),
        [&](TestSource& s) {
            SourceQuestion q;
            q.options = QStringList(std::max(s.options(), kMinOptions), QString());
            q.justification = QStringLiteral("?");
            s.questions.insert(row, q);
        },
        {}, std::pair{EditPlace{false, rowNear(row - 1, count)}, EditPlace{false, {row}}});
    return row;
}

// Rows are sorted, freed of duplicates and limited to existing questions first, because the
// arithmetic below relies on ascending order. Example: rows 1 and 3 give copies at 1+0+1 = 2 and
// 3+1+1 = 5.
QList<int> EditorDocument::duplicateQuestions(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const qsizetype count = source_.questions.size();
    rows.removeIf([&](int r) { return r < 0 || r >= count; });
    // Each copy goes right after its question; later rows move down by the copies before.
    QList<int> made;
    for (qsizetype k = 0; k < rows.size(); ++k)
        made.append(rows[k] + int(k) + 1);
    editAt(
        QStringLiteral("копие на въпрос"),
        [&](TestSource& s) {
            for (int at : made) {
                // Ascending insertion keeps the original at at - 1, since the earlier copies have
                // already shifted it. The comments stay with the original only.
                SourceQuestion copy = s.questions[at - 1];
                copy.comments.clear();
                s.questions.insert(at, copy);
            }
        },
        {}, std::pair{EditPlace{false, rows}, EditPlace{false, made}});
    return made;
}

void EditorDocument::removeQuestions(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const qsizetype count = source_.questions.size();
    rows.removeIf([&](int r) { return r < 0 || r >= count; });
    if (rows.isEmpty()) return;
    editAt(
        QStringLiteral("изтриване на въпрос"),
        [&](TestSource& s) {
            // From the last row to the first, so that a removal does not shift the rows still to
            // be removed.
            for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                s.questions.removeAt(*it);
        },
        {},
        std::pair{EditPlace{false, rows},
                  EditPlace{false, rowNear(rows.first(), count - rows.size())}});
}

// to is a gap between questions, counted before anything moves: 0 is before the first, count after
// the last. The moved questions end up side by side in their former order, and their new rows are
// returned.
QList<int> EditorDocument::moveQuestions(QList<int> rows, int to) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int count = static_cast<int>(source_.questions.size());
    rows.removeIf([&](int r) { return r < 0 || r >= count; });
    to = std::clamp(to, 0, count);
    // Taking out the rows above the gap moves it up by their number. Example: rows 1 and 3 of A B
    // C D E moved to gap 4 give before = 2 and at = 2, so the result is A C B D E with the moved
    // rows at 2 and 3.
    const int before =
        static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](int r) { return r < to; }));
    const int at = to - before;
    const QList<int> now = rowsFrom(at, at + int(rows.size()));
    editAt(
        QStringLiteral("преместване на въпрос"),
        [&](TestSource& s) {
            QList<SourceQuestion> moved;
            for (int r : rows)
                moved.append(s.questions[r]);
            for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                s.questions.removeAt(*it);
            for (qsizetype i = 0; i < moved.size(); ++i)
                s.questions.insert(at + i, moved[i]);
        },
        {}, std::pair{EditPlace{false, rows}, EditPlace{false, now}});
    return now;
}

// Adds the questions of another test at the end and returns the row of the first one added.
int EditorDocument::appendQuestions(const TestSource& from, const QString& what) {
    const int first = int(source_.questions.size());
    editAt(
        what,
        [&](TestSource& s) {
            // The larger option count of the two tests applies, so no option text is cut off: 4
            // and 6 give 6. setOptions runs after the questions are appended, so that the new ones
            // are brought to that count as well.
            const int options = std::max(s.options(), from.options());
            for (const SourceQuestion& q : from.questions)
                s.questions.append(q);
            for (auto it = from.pictures.cbegin(); it != from.pictures.cend(); ++it)
                if (!s.pictures.contains(it.key())) s.pictures.insert(it.key(), *it);
            s.setOptions(options);
        },
        {},
        std::pair{EditPlace{false, rowNear(first - 1, first)},
                  EditPlace{false, rowsFrom(first, first + int(from.questions.size()))}});
    return first;
}

// Gives the file name under which a picture should be kept, without storing it. The format is
// taken from the bytes, not from a file name, and reading the size checks the header as well.
std::optional<QString> EditorDocument::pictureName(const QByteArray& bytes, int question,
                                                   bool explanation, QString* error) const {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if ((format != "jpeg" && format != "png") || !reader.size().isValid()) {
        if (error) *error = QStringLiteral("Картинката трябва да е във формат JPEG или PNG");
        return std::nullopt;
    }
    // The same bytes already in the test keep their name, so one picture used twice is one file.
    for (auto it = source_.pictures.cbegin(); it != source_.pictures.cend(); ++it)
        if (*it == bytes) return it.key();
    // question counts from 0 but the name from 1: question 0 gives q01.jpg, or e01.jpg for an
    // explanation, then q01-2.jpg when that is taken.
    const QString stem = QStringLiteral("%1%2")
                             .arg(explanation ? QStringLiteral("e") : QStringLiteral("q"))
                             .arg(question + 1, 2, 10, QLatin1Char('0'));
    const QString suffix = format == "png" ? QStringLiteral(".png") : QStringLiteral(".jpg");
    for (int n = 1;; ++n) {
        const QString name =
            n == 1 ? stem + suffix : QStringLiteral("%1-%2%3").arg(stem).arg(n).arg(suffix);
        // Names differing only in letter case count as taken, in the test and in its folder alike,
        // because they would be one file on Windows.
        bool taken = false;
        for (auto it = source_.pictures.cbegin(); it != source_.pictures.cend(); ++it)
            taken = taken || it.key().compare(name, Qt::CaseInsensitive) == 0;
        if (!folder_.isEmpty()) taken = taken || QFile::exists(fileIgnoringCase(folder_, name));
        if (!taken) return name;
    }
}

// Checks the text that saving would write, not the fields, so the editor shows the loader's own
// faults. The line of each fault leads back through the written line list to a question, key and
// list item; a fault with no field of its own goes to place 0, the test table.
void EditorDocument::check() {
    faults_.clear();
    const WrittenSource written = writeTestSource(source_);
    const LoadedContent loaded = loadSourceFiles(
        {QStringLiteral("test.toml"), written.toml, source_.pictures}, PictureCheck::Header);
    for (const ContentFault& f : loaded.faults) {
        const SourcePlace p = written.place(f.line);
        faults_.append({std::max(p.question, 0), p.key, p.item, f.message});
    }
}

// The folder's path is hashed into a short name that is valid as a directory, so each test folder
// has its own copy. A test not yet saved anywhere uses "new".
QString EditorDocument::autosaveFolder() const {
    const QString key = folder_.isEmpty()
                            ? QStringLiteral("new")
                            : QString::fromLatin1(QCryptographicHash::hash(folder_.toUtf8(),
                                                                           QCryptographicHash::Sha1)
                                                      .toHex()
                                                      .left(16));
    return autosaveRoot_ + u'/' + key;
}

bool EditorDocument::writeAutosave() {
    // Over the copy before, never after removing it: an editor killed while writing leaves
    // that copy or this one.
    const QString folder = autosaveFolder();
    if (!writeSourceFiles(source_, folder, false, nullptr, &autosavedPictures_)) return false;
    // Only after the new test.toml is in place are pictures it no longer names deleted; until then
    // the previous copy may still need them. They are also dropped from the remembered ones, so
    // that a picture used again later is written again.
    const QStringList kept = referencedPictures(source_);
    autosavedPictures_.removeIf([&](const auto& it) { return !kept.contains(it.key()); });
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name != QStringLiteral("test.toml") && !kept.contains(name, Qt::CaseInsensitive))
            QFile::remove(folder + u'/' + name);
    return true;
}

void EditorDocument::discardAutosave() {
    QDir(autosaveFolder()).removeRecursively();
    autosavedPictures_.clear();
}

// Gives a copy only when it can be read and differs from the current test, so there is nothing to
// offer after an unchanged session.
std::optional<TestSource> EditorDocument::autosaved() const {
    if (!QFile::exists(autosaveFolder() + QStringLiteral("/test.toml"))) return std::nullopt;
    ReadSource copy = readTestSourceFolder(autosaveFolder());
    if (!copy.error.isEmpty() || sameTest(copy.source, source_)) return std::nullopt;
    return copy.source;
}

// Goes through edit(), so restoring is a step that can be undone, and the test counts as changed
// against the saved state.
void EditorDocument::restore(const TestSource& copy) {
    edit(QStringLiteral("възстановяване на автоматичното копие"), [&](TestSource& s) { s = copy; });
}

} // namespace izpit
