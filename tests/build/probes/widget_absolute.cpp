// Must not compile as core code: a widget header by its full path.
#include QT_WIDGETS_HEADER
