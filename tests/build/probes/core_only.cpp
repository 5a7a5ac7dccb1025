// Compiles as core code: the guard leaves Qt's core and gui headers alone.
#include <QImage>
#include <QString>
#include <QtGui/QColor>
