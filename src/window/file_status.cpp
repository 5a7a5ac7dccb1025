/*
 * Turns the platform's existence check into a status: 0 found, 1 not.
 */
#include "window/test_nach.h"

namespace izpit {

int Test_Nach::ReportFileStatus(const QString& filespec) {
    return platform.fileExists(filespec) ? 0 : 1;
}

} // namespace izpit
