#pragma once

class QCoreApplication;

// Qt's own texts (the standard buttons, file and folder dialogs, edit menus) in Chinese, whatever
// the machine's locale: the program speaks Chinese only. False when the translation is not
// installed; Qt then keeps its English texts.
bool installChineseTranslation(QCoreApplication& app);
