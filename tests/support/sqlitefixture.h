#pragma once

#include <QString>
#include <QStringList>

// Makes a small SQLite file from statements, for tests that need a database of their own layout.
// Returns false when a statement fails.
bool makeSqliteFile(const QString& path, const QStringList& statements);
// First column of the first row of a statement run on a file, for checking what a test wrote.
QVariant sqliteScalar(const QString& path, const QString& sql, const QVariantList& values = {});

// The running month totals of a data file as it keeps them, and as a fresh count of its invoices
// groups them: one "entry date|result|submitted|count|amount|tax" line per group in key order,
// amounts in fen. Equal texts are totals that are right.
QString keptMonthTotals(const QString& path);
QString countedMonthTotals(const QString& path);
