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

SettingsFile parseSettingsToml(const QByteArray& utf8, const QString& path);

} // namespace izpit
