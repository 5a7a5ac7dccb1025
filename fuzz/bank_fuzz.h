// A question bank's bytes as importBank receives them, in one format (IZPIT_BANK_FORMAT, set by
// each target's file): the encoding found, the file read, the questions made to fit a test, the
// report. Whatever the bytes, the result keeps its promises (below), and a test it imports is
// written as test.toml, read back unchanged, and passes the check as izpit-content's import says.
#include "bank/import.h"
#include "content/limits.h"
#include "content/loader.h"
#include "content/test_source.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <cstddef>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Moodle XML embeds pictures: as in the picture target, huge headers are not worth the time.
    QImageReader::setAllocationLimit(16);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace izpit;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ImportResult r = importBank(
        bytes, ImportSettings{BankFormat::IZPIT_BANK_FORMAT, {}, QStringLiteral("banka")});
    const QStringList report = r.report(QStringLiteral("banka.txt"));
    // A broken promise: the report and which promise, so that the log shows it, then the crash.
    const auto fail = [&](const char* what) {
        qWarning("%s\nbank: %s", qPrintable(report.join(u'\n')), what);
        __builtin_trap();
    };
    // A fault is the whole report; otherwise the format is the one asked for, and the counts.
    if (report.isEmpty() || (!r.fault.isEmpty() && (report.size() != 1 || r.imported != 0)))
        fail("a fault is the whole report");
    if (!r.fault.isEmpty()) return 0;
    if (r.format != BankFormat::IZPIT_BANK_FORMAT || r.skipped() < 0 || r.changed() < 0)
        fail("the format or the counts");
    if (r.imported == 0) return 0;

    // What an imported test is: at most the slots, one number of options 2..6 for every
    // question, each with a right and a wrong one.
    const TestSource& s = r.source;
    const int options = s.options();
    if (r.imported != s.questions.size() || r.imported > kQuestionSlots || options == 0)
        fail(qPrintable(u"imported %1, questions %2, options %3"_s.arg(r.imported)
                            .arg(s.questions.size())
                            .arg(s.optionCount)));
    for (const SourceQuestion& q : s.questions)
        if (q.options.size() != options || q.rightCount() < 1 || q.rightCount() >= options)
            fail(qPrintable(
                u"options %1 of %2, mask %3"_s.arg(q.options.size()).arg(options).arg(q.mask)));

    // Written as the import writes it and read back as the editor reads it: the same source.
    const WrittenSource written = writeTestSource(s);
    ReadSource back = readTestSourceText(written.toml);
    if (!back.error.isEmpty()) fail(qPrintable(u"written, not TOML: "_s + back.error));
    back.source.pictures = s.pictures; // beside test.toml, not in it
    if (back.source != s) {
        // Which question and field came back other than written, for the log.
        QString where = u"[test]"_s;
        for (qsizetype k = 0; k < s.questions.size() && k < back.source.questions.size(); ++k) {
            const SourceQuestion &a = s.questions[k], &b = back.source.questions[k];
            if (a == b) continue;
            where = QString::fromLatin1(
                u"question %1: text \"%2\" / \"%3\", options \"%4\" / \"%5\", explanation "
                u"\"%6\" / \"%7\", help \"%8\" / \"%9\""_s.arg(k + 1)
                    .arg(a.text, b.text, a.options.join(u'|'), b.options.join(u'|'),
                         a.explanation.join(u'|'), b.explanation.join(u'|'), a.help, b.help)
                    .toUtf8()
                    .toPercentEncoding(" "));
            break;
        }
        fail(qPrintable(u"read back otherwise: "_s + where));
    }

    // What it writes, pictures decoded, passes izpit-content check (once it has the questions a
    // test needs).
    if (s.questions.size() >= kMinQuestions) {
        const SourceFiles files{QStringLiteral("banka/test.toml"), written.toml, s.pictures};
        const LoadedContent checked = loadSourceFiles(files, PictureCheck::Decode);
        for (const ContentFault& f : checked.faults)
            qWarning("imported: %s", qPrintable(f.toString()));
        if (!checked.ok()) fail("the check finds faults");
    }
    return 0;
}
