#pragma once
// Result files of made-up runs, written by the program's own result writer: for the tests of
// izpit-results and for a demonstration folder.

#include "config/config_file.h"
#include "content/store.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace izpit::tally::sample {

struct Answer {
    QString marks; // marks in content order ("0100"); empty leaves the question unanswered
    int seconds = 0;
    bool hint = false;
    bool help = false;
    bool explanation = false;
    QString argument; // typed argument of a question that asks for one
};

struct Run {
    QString name;
    QString number;
    QString className;
    std::int16_t kind = 1; // result file kind: 1 CSV, 3 TXT
    std::int16_t resultNumber = 1;
    QList<Answer> answers; // element k-1 for question k; missing ones are unanswered
};

// The file name the program gives the run's result file.
QString fileName(const ContentStore& content, const Run& run);

// The file at the end of the run: the summary line, the question rows and the arguments.
QByteArray finishedFile(const ContentStore& content, const ConfigSettings& settings,
                        const Run& run);

// The file of a run that started and never ended: the header line only.
QByteArray startedFile(const ContentStore& content, const ConfigSettings& settings, const Run& run,
                       const QDateTime& when);

// The right marks of question k in content order.
QString rightMarks(const ContentStore& content, int k);

} // namespace izpit::tally::sample
