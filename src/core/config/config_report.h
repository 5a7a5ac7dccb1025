#pragma once
// What a configuration file holds, in words for the teacher: the report of `izpit-setup show`.

#include "config/config_file.h"

#include <QString>

namespace izpit {

// expectedCode: the test code the file's name stands for (CODE.CFG).
QString formatShow(const ConfigData& data, const QString& expectedCode);

} // namespace izpit
