#pragma once
// Reading result files back: one file into one run, and folders or files into a list of runs.
// A file that cannot be read becomes a run that says why; nothing is dropped.

#include "results/question_rows.h"
#include "results/result_format.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace izpit::tally {

enum class RunKind {
    Complete,    // the summary line and the question rows of a finished run
    Interrupted, // only the header line of the start: the run never reached its final write
    Unreadable,  // not a result file, or damaged; problem says why
};

struct ResultRun {
    QString path;
    QDateTime fileTime;
    RunKind kind = RunKind::Unreadable;
    QString problem; // why an unreadable file could not be read, in Bulgarian
    QString note;    // something worth knowing about a file that was read
    QString testCode;
    QString className;
    QString number; // number in class
    QString name;
    int percent = 0;
    QString grade;
    QString started; // date and time of the header line of an interrupted run
    QuestionRows questions;

    int totalSeconds() const;
    int answered() const;
    int right() const;
    int wrong() const;
    int hintsUsed() const;
    int explanationsRead() const;
};

// Files larger than this are no result file (70 questions with long arguments stay far below).
constexpr qint64 kMaxResultFileBytes = 4 * 1024 * 1024;

// One file's bytes; path and time only label the run.
ResultRun parseResultFile(const QByteArray& bytes, const QString& path, const QDateTime& fileTime);

// One file from disk.
ResultRun readResultFile(const QString& path);

// The places a reading visits, listed before any file is read.
struct Listing {
    struct Entry {
        QString path;         // absolute and clean
        bool regular = false; // a folder's listing found a regular file: it is only opened
        // A path that cannot be read at all, already said why; shared, as the entries of a
        // year are many and these few.
        std::shared_ptr<const ResultRun> settled;
    };
    QList<Entry> entries; // in reading order
    QStringList folders;  // every folder read, so that nothing is written there
};

// Folders are searched recursively for .CSV and .TXT files (any letter case); files named
// directly are read whatever their name. A path that is missing or a folder that cannot be
// listed becomes an unreadable entry. Each file is listed once, however often it is reached.
// Listing ends early when stop is set.
Listing listRuns(const QStringList& paths, const std::atomic<bool>* stop = nullptr);

// Reads the listing's files, several at once where there are many, and hands the runs over in
// the listing's order, a batch at a time, on the calling thread. When stop is set it ends after
// handing over what was read.
void readRuns(const Listing& listing, const std::function<void(QList<ResultRun>)>& deliver,
              const std::atomic<bool>* stop = nullptr);

// The test code of each interrupted run, from the finished runs and the configurations beside
// it.
void nameInterruptedRuns(QList<ResultRun>& runs);

struct Collection {
    QList<ResultRun> runs;
    QStringList folders; // every folder read, so that nothing is written there
};

// Lists, reads and names the runs of the paths, all at once.
Collection collectRuns(const QStringList& paths);

// The test code of an interrupted run, which only its file name carries: a code known from
// elsewhere that the name starts with, else the name without its result number.
QString codeFromFileName(const QString& baseName, const QStringList& knownCodes);

// The state of a run in words, for the tables.
QString kindText(const ResultRun& run);

// Whether path lies in one of the folders (or is one of them).
bool insideFolders(const QString& path, const QStringList& folders);

// The deepest folder that holds all the paths opened, a folder counting as itself and a file as
// its folder; empty when they share no more than the root of a disk, which says nothing.
QString commonFolder(const QStringList& opened);

// A run's path as the window shows it: below the common folder, or whole when there is none,
// with the system's separators.
QString shownPath(const QString& path, const QString& folder);

} // namespace izpit::tally
