#pragma once
// SETTINGS.toml, the teacher's description of a configuration file, read into ConfigSettings.

#include "config/config_file.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace izpit {

struct SettingsDiagnostic {
    int line = 1;
    int column = 1;
    QString message;
};

struct SettingsFile {
    std::optional<ConfigSettings> settings; // set only when there are no errors
    std::vector<SettingsDiagnostic> errors;
};

// A version other than the program's own is refused unless anyVersion is set: the program
// would refuse such a file with message 58.
SettingsFile parseSettingsToml(const QByteArray& utf8, const QString& path,
                               bool anyVersion = false);

} // namespace izpit
