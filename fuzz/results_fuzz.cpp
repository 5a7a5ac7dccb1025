// Result files as a teacher's folders may hold them: whatever the bytes, the reader says what it
// found or why it cannot read it, and a finished run's rows are whole.
#include "results/result_reader.h"

#include <cstddef>
#include <cstdint>

using namespace izpit::tally;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ResultRun r = parseResultFile(bytes, QStringLiteral("/x/PROBA01.CSV"), {});
    if ((r.kind == RunKind::Unreadable) == r.problem.isEmpty()) __builtin_trap();
    if (r.kind == RunKind::Complete && r.questions.isEmpty()) __builtin_trap();
    for (qsizetype i = 0; i < r.questions.size(); ++i) {
        const QuestionRecord& q = r.questions[i];
        if (q.number != i + 1 || q.given.size() != izpit::results::row::kMarksWidth ||
            q.key.size() != q.given.size() || q.help.size() != izpit::results::help::Count)
            __builtin_trap();
    }
    return 0;
}
