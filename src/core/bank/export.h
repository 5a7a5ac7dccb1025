#pragma once
// A test source as a question bank for the school's Moodle: Moodle XML (pictures embedded) or
// GIFT (text only). Importing what is written gives back the same questions.

#include "content/test_source.h"

#include <QByteArray>
#include <QStringList>

namespace izpit {

struct BankExport {
    QByteArray bytes;
    QStringList notes; // what the format could not carry
};

BankExport exportMoodle(const TestSource& source);
BankExport exportGift(const TestSource& source);

// Moodle's fractions of a question's options: the right ones share 100, the wrong ones of a
// question with several right answers share -100, so that ticking everything earns nothing.
QList<double> moodleFractions(const SourceQuestion& q, int options);

} // namespace izpit
