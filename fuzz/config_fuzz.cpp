// Whole configuration files, as the program reads them: values, both unscramblers, grades.
#include "config/config_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const izpit::ConfigData d = izpit::readConfig(bytes, QStringLiteral(u"ТЕСТ"));
    // What the reader promises whatever the bytes: no grade beyond the records' count, and a
    // damage text exactly when something is damaged.
    if (d.gradeCount > izpit::kMaxGrades || d.damage.has_value() == d.damaged.empty())
        __builtin_trap();
    for (std::size_t i = 0; i + izpit::kRecordSize <= size; i += izpit::kRecordSize) {
        const QByteArray field = bytes.mid(static_cast<qsizetype>(i) + 12, 36);
        izpit::Unscramble_Text(field, 36);
        izpit::Fn_Decrypt(field);
    }
    return 0;
}
