/*
 * Loads the first Bulgarian qtbase catalogue found, Qt's own folder before the :/i18n resource;
 * installing the translator is left to the caller, also on success.
 */
#include "lang/qt_bulgarian.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace izpit {

bool loadQtBulgarian(QTranslator& translator) {
    for (const QString& dir :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath), QStringLiteral(":/i18n")})
        if (translator.load(QLocale(QLocale::Bulgarian), QStringLiteral("qtbase"),
                            QStringLiteral("_"), dir))
            return true;
    return false;
}

} // namespace izpit
