// test.toml text as the editor opens it (comments and all), saved, and opened again. What the
// reader and writer promise (content/test_source.h, and the README's editor section):
// - what the writer writes is TOML the reader reads, and read again it is the source that was
//   written: every field, and every whole-line comment above a key or table header that the
//   writer writes (a comment above a key the source does not keep goes with the key, and the
//   declared question count becomes the real one);
// - written again, it is the same text (saving twice changes nothing);
// - a file the loader takes without a fault gives the loader the same lists once saved.
#include "content/limits.h"
#include "content/loader.h"
#include "content/test_source.h"
#include "lang/basic.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace izpit;
using namespace Qt::Literals::StringLiterals;

// The comments a written source keeps: those above the keys the writer writes.
QMap<QString, QStringList> keptComments(const QMap<QString, QStringList>& comments,
                                        const QStringList& keys) {
    QMap<QString, QStringList> out;
    for (auto it = comments.cbegin(); it != comments.cend(); ++it)
        if (keys.contains(it.key()) && !it.value().isEmpty()) out.insert(it.key(), it.value());
    return out;
}

QStringList writtenTestKeys(const TestSource& s) {
    QStringList keys{{},        u"subject"_s,   u"theme"_s,  u"credit"_s,
                     u"code"_s, u"questions"_s, u"options"_s};
    if (s.masksCaption) keys << u"masks_caption"_s;
    if (s.weightsCaption) keys << u"weights_caption"_s;
    if (!s.startPicture.isEmpty()) keys << u"start_picture"_s;
    if (!s.remarks.isEmpty()) keys << u"remarks"_s;
    if (!s.introduction.isEmpty()) keys << u"introduction"_s;
    if (!s.literature.isEmpty()) keys << u"literature"_s;
    if (!s.material.isEmpty()) keys << u"material"_s;
    return keys;
}

QStringList writtenQuestionKeys(const SourceQuestion& q) {
    QStringList keys{{},        u"help"_s,        u"text"_s, u"answer_help"_s, u"options"_s,
                     u"info"_s, u"explanation"_s, u"mask"_s, u"weight"_s};
    if (q.justification) keys << u"justification"_s;
    if (!q.picture.isEmpty()) keys << u"picture"_s;
    if (!q.explanationPicture.isEmpty()) keys << u"explanation_picture"_s;
    if (q.pictureFlag) keys << u"picture_flag"_s;
    if (q.explanationPictureFlag) keys << u"explanation_picture_flag"_s;
    return keys;
}

// The source as its written text promises to give it back.
TestSource promised(TestSource s) {
    const auto declared = strictNumber(s.questionCount);
    if (!declared || *declared != s.questions.size())
        s.questionCount = QString::number(s.questions.size());
    s.comments = keptComments(s.comments, writtenTestKeys(s));
    for (SourceQuestion& q : s.questions)
        q.comments = keptComments(q.comments, writtenQuestionKeys(q));
    return s;
}

bool sameLists(const ContentStore& a, const ContentStore& b) {
    for (int list = 0; list <= static_cast<int>(ListName::GraO_Flags); ++list)
        for (int k = 0; k <= kQuestionSlots; ++k)
            if (a.rows(static_cast<ListName>(list), k) != b.rows(static_cast<ListName>(list), k))
                return false;
    return true;
}

// On a failure, what the two sources hold, so that a finding can be read from the log.
QString described(const TestSource& s) {
    QStringList out{u"header comments: "_s + s.headerComments.join(u'|'),
                    u"questions: "_s + s.questionCount};
    for (auto it = s.comments.cbegin(); it != s.comments.cend(); ++it)
        out << u"  comment [test].%1: %2"_s.arg(it.key(), it.value().join(u'|'));
    for (const SourceQuestion& q : s.questions)
        for (auto it = q.comments.cbegin(); it != q.comments.cend(); ++it)
            out << u"  comment [question].%1: %2"_s.arg(it.key(), it.value().join(u'|'));
    return out.join(u'\n') + u'\n' + QString::fromUtf8(writeTestSource(s).toml);
}

[[noreturn]] void fail(const char* what, const TestSource& a, const TestSource& b) {
    qWarning("%s\n--- first:\n%s\n--- second:\n%s", what, qPrintable(described(a)),
             qPrintable(described(b)));
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ReadSource first = readTestSourceText(text);
    if (!first.error.isEmpty()) return 0;
    const WrittenSource written = writeTestSource(first.source);
    if (written.lines.size() != written.toml.count('\n')) __builtin_trap();
    const ReadSource second = readTestSourceText(written.toml);
    if (!second.error.isEmpty()) __builtin_trap();
    if (second.source != promised(first.source))
        fail("read again, the source differs", promised(first.source), second.source);
    if (writeTestSource(second.source).toml != written.toml)
        fail("written again, the text differs", first.source, second.source);

    const QString dir = QStringLiteral(IZPIT_PICTURES);
    const LoadedContent before = loadTestSourceText(text, dir, PictureCheck::None);
    if (before.ok()) {
        const LoadedContent after = loadTestSourceText(written.toml, dir, PictureCheck::None);
        for (const ContentFault& f : after.faults)
            qWarning("saved: %s", qPrintable(f.toString()));
        if (!after.ok() || !sameLists(before.store, after.store)) __builtin_trap();
    }
    return 0;
}
