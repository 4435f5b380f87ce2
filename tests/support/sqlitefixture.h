#pragma once

#include <QString>
#include <QStringList>

// Makes a small SQLite file from statements, for tests that need a database of their own layout.
// Returns false when a statement fails.
bool makeSqliteFile(const QString& path, const QStringList& statements);
// First column of the first row of a statement run on a file, for checking what a test wrote.
QVariant sqliteScalar(const QString& path, const QString& sql, const QVariantList& values = {});
