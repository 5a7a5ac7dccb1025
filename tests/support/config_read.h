#pragma once
// A configuration file read back as the program reads it, for the tests of what writes one.

#include "config/config_file.h"
#include "config/settings_model.h"
#include "config/settings_schema.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace izpit::testing {

inline std::int16_t value(const ConfigSettings& s, const char* name) {
    const std::optional<int> index = settingIndex(QString::fromLatin1(name));
    if (!index) throw std::runtime_error(std::string("no setting ") + name);
    return s.values[std::size_t(*index)];
}

// What the program itself reads from the file.
inline ConfigData readBack(const QString& path, const QString& code) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    return readConfig(f.readAll(), code);
}

inline std::vector<GradeEntry> gradesOf(const ConfigData& d) {
    std::vector<GradeEntry> g;
    for (int k = 1; k <= d.gradeCount; ++k)
        g.push_back({d.gradeLimits[std::size_t(k)], d.gradeNames[std::size_t(k)]});
    return g;
}

inline bool sameGrades(const std::vector<GradeEntry>& a, const std::vector<GradeEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.limit == y.limit && x.name == y.name;
    });
}

} // namespace izpit::testing
