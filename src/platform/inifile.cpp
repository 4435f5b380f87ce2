#include "inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

#include "gbk.h"

namespace {

const QByteArray utf8Bom("\xEF\xBB\xBF");

// The name inside "[name]", or no value when the line is not a section header.
std::optional<QString> headerName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// Comment lines start with ';', as the platform's profile functions had it.
bool isComment(const QString& line) {
    return line.trimmed().startsWith(QLatin1Char(';'));
}

// The key of a "key=value" line, or no value for any other line.
std::optional<QString> keyName(const QString& line) {
    if (isComment(line) || headerName(line)) return std::nullopt;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return std::nullopt;
    return line.left(equals).trimmed();
}

QString valueOf(const QString& line) {
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value or name would start a line of its own and change the file's structure.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

IniFile::IniFile(const QString& path) : m_path(path) {
    reload();
}

void IniFile::reload() {
    m_lines.clear();
    m_gbk = false;
    m_bom = false;
    m_crlf = false;
    m_trailingNewline = true;

    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith(utf8Bom)) {
        m_bom = true;
        bytes.remove(0, utf8Bom.size());
    }
    QStringDecoder fromUtf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = fromUtf8.decode(bytes);
    if (fromUtf8.hasError()) {
        // Files made by the Windows program are in the ANSI code page of a Chinese system.
        m_gbk = true;
        text = gbk::decode(bytes);
    }
    if (text.isEmpty()) return;

    m_crlf = text.contains(QLatin1String("\r\n"));
    m_lines = text.split(QLatin1Char('\n'));
    m_trailingNewline = text.endsWith(QLatin1Char('\n'));
    if (m_trailingNewline) m_lines.removeLast();
    if (m_crlf) {
        for (QString& line : m_lines) {
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        }
    }
}

bool IniFile::save() {
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text = m_lines.join(eol);
    if (m_trailingNewline && !m_lines.isEmpty()) text += eol;

    QByteArray bytes;
    if (m_gbk) {
        bytes = gbk::encode(text);
    } else {
        QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        bytes = toUtf8.encode(text);
        if (m_bom) bytes.prepend(utf8Bom);
    }

    // Written whole and then put in place, so a failure half-way never leaves half a file; where the
    // folder does not allow that, the file is written in place.
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

int IniFile::findSection(const QString& section) const {
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = headerName(m_lines.at(i));
        if (name && sameName(*name, section)) return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const {
    int i = sectionLine + 1;
    while (i < m_lines.size() && !headerName(m_lines.at(i))) ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString& key) const {
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const auto name = keyName(m_lines.at(i));
        if (name && sameName(*name, key)) return i;
    }
    return -1;
}

int IniFile::insertionPoint(int sectionLine) const {
    // After the section's last line that has something on it, so the blank lines that set the next
    // section apart stay in front of it.
    int i = sectionEnd(sectionLine);
    while (i > sectionLine + 1 && m_lines.at(i - 1).trimmed().isEmpty()) --i;
    return i;
}

void IniFile::appendLine(const QString& line) {
    // The text after a last line without a line break must not run into the new line.
    m_trailingNewline = true;
    m_lines.append(line);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const int header = findSection(section);
    if (header < 0) return defaultValue;
    const int line = findKey(header, key);
    return line < 0 ? defaultValue : valueOf(m_lines.at(line));
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    const QString value = readString(section, key);
    if (value == QLatin1String("1") || sameName(value, QStringLiteral("true"))) return true;
    if (value == QLatin1String("0") || sameName(value, QStringLiteral("false"))) return false;
    return defaultValue;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QStringList IniFile::sections() const {
    QStringList result;
    for (const QString& line : m_lines) {
        const auto name = headerName(line);
        if (name && !result.contains(*name, Qt::CaseInsensitive)) result.append(*name);
    }
    return result;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList result;
    const int header = findSection(section);
    if (header < 0) return result;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const auto name = keyName(m_lines.at(i));
        if (name && !result.contains(*name, Qt::CaseInsensitive)) result.append(*name);
    }
    return result;
}

bool IniFile::canHold(const QString& text) const {
    if (m_gbk) return gbk::canEncode(text);
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArray bytes = toUtf8.encode(text);
    return !toUtf8.hasError();
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // Another IniFile (or program) may have written the file since it was read; its changes stay.
    reload();
    const QString cleanValue = oneLine(value);
    int header = findSection(section);
    if (header < 0) {
        appendLine(QLatin1Char('[') + oneLine(section) + QLatin1Char(']'));
        header = static_cast<int>(m_lines.size()) - 1;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        // Only the value changes; the key's spelling and the spacing around '=' stay as they were.
        QString& text = m_lines[line];
        qsizetype valueStart = text.indexOf(QLatin1Char('=')) + 1;
        while (valueStart < text.size() && text.at(valueStart).isSpace()) ++valueStart;
        text = text.left(valueStart) + cleanValue;
    } else {
        const int at = insertionPoint(header);
        const QString newLine = oneLine(key) + QLatin1Char('=') + cleanValue;
        if (at == m_lines.size()) {
            appendLine(newLine);
        } else {
            m_lines.insert(at, newLine);
        }
    }
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::eraseSection(const QString& section) {
    reload();
    bool changed = false;
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
        changed = true;
    }
    return !changed || save();
}

bool IniFile::deleteKey(const QString& section, const QString& key) {
    reload();
    const int header = findSection(section);
    if (header < 0) return true;
    bool changed = false;
    for (int line = findKey(header, key); line >= 0; line = findKey(header, key)) {
        m_lines.removeAt(line);
        changed = true;
    }
    return !changed || save();
}

bool IniFile::ensureSection(const QString& section) {
    reload();
    if (findSection(section) >= 0) return true;
    appendLine(QLatin1Char('[') + oneLine(section) + QLatin1Char(']'));
    return save();
}
