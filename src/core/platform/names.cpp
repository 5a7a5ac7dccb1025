#include "platform/names.h"

#include <QDir>
#include <QFileInfo>

namespace izpit {

QString fileIgnoringCase(const QString& dir, const QString& name) {
    const QString exact = dir + u'/' + name;
    if (QFileInfo(exact).isFile()) return exact;
    // Every name is compared, not filtered by a pattern: a name may hold wildcard characters.
    for (const QString& entry : QDir(dir).entryList(QDir::Files, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir + u'/' + entry;
    return exact;
}

} // namespace izpit
