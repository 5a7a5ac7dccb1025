#pragma once
// The test on paper for when the lab is down: a PDF (A4) with the title, lines for the name,
// number and class, the numbered questions with their pictures and lettered options to tick,
// and the answer key on a page of its own; optionally in shuffled variants, each with its key.

#include "content/test_source.h"

#include <QList>
#include <QString>

namespace izpit {

struct PaperQuestion {
    int question = 0;   // index into TestSource::questions
    QList<int> options; // option numbers (1..) in printed order
};

struct PaperVariant {
    int number = 0; // 0: the test's own order
    QList<PaperQuestion> questions;
};

// Variant 0 keeps the test's order; variants 1.. shuffle questions and options, the same way on
// every run and every system, so a key printed again still fits.
PaperVariant paperVariant(const TestSource& source, int number);

struct KeyRow {
    int number = 0;  // printed question number
    QString letters; // right letters as printed, "Б" or "А, В"
    QString weight;
};
QList<KeyRow> paperKey(const TestSource& source, const PaperVariant& variant);

// Needs a QGuiApplication (fonts). variants 0: one paper in the test's order. Returns a fault in
// Bulgarian, empty when written.
QString writePaper(const TestSource& source, const QString& pdfPath, int variants);

} // namespace izpit
