#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <stdexcept>

#include "sqlcondition.h"

class Connection;
class QIODevice;

// The exchange documents sent to certification. The authority's software finds every element by
// its position among its siblings, so the element orders written here are the format itself.
namespace exchangedoc {

enum class Type {
    Pending,              // "RZ00100": invoices awaiting certification, with barcode data and goods lines
    CertifiedConsistent,  // "RZ00102": invoices certified as consistent
};

QString typeCode(Type type);

struct Head {
    QString taxId;           // nsr
    QString enterpriseName;  // qymc
    QDate written;           // scrq
};

class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Type code, tax id and the moment as YYYYMMDDhhnnss, nothing between them.
QString baseName(Type type, const QString& taxId, const QDateTime& moment);

// Writes the document of the invoices of dktemp that `where` selects, in the order of their index
// key, as GBK bytes to out (characters GBK lacks as character references). Returns the rowids of
// the invoices written, in document order. Throws DbError when the rows cannot be read and
// WriteError when out refuses the bytes.
QVector<qint64> write(Connection& data, const SqlCondition& where, Type type, const Head& head, QIODevice& out);

// Rowids as one JSON array: the form in which one statement takes any number of them (json_each).
QString rowIdArray(const QVector<qint64>& rows);

// The values as the documents carry them.
QString textValue(const QVariant& stored);    // "null" for an empty text
QString amountValue(const QVariant& stored);  // "0.00"
QString dateValue(const QVariant& stored);    // "YYYYMMDD", "20000101" for no date

}  // namespace exchangedoc
