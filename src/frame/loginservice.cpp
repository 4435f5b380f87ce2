#include "loginservice.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include "clock.h"
#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "dbmaintenance.h"
#include "inifile.h"
#include "pathutil.h"

namespace login {

namespace {

QString settingsFile(const QString& programFolder) {
    return pathutil::withSlash(programFolder) + QStringLiteral("set.ini");
}

// A field an older system database may lack reads as no value rather than stopping the choice.
QVariant fieldOf(const DataSet* set, const QString& field) {
    return set->hasField(field) ? set->value(field) : QVariant();
}

QString textOf(const DataSet* set, const QString& field) {
    return set->hasField(field) ? set->text(field) : QString();
}

}  // namespace

Settings readSettings(const QString& programFolder) {
    Settings settings;
    const QString path = settingsFile(programFolder);
    settings.exists = QFileInfo(path).isFile();
    if (!settings.exists) return settings;
    const IniFile ini(path);
    settings.user = ini.readString(QStringLiteral("loginuser"), QStringLiteral("user"), QStringLiteral("admin"));
    settings.region = ini.readString(QStringLiteral("Region"), QStringLiteral("Region"));
    return settings;
}

void rememberUser(const QString& programFolder, const QString& code) {
    const QString path = settingsFile(programFolder);
    if (!QFileInfo(path).isFile()) return;
    // Only a convenience for the next start: a file that cannot be written is left as it is.
    IniFile(path).writeString(QStringLiteral("loginuser"), QStringLiteral("user"), code);
}

QString nextMonth(const QDate& today) {
    return QDate(today.year(), today.month(), 1).addDays(31).toString(QStringLiteral("yyyy/MM/dd")).left(8);
}

QDate certificationDate(const QString& csMonth, const QString& csDay) {
    const QString day = csDay.trimmed();
    if (day.isEmpty() || day.size() > 2) return {};
    for (const QChar c : day) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return {};
    }
    const QDate month = QDate::fromString(csMonth + QStringLiteral("01"), QStringLiteral("yyyy/MM/dd"));
    if (!month.isValid()) return {};
    // Day 0 or a day beyond the month's end gives an invalid date, not the next month's.
    return QDate(month.year(), month.month(), day.toInt());
}

LoginService::LoginService(TDataModule1& dm, QObject* parent) : QObject(parent), m_dm(dm) {
    m_system = new Connection(QStringLiteral("ADOConnection1"), this);
    m_data = new Connection(QStringLiteral("ADOConnection2"), this);
    m_qvsys = new DataSet(QStringLiteral("qvsys"), m_system, this);
    m_qvsys->setTable(QStringLiteral("qvsys"));
    m_pass = new DataSet(QStringLiteral("pass"), m_system, this);
    m_pass->setTable(QStringLiteral("pass"));
    m_users = new DataSet(QStringLiteral("ds_user"), m_data, this);
    m_users->setTable(QStringLiteral("qv_user"));
}

LoginService::~LoginService() {
    closeAll();
}

LoginService::SystemOpen LoginService::openSystem(QString* error) {
    closeAll();
    if (!m_system->open(m_dm.programFolder() + QStringLiteral("Mfcqv.dll"))) {
        if (error) *error = m_system->lastError();
        return SystemOpen::ConnectFailed;
    }
    try {
        m_qvsys->open();
        dbmaintenance::addQvsysColumns(*m_system);
        // Reopened so the data set knows the columns just added.
        m_qvsys->open();
        m_pass->open();
    } catch (const DbError& e) {
        if (error) *error = e.text();
        closeAll();
        return SystemOpen::UpgradeFailed;
    }
    const QString last = m_pass->isEmpty() ? QString() : m_pass->text(QStringLiteral("f_pos"));
    if (last.isEmpty() || !m_qvsys->locate(QStringLiteral("nsdjh"), last, true)) m_qvsys->first();
    m_dm.AppPath = m_dm.programFolder();
    return SystemOpen::Ok;
}

bool LoginService::hasEnterprises() const {
    return m_qvsys->isActive() && !m_qvsys->isEmpty();
}

