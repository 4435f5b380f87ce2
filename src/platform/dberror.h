#pragma once

#include <QString>
#include <stdexcept>

// A database operation that failed; what() is the text shown to the operator.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What an operator reads for a failure SQLite reported with result code `code` (primary or
// extended) and text `sqliteText`: for the failures an operator can meet and act on (read-only,
// disk full, locked or busy, damaged, cannot open, disk error) a Chinese sentence saying what to do,
// followed by SQLite's own text in parentheses for support; for any other failure SQLite's text.
QString databaseErrorText(int code, const QString& sqliteText);
