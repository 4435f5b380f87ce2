/*
 * Builds the program's single data module. The constructor creates three connections and the data
 * sets bound to them, publishes the module through DataModule1, then resets the sign-in state and
 * writes the registry values. connectEnterprise opens the enterprise data file to prove it opens,
 * closes it for the upgrades, and reopens it with its sets. It then opens the log file and the
 * region file with theirs. WriteRizi and DeleteFolder are free helpers; WriteRizi reads the module
 * through the global pointer.
 */
#include "datamodule.h"

#include <QDir>

#include "clock.h"
#include "dbmaintenance.h"
#include "passwordhash.h"
#include "pathutil.h"
#include "registry.h"

// Null until a module is constructed and again after it is destroyed; WriteRizi checks it before
// use.
TDataModule1* DataModule1 = nullptr;

namespace {
const QString hklm = QStringLiteral("HKEY_LOCAL_MACHINE");
}

TDataModule1::TDataModule1(const QString& programFolder, QObject* parent)
    : QObject(parent), m_programFolder(pathutil::withSlash(programFolder)) {
    setObjectName(QStringLiteral("DataModule1"));
    // ADOConnection1 serves the enterprise data file, ADOConnection_rizi its log and
    // ADOConnection3 the region file, as connectEnterprise opens them.
    ADOConnection1 = new Connection(QStringLiteral("ADOConnection1"), this);
    ADOConnection_rizi = new Connection(QStringLiteral("ADOConnection_rizi"), this);
    ADOConnection3 = new Connection(QStringLiteral("ADOConnection3"), this);

    ds_user = new DataSet(QStringLiteral("ds_user"), ADOConnection1, this);
    ds_user->setQuery(QStringLiteral("qv_user"));
    dd_rizi = new DataSet(QStringLiteral("dd_rizi"), ADOConnection_rizi, this);
    dd_rizi->setTable(QStringLiteral("rizi"));
    dd_jgmc = new DataSet(QStringLiteral("dd_jgmc"), ADOConnection1, this);
    dd_jgmc->setTable(QStringLiteral("jgmc"));

    dd_dktemp = new DataSet(QStringLiteral("dd_dktemp"), ADOConnection1, this);
    dd_dktemp->setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"));
    dd_dktemp2 = new DataSet(QStringLiteral("dd_dktemp2"), ADOConnection1, this);
    dd_dktemp2->setTable(QStringLiteral("dktemp"), QStringLiteral("sy"));
    dd_dktemp3 = new DataSet(QStringLiteral("dd_dktemp3"), ADOConnection1, this);
    // Same rows as dd_dktemp, with an extra constant column bb holding '01'.
    dd_dktemp3->setQuery(QStringLiteral("dktemp"), {}, QStringLiteral("sy"), QStringLiteral("'01' AS bb"));
    dd_dktemp4 = new DataSet(QStringLiteral("dd_dktemp4"), ADOConnection1, this);
    dd_dktemp4->setTable(QStringLiteral("dktemp"), QStringLiteral("sy"));
    dd_dkdatain = new DataSet(QStringLiteral("dd_dkdatain"), ADOConnection1, this);
    dd_dkdatain->setTable(QStringLiteral("dkdatain"), QStringLiteral("sy"));
    // The three invoice sets each get the same lookup field into the jgmc table.
    for (DataSet* invoices : {dd_dktemp, dd_dktemp3, dd_dkdatain}) {
        invoices->addLookupField(QStringLiteral("jgmc"), QStringLiteral("jg"), QStringLiteral("jgmc"),
                                 QStringLiteral("id"), QStringLiteral("mc"), 10);
    }

    dd_charinfo = new DataSet(QStringLiteral("dd_charinfo"), ADOConnection3, this);
    dd_charinfo->setTable(QStringLiteral("charinfo"));
    dd_jiaquan = new DataSet(QStringLiteral("dd_jiaquan"), ADOConnection3, this);
    dd_jiaquan->setTable(QStringLiteral("jiaquan"));
    dd_region = new DataSet(QStringLiteral("dd_region"), ADOConnection3, this);
    dd_region->setTable(QStringLiteral("RegionMas"));
    AdsBarCodeInvDetail = new DataSet(QStringLiteral("AdsBarCodeInvDetail"), ADOConnection1, this);
    // A condition of 0 matches no row, so opening this set yields no goods lines.
    AdsBarCodeInvDetail->setQuery(QStringLiteral("BarCodeInvDetail"), SqlCondition{QStringLiteral("0"), {}});

    DataModule1 = this;
    DataModuleCreate();
}

TDataModule1::~TDataModule1() {
    disconnectAll();
    // Cleared only while it still points here, so destroying another module leaves the published
    // one alone.
    if (DataModule1 == this) DataModule1 = nullptr;
}

