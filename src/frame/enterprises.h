#pragma once

#include <QString>
#include <QVariant>

class Connection;

// The enterprises (branches) kept in the system database and their files: creating, renaming and
// deleting them, and the branch-management password that guards the deletion. All of it happens
// before anyone signs in, so nothing here touches the login context.
namespace enterprises {

// A refusal of the new-enterprise form: the text to show and the field to put the focus on.
struct FormCheck {
    enum Field { None, TaxId, Name };
    Field field = None;
    QString text;
    bool ok() const { return field == None; }
};
// Checks the (already trimmed) entries of the new-enterprise form.
FormCheck checkNewEnterprise(const QString& nsdjh, const QString& qymc);

// A tax id has 15, 17, 18 or 20 characters.
bool validTaxIdLength(qsizetype length);
// Tax ids name files, so they are held to digits and upper-case letters.
bool isSafeTaxId(const QString& nsdjh);

// What an action came to: ok, or the text to show the operator.
struct Outcome {
    bool ok = true;
    QString text;
    static Outcome failure(const QString& text) { return {false, text}; }
};

class EnterpriseStore {
public:
    // system: an open connection on Mfcqv.dll; programFolder holds data/ and the templates.
    EnterpriseStore(Connection& system, const QString& programFolder);

    // The enterprise's files, empty when the tax id cannot name a file inside data/.
    QString dataFile(const QString& nsdjh) const;
    QString logFile(const QString& nsdjh) const;

    // Whether an enterprise of that tax id (case ignored) is registered.
    bool exists(const QString& nsdjh) const;
    // Registers a new enterprise with the default settings and gives it its data and log files,
    // copied from the templates. On failure nothing is left behind.
    Outcome create(const QString& nsdjh, const QString& qymc);
    // Gives the enterprise registered under nsdjh (case ignored) the tax id and name as typed. Its
    // files stay as they are; missing ones are copied from the templates.
    Outcome rename(const QString& nsdjh, const QString& qymc);
    // Deletes the enterprise all or nothing: both files are moved aside, then the row is deleted, then
    // the moved files are removed. A file that cannot be moved, or a row that cannot be deleted, puts
    // the files back and keeps the row. The files must not be open.
    Outcome remove(const QString& nsdjh);

    // The branch-management password (any case) against the stored hash.
    bool verifyBranchPassword(const QString& typed) const;
    QString storedBranchPassword() const;
    // Stores the hash of the new password (upper-cased as all passwords are).
    Outcome changeBranchPassword(const QString& newPassword);

private:
    // The program's image folder for f_picture; null when there is none.
    QVariant imageFolder() const;

    Connection& m_system;
    QString m_programFolder;
};

}  // namespace enterprises
