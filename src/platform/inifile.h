#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A Windows-style INI file: sections and keys compare without regard to case, values are trimmed,
// and a write changes only its own line, keeping comments, order and everything else of the file.
// Every write is saved at once (as the platform's profile functions did). A file that is not valid
// UTF-8 is read as GBK and written back in GBK.
class IniFile {
public:
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }
    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    // Whether text, written into the file, reads back as it is: a GBK file turns characters outside
    // GBK into '?', and no file keeps half of a surrogate pair.
    bool canHold(const QString& text) const;

    // Each returns false when the file could not be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool eraseSection(const QString& section);
    bool deleteKey(const QString& section, const QString& key);
    // Adds an empty section when there is none of that name (an existing one is left as it is).
    bool ensureSection(const QString& section);

    // Re-reads the file from disk.
    void reload();

private:
    bool save();
    int findSection(const QString& section) const;  // index of the header line, -1 if none
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;      // index one past the section's last line
    int insertionPoint(int sectionLine) const;  // where a new key of the section goes
    void appendLine(const QString& line);

    QString m_path;
    QStringList m_lines;
    bool m_gbk = false;
    bool m_bom = false;             // a UTF-8 byte order mark to write back
    bool m_crlf = false;            // lines end in "\r\n"
    bool m_trailingNewline = true;  // the last line ends in a line break
};
