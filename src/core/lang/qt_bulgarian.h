#pragma once
// Qt's own Bulgarian texts (the buttons of its dialogs): from the system's Qt translations, else
// from the copy a Windows build carries in its resources.

class QTranslator;

namespace izpit {

bool loadQtBulgarian(QTranslator& translator);

} // namespace izpit
