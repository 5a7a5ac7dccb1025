#pragma once
// A teacher's folder of result files, all written by the program's writer: the files of two
// whole runs through the window, made-up runs of the small test in three classes (CSV and TXT,
// arguments, a name the code page lacks) and of the shipped test, an interrupted run, a damaged
// file, and a configuration that is no result file.

#include "content/loader.h"
#include "sample_runs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace izpit::testing {

inline QString u8(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline ConfigSettings gradeScale() {
    ConfigSettings s;
    s.values[cfg::HintPenalty] = 50;
    s.grades = {{50, u8("Среден (3.00)")}, {63, u8("Добър (4.00)")}, {88, u8("Отличен (6.00)")}};
    return s;
}

// Answers of the small test (six questions, four options) in content order.
inline tally::sample::Answer right(const ContentStore& c, int k, int seconds = 5) {
    tally::sample::Answer a;
    a.marks = tally::sample::rightMarks(c, k);
    a.seconds = seconds;
    return a;
}
inline tally::sample::Answer wrongOn(int seconds = 5) {
    tally::sample::Answer a;
    a.marks = QStringLiteral("0001");
    a.seconds = seconds;
    return a;
}

struct ClassFolder {
    QTemporaryDir dir;
    LoadedContent small = loadTestSource(QStringLiteral(IZPIT_FIXTURES "/small"));
    LoadedContent shipped = loadTestSource(QStringLiteral(IZPIT_SOURCE_DIR "/content/mnozhestva"));
    ConfigSettings settings = gradeScale();

    QString path(const QString& relative) const { return dir.path() + u'/' + relative; }

    void add(const QString& folder, const ContentStore& c, const tally::sample::Run& run) {
        writeFile(path(folder + u'/' + tally::sample::fileName(c, run)),
                  tally::sample::finishedFile(c, settings, run));
    }

    ClassFolder() {
        using tally::sample::Answer;
        using tally::sample::Run;
        EXPECT_TRUE(small.ok() && shipped.ok());
        const ContentStore& c = small.store;
        // The files two whole runs through the window leave (their tests compare them byte
        // for byte).
        for (const char* name : {"PROBA07.CSV", "PROBA012.TXT"})
            writeFile(path(u8("10б/TEST/") + QString::fromLatin1(name)),
                      fileBytes(QStringLiteral(IZPIT_FIXTURES "/results/window/") +
                                QString::fromLatin1(name)));
        // All right, with a hint on 2 and an argument over two lines with commas in it.
        Answer q2 = right(c, 2, 20);
        q2.hint = true;
        Answer q3 = right(c, 3, 30);
        q3.argument = u8("Защото, казано накратко,\nе вярно \"винаги\"");
        q3.explanation = true;
        add(u8("10б/TEST"), c,
            {u8("Петър Колев"),
             QStringLiteral("3"),
             u8("10б"),
             1,
             1,
             {right(c, 1, 10), q2, q3, right(c, 4), right(c, 5), right(c, 6)}});
        // Nothing answered, in a TAB file.
        add(u8("11в/TEST"), c, {u8("Ана Иванова"), QStringLiteral("1"), u8("11в"), 3, 2, {}});
        // A name the code page lacks, in a folder whose name it lacks too.
        Answer help1 = right(c, 1, 8);
        help1.help = true;
        add(u8("9а Ωμέγα/TEST"), c,
            {u8("Zoë Ωмега"),
             QStringLiteral("2"),
             u8("9а"),
             1,
             3,
             {help1, wrongOn(), right(c, 3), wrongOn(), Answer{}, right(c, 6)}});
        // Two runs of the shipped test.
        const ContentStore& m = shipped.store;
        QList<Answer> allRight, firstHalf;
        for (int k = 1; k <= 21; ++k) {
            allRight << right(m, k, 3);
            firstHalf << (k <= 10 ? right(m, k, 4) : Answer{});
        }
        add(u8("9а Ωμέγα/TEST"), m,
            {u8("Мила Тодорова"), QStringLiteral("5"), u8("9а"), 1, 1, allRight});
        add(u8("9а Ωμέγα/TEST"), m,
            {u8("Боян Стоянов"), QStringLiteral("6"), u8("9а"), 3, 2, firstHalf});
        // A run that never ended, beside its test's configuration.
        writeFile(path(QStringLiteral("lab/TEST/PROBA05.CSV")),
                  tally::sample::startedFile(c, settings,
                                             {u8("Х"), QStringLiteral("1"), u8("9а"), 1, 1, {}},
                                             QDateTime(QDate(2025, 3, 14), QTime(9, 30))));
        ConfigSettings cfg = settings;
        cfg.code = QStringLiteral("PROBA");
        writeFile(path(QStringLiteral("lab/TEST/PROBA.CFG")), *writeConfig(cfg));
        // A file cut off while being copied.
        const QByteArray whole = tally::sample::finishedFile(
            c, settings, {u8("Дамян"), QStringLiteral("4"), u8("9а"), 1, 6, {right(c, 1)}});
        writeFile(path(QStringLiteral("lab/TEST/PROBA06.CSV")), whole.left(whole.size() - 12));
    }

    // Every finished run: two whole runs, three made-up runs of the small test, two of the
    // shipped one; then the interrupted and the damaged file.
    static constexpr int kFinished = 7;
    static constexpr int kFiles = 9;
};

} // namespace izpit::testing
