#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>

#include "connection.h"
#include "dataset.h"

// The one data module of the program: the three database connections, the shared data sets and
// the login context that the login fills and every window reads. Created before any window and
// alive until the program ends; DataModule1 points at it.
class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // programFolder: the folder of the executable (with or without a trailing '/').
    explicit TDataModule1(const QString& programFolder, QObject* parent = nullptr);
    ~TDataModule1() override;

    void DataModuleCreate();
    // Leaves the two registry values the scanner libraries read.
    void WriteScanReg();

    // Passwords are stored as salted one-way hashes of the upper-cased password.
    static QString EncodePassword(const QString& password);
    // True when typed (in any case) is the password whose hash is stored.
    static bool VerifyPassword(const QString& typed, const QString& stored);

    QString programFolder() const { return m_programFolder; }
    // Files of the signed-in enterprise.
    QString dataFilePath() const;
    QString logFilePath() const;

    // Connects the three connections for the chosen enterprise (CurNsdjh, AppPath), runs the data
    // file's upgrades and opens the data sets. Throws DbError when a file cannot be opened.
    void connectEnterprise();
    // Closes every data set and disconnects the three connections.
    void disconnectAll();

    // Connections.
    Connection* ADOConnection1;
    Connection* ADOConnection_rizi;
    Connection* ADOConnection3;

    // Data sets.
    DataSet* ds_user;
    DataSet* dd_rizi;
    DataSet* dd_jgmc;
    DataSet* dd_dktemp;
    DataSet* dd_dktemp2;
    DataSet* dd_dktemp3;
    DataSet* dd_dktemp4;
    DataSet* dd_dkdatain;
    DataSet* dd_charinfo;
    DataSet* dd_jiaquan;
    DataSet* dd_region;
    DataSet* AdsBarCodeInvDetail;

    // Login context.
    QString UserCode;
    QString UserName;
    bool PowerScan = false;
    bool PowerQuery = false;
    bool PowerIn = false;
    bool PowerOut = false;
    bool PowerEdit = false;
    bool PowerBack = false;
    bool PowerPrint = false;
    bool PowerSdlr = false;
    bool PowerRest = false;
    bool PowerSysconf = false;
    bool IsAdmin = false;
    QString CurNsdjh;
    QString CurQymc;
    QString AppPath;   // program folder with a trailing '/'
    QString TempPath;  // the run's temporary folder with a trailing '/'
    QString RegionCode;
    QString PicturePath;
    QString KeyPath;
    QString OutType;
    QString OutCancel;  // the export-format dialog: "1" when cancelled
    QString ScanType;
    QString ScanPara;
    int ScanThreshold = 0;
    int ScanContrast = 0;
    int ScanBrightness = 0;
    int Bian = 0;
    bool CheckFpdm = false;
    QString CsMonth;
    QDate CsDate;
    QString BackDays;
    QDate BackDate;
    QString BeginFlag;
    bool LoginOk = false;
    QString ImageFile;
    QString NewNsdjh;
    QString NewQymc;

private:
    QString m_programFolder;
};

extern TDataModule1* DataModule1;

// Appends one operation-log row for the signed-in operator. A row that cannot be written is
// dropped without a message; the action being logged goes on.
void WriteRizi(const QString& context);
// The log's time stamp: "YYYY-MM-DD hh-nn-ss".
QString riziMoment(const QDateTime& moment);

// Removes a folder with everything in it; the result is not examined.
void DeleteFolder(const QString& path);
