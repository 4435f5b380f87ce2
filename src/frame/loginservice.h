#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class Connection;
class DataSet;
class TDataModule1;

// The sign-in without its window: the login's own connections to the system database and to the
// chosen enterprise's data file, the choice of an enterprise, the operator check with its shared
// attempt counter, and the bookkeeping once the data module is connected.
namespace login {

// set.ini of the program folder, read only when it exists.
struct Settings {
    bool exists = false;
    QString user;    // [loginuser] user, "admin" when the key is missing
    QString region;  // [Region] Region
};
Settings readSettings(const QString& programFolder);
// Remembers the signed-in code; a missing set.ini is not created.
void rememberUser(const QString& programFolder, const QString& code);

// "YYYY/MM/" of the month after today's (the first of this month plus 31 days).
QString nextMonth(const QDate& today);
// The certification date: day csDay ("01", "1" ... "28") of csMonth; invalid when it is no date.
QDate certificationDate(const QString& csMonth, const QString& csDay);

// The operator's attempts share one counter: the third failure of either kind ends the program.
constexpr int maxTries = 3;

enum class SignIn {
    Ok,
    EmptyCode,
    UnknownUser,        // tries counted; the window stays
    WrongPassword,      // tries counted; the window stays
    TooManyTries,       // the program ends
    DataFileMissing,    // the program ends
    DataFileDamaged,    // the data or log file fails SQLite's check; the window stays
    RegionFileMissing,  // the program ends
};

class LoginService : public QObject {
    Q_OBJECT
public:
    explicit LoginService(TDataModule1& dm, QObject* parent = nullptr);
    ~LoginService() override;

    enum class SystemOpen { Ok, ConnectFailed, UpgradeFailed };
    // Connects to Mfcqv.dll, adds the settings columns an older file lacks, opens the enterprises
    // and pass, and moves to the enterprise signed in last (else the first). On UpgradeFailed,
    // error holds the database's reason.
    SystemOpen openSystem(QString* error = nullptr);
    Connection* systemConnection() const { return m_system; }
    Connection* dataConnection() const { return m_data; }
    DataSet* enterprises() const { return m_qvsys; }
    DataSet* branch() const { return m_pass; }
    DataSet* operators() const { return m_users; }
    bool hasEnterprises() const;

    // Takes the current enterprise's settings into the login context and opens its data file.
    // False (LoginOk cleared) when the file cannot be opened; true when there is nothing to choose.
    bool chooseCurrentEnterprise();
    // The text shown when the current enterprise's data file cannot be used: missing, or damaged
    // (named, with SQLite's report and the advice to restore it from a backup).
    QString dataFileProblemText() const;
    // Name of the operator of that code (case ignored) in the open data file, empty when none.
    QString operatorName(const QString& code);
    // Moves to the first enterprise, in list order, whose tax id contains part (case ignored).
    bool locateContaining(const QString& part);

    // Checks the operator and, when right, connects the data module and fills the login context.
    // tries is the window's attempt counter (starts at 1).
    SignIn signIn(const QString& code, const QString& password, int& tries);
    // The enterprise name for the main window after a successful sign-in.
    QString signedInEnterpriseName() const { return m_enterpriseName; }

    // Closes the data file (and its operator list) before the file is removed or replaced.
    void closeDataFile();
    void closeAll();

private:
    bool openDataFile(bool compactFirst);
    void recordSignIn();

    TDataModule1& m_dm;
    Connection* m_system;
    Connection* m_data;
    DataSet* m_qvsys;
    DataSet* m_pass;
    DataSet* m_users;
    QString m_enterpriseName;
    QString m_damage;  // the text for a damaged file, empty while none was found
};

}  // namespace login
