#pragma once
// The TOML reader's own messages, which are English, retold in Bulgarian for the teacher. Every
// reader of a teacher's TOML (test sources, settings files) reports its syntax faults through this.

#include <QString>

namespace izpit {

// description: the reader's text, "Error while parsing SCOPE: REASON".
QString bulgarianTomlError(const QString& description);

} // namespace izpit
