// Builds one installed database file from its SQL source:
//   dbbuild <output file> <source.sql> [--admin-password P] [--branch-password P]
// The passwords are stored hashed; they come from the build's settings, not from the sources.
#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <cstdio>

#include "passwordhash.h"

namespace {

// Prints to stderr and returns 1, which main passes on as its exit code.
int fail(const QString& text) {
    std::fprintf(stderr, "dbbuild: %s\n", qPrintable(text));
    return 1;
}

// Runs one statement with a single text parameter and succeeds only if it ends with SQLITE_DONE.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which belong to this function.
bool execBound(sqlite3* db, const char* sql, const QString& value) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return false;
    const QByteArray bytes = value.toUtf8();
    sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// Looks the table up in sqlite_master and returns true only if a row comes back.
bool tableExists(sqlite3* db, const char* table) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table, -1, SQLITE_STATIC);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return fail(QStringLiteral("usage: dbbuild <output> <source.sql> [--admin-password P] [--branch-password P]"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[2]);
    QString adminPassword, branchPassword;
    // Options are read in pairs. A last option without a value is ignored, since i + 1 must stay
    // below argc.
    for (int i = 3; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i];
        if (option == "--admin-password")
            adminPassword = QString::fromLocal8Bit(argv[i + 1]);
        else if (option == "--branch-password")
            branchPassword = QString::fromLocal8Bit(argv[i + 1]);
        else
            return fail(QStringLiteral("unknown option ") + QString::fromLocal8Bit(option));
    }

    QFile sqlFile(source);
    if (!sqlFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + source);
    const QByteArray sql = sqlFile.readAll();

    // The old output is removed first and the database is built under a .part name. A failed build
    // therefore leaves no output, and the rename at the end gives the finished file its name.
    QFile::remove(output);
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(partial).constData(), &db) != SQLITE_OK)
        return fail(QStringLiteral("cannot create ") + partial);

    char* error = nullptr;
    // sqlite3_exec runs the source's statements in order and stops at the first error.
    bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) {
        const QString text = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_close(db);
        return fail(source + QStringLiteral(": ") + text);
    }
    // The stored password is replaced only when the table exists and a password was given.
    // Otherwise the value from the SQL source stays.
    if (ok && tableExists(db, "qv_user") && !adminPassword.isEmpty())
        ok = execBound(db, "UPDATE qv_user SET f_password = ? WHERE f_user = 'admin'",
                       passwordhash::hash(adminPassword));
    if (ok && tableExists(db, "pass") && !branchPassword.isEmpty())
        ok = execBound(db, "UPDATE pass SET f_pass = ?", passwordhash::hash(branchPassword));
    // VACUUM rewrites the whole file after the updates.
    if (ok) ok = sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) return fail(QStringLiteral("cannot set the initial passwords in ") + output);
    // Only a database that was built completely reaches this rename to the output name.
    if (!QFile::rename(partial, output)) return fail(QStringLiteral("cannot write ") + output);
    return 0;
}