bool LoginService::chooseCurrentEnterprise() {
    if (!hasEnterprises()) return true;
    TDataModule1& dm = m_dm;
    dm.CurNsdjh = m_qvsys->text(QStringLiteral("nsdjh"));
    dm.AppPath = dm.programFolder();
    dm.CurQymc = m_qvsys->text(QStringLiteral("qymc"));
    dm.BeginFlag = textOf(m_qvsys, QStringLiteral("f_begin"));

    dm.PicturePath = textOf(m_qvsys, QStringLiteral("f_picture"));
    dm.KeyPath = textOf(m_qvsys, QStringLiteral("f_key_path"));
    dm.OutType = textOf(m_qvsys, QStringLiteral("f_out_type"));
    dm.ScanType = textOf(m_qvsys, QStringLiteral("f_scan_type"));
    dm.Bian = fieldOf(m_qvsys, QStringLiteral("f_bian")).toInt();
    dm.BackDate = fieldOf(m_qvsys, QStringLiteral("f_back_date")).toDateTime().date();
    dm.BackDays = textOf(m_qvsys, QStringLiteral("f_back"));
    dm.CheckFpdm = fieldOf(m_qvsys, QStringLiteral("f_fpdm")).toBool();
    dm.ScanThreshold = fieldOf(m_qvsys, QStringLiteral("f_threshold")).toInt();
    dm.ScanContrast = fieldOf(m_qvsys, QStringLiteral("f_Contrast")).toInt();
    dm.ScanBrightness = fieldOf(m_qvsys, QStringLiteral("f_Brightness")).toInt();
    dm.ScanPara = textOf(m_qvsys, QStringLiteral("f_scan_para"));

    dm.CsMonth = nextMonth(Clock::today());
    dm.CsDate = certificationDate(dm.CsMonth, textOf(m_qvsys, QStringLiteral("f_cs_date")));

    return openDataFile(false);
}

QString LoginService::dataFileProblemText() const {
    if (!m_damage.isEmpty()) return m_damage;
    return QStringLiteral("找不到纳税登记号") + m_dm.CurNsdjh + QStringLiteral("的数据文件");
}

namespace {

QString damageText(const QString& kind, const QString& file, const QString& report) {
    return QStringLiteral("%1 %2 已损坏，不能登录。\n请用“还原”从备份文件恢复该文件后再登录。\n（%3）")
        .arg(kind, QDir::toNativeSeparators(file), report);
}

}  // namespace

bool LoginService::openDataFile(bool compactFirst) {
    closeDataFile();
    m_damage.clear();
    const QString file = m_dm.dataFilePath();  // empty for a tax id that would leave data/
    bool ok = !file.isEmpty();
    if (ok && compactFirst) CompactDataFile(file);
    if (ok) ok = m_data->open(file);
    if (ok) {
        try {
            m_users->open();
        } catch (const DbError&) {
            // A database without the operators is not an enterprise's data file.
            ok = false;
        }
    }
    if (!ok) {
        // A file that is there and will not open is damaged, not missing.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            m_damage = damageText(QStringLiteral("数据文件"), file,
                                  m_data->lastError().isEmpty() ? QStringLiteral("没有操作员表") : m_data->lastError());
        closeDataFile();
        m_dm.LoginOk = false;
    }
    return ok;
}

QString LoginService::operatorName(const QString& code) {
    if (code.isEmpty() || !m_users->isActive()) return {};
    return m_users->locate(QStringLiteral("f_user"), code, true) ? m_users->text(QStringLiteral("f_name")) : QString();
}

bool LoginService::locateContaining(const QString& part) {
    if (part.isEmpty() || !hasEnterprises()) return false;
    // instr, not LIKE: a '%' or '_' typed is looked for as it is. upper() folds the ASCII of tax ids.
    QSqlQuery query =
        m_system->exec(QStringLiteral("SELECT rowid FROM qvsys WHERE instr(upper(nsdjh), upper(?)) > 0"), {part});
    QSet<qint64> matching;
    while (query.next()) matching.insert(query.value(0).toLongLong());
    query.finish();
    for (int row = 0; row < m_qvsys->recordCount(); ++row) {
        if (matching.contains(m_qvsys->rowIdAt(row))) {
            m_qvsys->moveTo(row);
            return true;
        }
    }
    return false;
}

