#pragma once
// Names of files looked up the way the test's drives compare them: without regard to letter case.

#include <QString>

namespace izpit {

// The path of the file in folder dir whose name equals name ignoring letter case, the exact
// name first; dir/name when there is none. dir may be a folder of the program's resources.
QString fileIgnoringCase(const QString& dir, const QString& name);

} // namespace izpit
