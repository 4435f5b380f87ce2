#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

// Reading a certification-result package: the bytes of the ZIP the operator chose in, the rows of
// its document out. No database and no widgets, so that every input can be thrown at it.
namespace importreader {

enum class Format {
    Rz00101,  // certification results, rows of eleven or twelve children
    Rz00102,  // certified-consistent list, rows of eight children
};

QString typeCode(Format format);

// The largest document we inflate. Results of a month stay far below it; a package claiming more,
// or inflating to more than its header said, is refused before it can fill the memory.
constexpr qint64 maxDocumentBytes = 64LL * 1024 * 1024;

struct ResultRow {
    QString fpdm;
    QString fphm;
    QString nsdjh;  // buyer's tax id
    QString xfdjh;  // seller's tax id
    QDate kprq;
    qint64 jhjjeFen = 0;
    qint64 jhjseFen = 0;
    QString mw;  // empty in an RZ00102 row
    QString sy;  // empty in an RZ00102 row, and where the authority left it out
    QString jg;  // "00" for every RZ00102 row
    QDate rq;
};

enum class Refusal {
    None,
    NotAPackage,  // not a ZIP, no document of the expected name at its root, a document too large or damaged
    WrongType,    // typeRead holds what the document says it is
    WrongTaxId,
    // Not well-formed XML in an encoding read here, entities declared, no head or data, a head value
    // missing, a row count that is not the rows.
    Malformed,
};

struct ReadResult {
    Refusal refusal = Refusal::None;
    QString typeRead;
    std::vector<ResultRow> rows;
    // Rows left out because a value they need is missing or does not read: "code number" each.
    QStringList refusedRows;

    bool ok() const { return refusal == Refusal::None; }
};

// The entry the package must hold: its own file name less the last four characters, + ".xml".
QString expectedEntryName(const QString& packagePath);

// The entry named entryName at the package's root, inflated; other entries are never read.
// Refusal NotAPackage when there is none or it cannot be read.
struct Entry {
    Refusal refusal = Refusal::None;
    QByteArray bytes;
};
Entry readEntry(const QByteArray& zipBytes, const QString& entryName);

// A document's rows; taxId is the enterprise's that the document must be addressed to.
ReadResult readDocument(const QByteArray& xml, Format format, const QString& taxId);

// Both steps.
ReadResult readPackage(const QByteArray& zipBytes, const QString& entryName, Format format, const QString& taxId);

}  // namespace importreader
