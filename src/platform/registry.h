#pragma once

#include <QString>

#include "inifile.h"

// Stand-in for the Windows registry: one file of the program folder, a section per key path
// ("HKEY_LOCAL_MACHINE\Software\..."). Key paths compare without regard to case; a leading
// backslash is ignored.
class Registry {
public:
    explicit Registry(const QString& filePath);

    bool keyExists(const QString& root, const QString& key) const;
    // Opens a key for the value calls below; with create, a missing key is made. False when it
    // does not exist (and create is false) or cannot be made.
    bool openKey(const QString& root, const QString& key, bool create);
    void closeKey();
    QString readString(const QString& name) const;
    bool writeString(const QString& name, const QString& value);

    static QString defaultFileName() { return QStringLiteral("registry.ini"); }

private:
    static QString sectionName(const QString& root, const QString& key);
    IniFile m_file;
    QString m_openSection;
};
