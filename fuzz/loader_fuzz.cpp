// test.toml text as a teacher may write it; its pictures are looked for in a small fixture.
#include "content/loader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const izpit::LoadedContent c = izpit::loadTestSourceText(text, QStringLiteral(IZPIT_PICTURES));
    for (const izpit::ContentFault& f : c.faults)
        f.toString();
    return 0;
}
