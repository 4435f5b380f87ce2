#pragma once

class QCoreApplication;

// Qt's own texts (the standard buttons, file and folder dialogs, edit menus) in Chinese, whatever
// the machine's locale: the program speaks Chinese only. False when the translation is not
// installed; Qt then keeps its English texts.
bool installChineseTranslation(QCoreApplication& app);

// The locale Qt formats its own texts in, Chinese: the file dialog shows the dates of files in the
// system locale's form and the types of files in the default locale's language, so both become
// Chinese, also on a machine set to LANG=C. Must run before the application object exists and
// before any other use of QLocale.
void useChineseLocale();
