#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "importreader.h"

class Connection;

// Matching the rows of a result document to the stored invoices and staging them in dkdatain.
namespace importstaging {

// The tag written into `file` of every staged row: the last 40 characters of the package's path.
QString fileTag(const QString& packagePath);

struct Outcome {
    int staged = 0;
    // One entry per row left out: the key it was matched to, or empty when it matched no invoice.
    QStringList unmatched;
    // The smallest key staged by this document (empty when none was): its month is the one an
    // RZ00102 import marks.
    QString firstStagedKey;
};

// Stages the rows in one transaction: either all that match are staged, or (DbError) none.
// A row's index key must also name an invoice of the row's code and number; otherwise, and when
// the row has no key, the invoice is found by code and number. A row whose invoice is already
// staged is left out.
Outcome stage(Connection& data, const std::vector<importreader::ResultRow>& rows, importreader::Format format,
              const QString& fileTag);

// The operator's message on the rows left out; empty when there are none.
QString unmatchedText(const QStringList& unmatched);

}  // namespace importstaging
