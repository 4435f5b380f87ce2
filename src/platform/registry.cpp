/*
 * Maps registry keys onto sections of an IniFile. A root and a key path joined by a backslash name
 * the section, and one key at a time is opened so the value calls work in its section. With no key
 * open, reads give an empty string and writes fail.
 */
#include "registry.h"

namespace {
const QChar backslash(QLatin1Char('\\'));

// The registry's unnamed default value; "@" is how .reg files write it.
QString valueKey(const QString& name) {
    // An empty name is stored under "@".
    return name.isEmpty() ? QStringLiteral("@") : name;
}
}  // namespace

Registry::Registry(const QString& filePath) : m_file(filePath) {}

QString Registry::sectionName(const QString& root, const QString& key) {
    QString path = key;
    while (path.startsWith(backslash)) path.remove(0, 1);
    while (path.endsWith(backslash)) path.chop(1);
    // For example, root "HKEY_CURRENT_USER" with key "\Software\App\" gives
    // "HKEY_CURRENT_USER\Software\App"; an empty key gives the root alone.
    return path.isEmpty() ? root : root + backslash + path;
}

bool Registry::keyExists(const QString& root, const QString& key) const {
    const QString name = sectionName(root, key);
    if (m_file.sectionExists(name)) return true;
    // A key holding only subkeys has no section of its own, as in the registry it still exists.
    const QString parentOf = name + backslash;
    for (const QString& section : m_file.sections()) {
        if (section.startsWith(parentOf, Qt::CaseInsensitive)) return true;
    }
    return false;
}

bool Registry::openKey(const QString& root, const QString& key, bool create) {
    // Closing first means a failed open leaves no key open.
    closeKey();
    const QString name = sectionName(root, key);
    if (!keyExists(root, key)) {
        if (!create || !m_file.ensureSection(name)) return false;
    }
    m_openSection = name;
    return true;
}

void Registry::closeKey() {
    m_openSection.clear();
}

QString Registry::readString(const QString& name) const {
    if (m_openSection.isEmpty()) return {};
    return m_file.readString(m_openSection, valueKey(name));
}

bool Registry::writeString(const QString& name, const QString& value) {
    if (m_openSection.isEmpty()) return false;
    return m_file.writeString(m_openSection, valueKey(name), value);
}