SignIn LoginService::signIn(const QString& code, const QString& password, int& tries) {
    if (code.isEmpty()) return SignIn::EmptyCode;
    if (!m_data->isOpen() && !openDataFile(true))
        return m_damage.isEmpty() ? SignIn::DataFileMissing : SignIn::DataFileDamaged;

    const auto failed = [&](SignIn failure) {
        if (tries >= maxTries) {
            m_dm.LoginOk = false;
            return SignIn::TooManyTries;
        }
        ++tries;
        return failure;
    };
    if (!m_users->locate(QStringLiteral("f_user"), code, true)) return failed(SignIn::UnknownUser);
    if (!TDataModule1::VerifyPassword(password, m_users->text(QStringLiteral("f_password"))))
        return failed(SignIn::WrongPassword);

    TDataModule1& dm = m_dm;
    const auto power = [this](const char* field) { return fieldOf(m_users, QLatin1String(field)).toBool(); };
    dm.UserCode = m_users->text(QStringLiteral("f_user"));
    dm.UserName = m_users->text(QStringLiteral("f_name"));
    dm.PowerQuery = power("f_query");
    dm.PowerScan = power("f_scan");
    dm.PowerIn = power("f_in");
    dm.PowerOut = power("f_out");
    dm.PowerEdit = power("f_edit");
    dm.PowerPrint = power("f_print");
    dm.PowerBack = power("f_back");
    dm.PowerSdlr = power("f_sdlr");
    dm.PowerRest = power("f_rest");
    dm.PowerSysconf = power("f_sysconf");
    m_enterpriseName = m_qvsys->isActive() ? m_qvsys->text(QStringLiteral("qymc")).trimmed() : dm.CurQymc.trimmed();
    dm.IsAdmin = dm.UserCode == QLatin1String("admin");

    // A damaged page shows only when it is read, as blank cells and later as a raw SQLite error
    // while the operator keeps storing into the file: both files are checked before anyone works.
    const struct {
        QString kind;
        QString file;
    } files[] = {{QStringLiteral("数据文件"), dm.dataFilePath()}, {QStringLiteral("日志文件"), dm.logFilePath()}};
    closeDataFile();
    for (const auto& checked : files) {
        if (checked.file.isEmpty() || !QFileInfo(checked.file).isFile()) continue;  // missing: told below
        if (const QString report = dbmaintenance::damageOf(checked.file); !report.isEmpty()) {
            m_damage = damageText(checked.kind, checked.file, report);
            dm.LoginOk = false;
            return SignIn::DataFileDamaged;
        }
    }
    try {
        dm.connectEnterprise();
    } catch (const DbError&) {
        // The data module opens the data file, the log file, then the region database with its
        // tables: the region is at fault when the first two stand open.
        const bool region = dm.ADOConnection1->isOpen() && dm.ADOConnection_rizi->isOpen() &&
                            (!dm.ADOConnection3->isOpen() || !dm.dd_charinfo->isActive() ||
                             !dm.dd_jiaquan->isActive() || !dm.dd_region->isActive());
        dm.disconnectAll();
        dm.LoginOk = false;
        closeAll();
        return region ? SignIn::RegionFileMissing : SignIn::DataFileMissing;
    }
    // Bookkeeping only once the data module stands connected, so a sign-in that fails there does not
    // mark the enterprise as begun or as the last one used.
    recordSignIn();
    closeAll();
    dm.LoginOk = true;
    return SignIn::Ok;
}

void LoginService::recordSignIn() {
    // Neither write is worth refusing a sign-in for; a failure is dropped.
    if (m_dm.BeginFlag == QLatin1String("0")) {
        try {
            m_system->exec(QStringLiteral("UPDATE qvsys SET f_begin = '1' WHERE nsdjh = ? COLLATE NOCASE"),
                           {m_dm.CurNsdjh});
        } catch (const DbError&) {
        }
    }
    try {
        const QSqlQuery update = m_system->exec(
            QStringLiteral("UPDATE pass SET f_pos = ? WHERE rowid = (SELECT min(rowid) FROM pass)"), {m_dm.CurNsdjh});
        if (update.numRowsAffected() == 0)
            m_system->exec(QStringLiteral("INSERT INTO pass (f_pos) VALUES (?)"), {m_dm.CurNsdjh});
    } catch (const DbError&) {
    }
}

void LoginService::closeDataFile() {
    m_users->close();
    m_data->close();
}

void LoginService::closeAll() {
    closeDataFile();
    m_qvsys->close();
    m_pass->close();
    m_system->close();
}

}  // namespace login