void TDataModule1::DataModuleCreate() {
    // Returns the module to its signed-out state: connections closed, pending new-enterprise
    // fields cleared, registry values rewritten.
    disconnectAll();
    NewNsdjh.clear();
    NewQymc.clear();
    WriteScanReg();
}

void TDataModule1::WriteScanReg() {
    // The registry is a file in the program folder.
    Registry registry(QDir(m_programFolder).filePath(Registry::defaultFileName()));
    // Each value is written only when it differs, so an unchanged value causes no write.
    if (registry.openKey(hklm, QStringLiteral("Software\\Velquor Information\\DOU"), true)) {
        if (registry.readString(QStringLiteral("SYSTEM DIRECTORY")) != m_programFolder)
            registry.writeString(QStringLiteral("SYSTEM DIRECTORY"), m_programFolder);
        registry.closeKey();
    }
    if (registry.openKey(hklm, QStringLiteral("Software\\Scanner Information\\USB"), false)) {
        if (registry.readString(QStringLiteral("MANUFACTURER")) != QLatin1String("Zuvudur"))
            registry.writeString(QStringLiteral("MANUFACTURER"), QStringLiteral("Zuvudur"));
        registry.closeKey();
    }
}

QString TDataModule1::EncodePassword(const QString& password) {
    return passwordhash::hash(password);
}

bool TDataModule1::VerifyPassword(const QString& typed, const QString& stored) {
    return passwordhash::verify(typed, stored);
}

QString TDataModule1::dataFilePath() const {
    // For CurNsdjh 1234 this is 1234.dat in the data folder under AppPath, and the log is
    // 1234b.dat. When childPath yields nothing, the result is empty rather than AppPath alone.
    const QString name = pathutil::childPath(QStringLiteral("data"), CurNsdjh + QStringLiteral(".dat"));
    return name.isEmpty() ? QString() : AppPath + name;
}

QString TDataModule1::logFilePath() const {
    const QString name = pathutil::childPath(QStringLiteral("data"), CurNsdjh + QStringLiteral("b.dat"));
    return name.isEmpty() ? QString() : AppPath + name;
}

void TDataModule1::connectEnterprise() {
    disconnectAll();
    const QString dataFile = dataFilePath();
    const QString logFile = logFilePath();
    // The first open only proves the file opens; when no path could be formed, the message names
    // CurNsdjh.
    if (dataFile.isEmpty() || !ADOConnection1->open(dataFile))
        throw DbError(QStringLiteral("无法打开数据文件 %1").arg(dataFile.isEmpty() ? CurNsdjh : dataFile));
    ADOConnection1->close();
    // The upgrades open the file on their own connection; ours must be closed meanwhile.
    dbmaintenance::upgradeDataFile(dataFile);
    ADOConnection1->open(dataFile);
    // The data-file sets open only after the upgrades, so they see the upgraded layout.
    for (DataSet* set : {ds_user, dd_dktemp, dd_dktemp2, dd_dktemp4, dd_jgmc, dd_dkdatain}) set->open();
    // A failure here throws with the data file and its sets already open.
    if (logFile.isEmpty() || !ADOConnection_rizi->open(logFile))
        throw DbError(QStringLiteral("无法打开日志文件 %1").arg(logFile.isEmpty() ? CurNsdjh : logFile));
    const QString region = AppPath + QStringLiteral("mfcdou.dll");
    if (!ADOConnection3->open(region)) throw DbError(QStringLiteral("无法打开 %1").arg(region));
    // dd_rizi opens last, so a log row can be written only once every file has opened.
    for (DataSet* set : {dd_charinfo, dd_jiaquan, dd_region, dd_rizi}) set->open();
}

void TDataModule1::disconnectAll() {
    for (Connection* conn : {ADOConnection1, ADOConnection_rizi, ADOConnection3}) conn->close();
}

QString riziMoment(const QDateTime& moment) {
    // Uses 24-hour time, with hyphens instead of colons.
    return moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

void WriteRizi(const QString& context) {
    // Without a module or an open log the row is skipped, as before any enterprise is connected.
    if (!DataModule1 || !DataModule1->dd_rizi->isActive()) return;
    DataSet* rizi = DataModule1->dd_rizi;
    try {
        rizi->append();
        rizi->setValue(QStringLiteral("user"), DataModule1->UserCode);
        rizi->setValue(QStringLiteral("date"), riziMoment(Clock::now()));
        rizi->setValue(QStringLiteral("context"), context);
        rizi->post();
    } catch (const DbError&) {
        // A log row that cannot be written must not stop the action it reports.
        rizi->cancel();
    }
}

void DeleteFolder(const QString& path) {
    // An empty path is ignored, because a QDir of an empty path is the current directory.
    if (!path.isEmpty()) QDir(path).removeRecursively();
}
