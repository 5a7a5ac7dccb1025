// Must not compile as core code: a widget header through the module folder.
#include <QtWidgets/QWidget>
