#pragma once
// Windows-1251, the code page of every file of a test. A character the code page lacks is
// written as "?"; it never spills into a neighbouring field.

#include <QByteArray>
#include <QString>

namespace izpit {

QByteArray encode1251(const QString& text);
QString decode1251(const QByteArray& bytes);
// The byte of one character, or '?' when the code page lacks it.
unsigned char byte1251(QChar c);
QChar char1251(unsigned char b);

} // namespace izpit
