#pragma once
// A small school year of result files (tests/fixtures/results/year: 45 runs of the shipped test
// in three classes, and a class of odd files: a grade with a comma, marks with blanks, a weight
// with a fraction, argument lines with separators, a UTF-8 file, a header left above the
// summary, a file that is no result file, an interrupted run) and the tables izpit-results made
// of it before its rows were made compact (year-summary.tsv, year-questions.tsv and the error
// lines, year-errors.txt). The files get fixed times, so that the date column is the same on
// every machine; paths in the tables start with "YEAR".

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace izpit::testing {

inline QString yearFixture(const char* name) {
    return QStringLiteral(IZPIT_FIXTURES "/results/") + QString::fromUtf8(name);
}

inline QString fixtureText(const char* name) {
    QFile f(yearFixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

// The year copied into dir/year, each file's time a minute after the one before it in the order
// of their paths, from 4 May 2026 8:00 local time; the folder's path.
inline QString preparedYear(const QTemporaryDir& dir) {
    const QString from = yearFixture("year");
    const QString to = dir.path() + QStringLiteral("/year");
    QStringList files;
    for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(from).relativeFilePath(it.next());
    files.sort();
    const QDateTime first(QDate(2026, 5, 4), QTime(8, 0));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString target = to + u'/' + files[i];
        EXPECT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        EXPECT_TRUE(QFile::copy(from + u'/' + files[i], target)) << target.toStdString();
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(first.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
    return to;
}

} // namespace izpit::testing
