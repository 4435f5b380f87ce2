/*
 * Loads, checks and stores one enterprise's settings: its row of the qvsys table, the
 * update-prompt flag in VerSet.Config and the scanner library's syscfg.ini. SettingsStore owns the
 * database connection and table. Each load requeries and relocates the row, so comparisons always
 * start from what is stored. save runs the steps in order: read the three scan numbers, compare
 * the form with a Baseline and ask for confirmation, check the form, write, then copy the stored
 * row into the data module. The global ChosenScanType is shared with the settings window and moves
 * with the list row, each save and each close.
 */
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <exception>

#include "connection.h"
#include "datamodule.h"
#include "dataset.h"
#include "inifile.h"
#include "loginservice.h"
#include "messageservice.h"
#include "pathutil.h"
#include "scannertypes.h"

// The scanner code the settings window treats as chosen, as text. refreshChosenScanType sets it
// from the list row, a successful write sets it to the saved code, and closed puts back the data
// module's ScanType.
QString ChosenScanType;

namespace settings {

namespace {

const QString settingsCaption = QStringLiteral("系统设置");
const QString saveCaption = QStringLiteral("数据保存");
const QString keyCaption = QStringLiteral("Key错误");
const QString keyFolderName = QStringLiteral("KEY文件夹");

// A file's bytes before a save touches it, so a save that fails later can put it back.
class FileSnapshot {
public:
    explicit FileSnapshot(const QString& path) : m_path(path) {
        QFile file(path);
        m_existed = file.exists();
        if (m_existed && file.open(QIODevice::ReadOnly)) m_bytes = file.readAll();
    }
    void restore() const {
        if (!m_existed) {
            QFile::remove(m_path);
            return;
        }
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(m_bytes);
            file.commit();
        }
    }

private:
    QString m_path;
    bool m_existed = false;
    QByteArray m_bytes;
};

// QSaveFile writes into a temporary file and commit renames it over path. A failed open or commit
// returns false and leaves any old file as it was.
bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(bytes);
    return file.commit();
}

// The scanner library keeps its own choices of the model in syscfg.ini; they must not outlive a
// change of the scanner type.
bool resetScanIni(const QString& path) {
    // A missing file holds no choices to forget, so it counts as reset.
    if (!QFileInfo(path).isFile()) return true;
    IniFile ini(path);
    bool ok = true;
    // ok is put second in each && so every removal still runs after an earlier one failed; the
    // result reports whether all of them succeeded.
    if (ini.sectionExists(QStringLiteral("Comm"))) ok = ini.eraseSection(QStringLiteral("Comm")) && ok;
    // Only keys that exist are deleted, so an absent key is never counted as a failure.
    for (const char* key : {"Default", "ADFScanType", "Source"}) {
        if (ini.valueExists(QStringLiteral("V3"), QLatin1String(key)))
            ok = ini.deleteKey(QStringLiteral("V3"), QLatin1String(key)) && ok;
    }
    return ok;
}

// Equal text matches at once. Otherwise canonical paths are compared, and these are empty for
// files that do not exist, so two differently written paths match only when the file exists.
bool samePath(const QString& a, const QString& b) {
    if (a == b) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

// Built once from scannertypes::all(), keeping only types that have a model row, in code order.
// The settings list row is the index into this vector, so a code without a row shifts the rows
// after it and a row number need not equal its code.
const QVector<ScannerType>& scannerTypes() {
    static const QVector<ScannerType> rows = [] {
        QVector<ScannerType> list;
        for (const scannertypes::ScannerType& type : scannertypes::all())
            if (!type.model.isEmpty()) list.append({type.model, type.code});
        return list;
    }();
    return rows;
}

int scannerRowOf(const QString& storedCode) {
    bool ok = false;
    // Trimmed first, so a stored " 7" still finds its row. Text that is not a number, or a code
    // without a row, gives -1.
    const int code = storedCode.trimmed().toInt(&ok);
    if (!ok) return -1;
    const auto& types = scannerTypes();
    for (int row = 0; row < types.size(); ++row) {
        if (types.at(row).code == code) return row;
    }
    return -1;
}

int scannerCodeAt(int row) {
    const auto& types = scannerTypes();
    // Any row outside the list, such as -1 for no selection, gives -1, which check refuses.
    return row >= 0 && row < types.size() ? types.at(row).code : -1;
}

bool hasDriverButtons(int code) {
    return scannertypes::traitsOf(code).driverButtons;
}

int scanModeForChosenType(int code) {
    // 0 is single-sheet mode and 1 is continuous mode.
    return scannertypes::traitsOf(code).singleSheetWhenChosen ? 0 : 1;
}

int scanModeOnLoad(const QString& storedCode, int adfMode) {
    // The main window's mode is kept unless the stored type forces single-sheet mode on load.
    return scannertypes::traitsOf(storedCode).singleSheetOnLoad ? 0 : adfMode;
}

// Accepts an optional leading minus and then only ASCII digits, at most 10 characters in all. For
// example "+5", " 5" and "-" are refused. "9999999999" passes the shape test but fails toInt
// because it is above the int range.
std::optional<int> wholeNumber(const QString& text) {
    const int start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start || text.size() > 10) return std::nullopt;
    for (int i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString verSetPath(const QString& appPath) {
    return pathutil::withSlash(appPath) + QStringLiteral("VerSet.Config");
}

std::optional<QString> readVerSet(const QString& appPath) {
    QFile file(verSetPath(appPath));
    // A missing or unreadable file gives none, which the prompt rules below treat separately.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool updatePromptOf(const std::optional<QString>& verSet) {
    // A missing file means the prompt is on. Otherwise it is on only when the text starts with
    // "true", so "TRUE" or "yes" turn it off.
    return !verSet || verSet->left(4) == QLatin1String("true");
}

bool updatePromptAgrees(const std::optional<QString>& verSet, bool prompt) {
    // A missing file never agrees, so saving always sees a change and writes the file. "fals" is
    // compared because only four characters are read.
    if (!verSet) return false;
    const QString head = verSet->left(4);
    return (prompt && head == QLatin1String("true")) || (!prompt && head == QLatin1String("fals"));
}

// Collects the stored row and the data module's current values: the state the form is compared
// with to decide whether it was edited.
Baseline baselineOf(const Record& row, const TDataModule1& dm, int adfMode, const std::optional<QString>& verSet) {
    Baseline base;
    base.row = row;
    base.curQymc = dm.CurQymc;
    base.backDays = dm.BackDays;
    base.picturePath = dm.PicturePath;
    base.keyPath = dm.KeyPath;
    base.scanType = dm.ScanType;
    base.bian = dm.Bian;
    base.adfMode = adfMode;
    base.verSet = verSet;
    return base;
}

void refreshChosenScanType(int scannerRow) {
    const int code = scannerCodeAt(scannerRow);
    // An invalid row leaves the previous choice in place.
    if (code >= 0) ChosenScanType = QString::number(code);
}

bool changedForClose(const Form& form, const Baseline& base, const QString& chosenScanType) {
    // The fields the close prompt cares about. The scan numbers, preset, scan mode and update
    // prompt are left out, so editing only those closes without a question.
    return form.qymc != base.curQymc || form.csDay != base.row.csDate || form.backDays != base.backDays ||
           form.picture != base.picturePath || form.keyPath != base.keyPath || form.bian != base.bian ||
           chosenScanType != base.scanType;
}

bool changedForSave(const Form& form, const Parameters& parameters, const Baseline& base,
                    const QString& chosenScanType) {
    // Everything changedForClose compares, plus the scan numbers, the preset, the scan mode and
    // the update prompt.
    return parameters.threshold != base.row.threshold || parameters.contrast != base.row.contrast ||
           parameters.brightness != base.row.brightness || form.preset != base.row.scanPara ||
           form.scanMode != base.adfMode || !updatePromptAgrees(base.verSet, form.updatePrompt) ||
           changedForClose(form, base, chosenScanType);
}

std::optional<Refusal> readParameters(const Form& form, Parameters* parameters) {
    struct Edit {
        const QString* text;
        int* value;
        Refusal::Field field;
        const char* name;
    };
    Parameters read;
    // Checked in this order, so with a bad threshold and a bad contrast only the threshold is
    // reported.
    const Edit edits[] = {
        {&form.threshold, &read.threshold, Refusal::Threshold, "阀值"},
        {&form.contrast, &read.contrast, Refusal::Contrast, "对比度"},
        {&form.brightness, &read.brightness, Refusal::Brightness, "亮度"},
    };
    for (const Edit& edit : edits) {
        const std::optional<int> value = wholeNumber(*edit.text);
        if (!value)
            return Refusal{edit.field, settingsCaption, QString::fromUtf8(edit.name) + QStringLiteral("必须是整数")};
        *edit.value = *value;
    }
    // The output is written only when all three pass; a null pointer lets a caller check without
    // keeping the numbers.
    if (parameters) *parameters = read;
    return std::nullopt;
}

std::optional<Refusal> checkKeyFile(const QString& path, const QString& taxId, const KeyOwnerReader& readOwner) {
    QString owner;
    try {
        // Any std::exception from the reader becomes the refusal's text, and the owner must equal
        // the tax id exactly.
        owner = readOwner(path);
    } catch (const std::exception& e) {
        return Refusal{Refusal::KeyPath, keyCaption, QString::fromStdString(e.what())};
    }
    if (owner != taxId) return Refusal{Refusal::KeyPath, keyCaption, QStringLiteral("不是本公司的Key")};
    return std::nullopt;
}

QString keyTarget(const QString& appPath, const QString& taxId) {
    // An empty tax id has no key name, so the caller reports the copy as failed.
    if (taxId.isEmpty()) return {};
    return pathutil::childPath(pathutil::withSlash(appPath) + keyFolderName, taxId + QStringLiteral("key.dat"));
}

// Runs in order: check the owner, build the target, stop when the chosen file is the target
// itself, create the folder, read the source, write the target. Every exit reports its outcome
// with the target it would use.
KeyInstall installKeyFile(const QString& chosen, const QString& appPath, const QString& taxId,
                          const KeyOwnerReader& readOwner) {
    KeyInstall result{KeyInstall::Refused, {}, {}, {}};
    if (const auto refusal = checkKeyFile(chosen, taxId, readOwner)) {
        result.refusal = *refusal;
        return result;
    }
    const QString target = keyTarget(appPath, taxId);
    const QString copyFailed =
        QStringLiteral("KEY文件复制失败，请手动复制KEY文件到安装目录的‘KEY文件夹’下！，并命名为") + taxId +
        QStringLiteral("key.dat");
    if (target.isEmpty()) {
        result.outcome = KeyInstall::NotCopied;
        result.text = copyFailed;
        return result;
    }
    result.target = target;
    // The enterprise's own key chosen again, by whatever path: copying it onto itself would
    // destroy it.
    if (samePath(chosen, target)) {
        result.outcome = KeyInstall::AlreadyInPlace;
        return result;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(pathutil::withSlash(appPath) + keyFolderName)) {
        result.outcome = KeyInstall::FolderNotCreated;
        result.text = QStringLiteral("KEY文件夹 创建失败！");
        return result;
    }
    QFile source(chosen);
    if (!source.open(QIODevice::ReadOnly)) {
        result.outcome = KeyInstall::NotCopied;
        result.text = copyFailed;
        return result;
    }
    const QByteArray bytes = source.readAll();
    // Decides the message: an existing key that could not be replaced, or a plain copy failure.
    const bool hadKey = QFileInfo::exists(target);
    // Written under a temporary name and renamed over the old key: a failure keeps the old key.
    if (!writeWholeFile(target, bytes)) {
        result.outcome = hadKey ? KeyInstall::OldKeyNotReplaced : KeyInstall::NotCopied;
        result.text = hadKey ? QStringLiteral("旧KEY文件删除失败，请关闭任何使用该文件的程序后重试！") : copyFailed;
        return result;
    }
    result.outcome = KeyInstall::Installed;
    return result;
}

std::optional<QString> chooseKeyFile(const QString& appPath, const QString& taxId, const KeyOwnerReader& readOwner) {
    const QString chosen =
        MessageService::instance().openFileName(QString(), QString(), QStringLiteral("Key文件 (*.dat)"));
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty()) return std::nullopt;
    const KeyInstall result = installKeyFile(chosen, appPath, taxId, readOwner);
    switch (result.outcome) {
        case KeyInstall::Installed:
        case KeyInstall::AlreadyInPlace:
            return result.target;
        case KeyInstall::Refused:
            msg::error(result.refusal.caption, result.refusal.text);
            return std::nullopt;
        case KeyInstall::FolderNotCreated:
        case KeyInstall::OldKeyNotReplaced:
        case KeyInstall::NotCopied:
            msg::plain(result.text);
            // The message tells the operator to put the key there by hand; the edit names the place.
            if (result.target.isEmpty()) return std::nullopt;
            return result.target;
    }
    return std::nullopt;
}

QString updaterPath(const QString& appPath) {
    return pathutil::withSlash(appPath) + QStringLiteral("update/OcrDld");
}

void startUpdater(const QString& appPath) {
    const QString updater = updaterPath(appPath);
    const QFileInfo info(updater);
    // Missing or not executable: the operator is told the path, and nothing is started.
    if (!info.isFile() || !info.isExecutable()) {
        msg::error(QStringLiteral("系统升级"), QStringLiteral("找不到升级程序 ") + updater);
        return;
    }
    // Started directly, without a shell, so nothing in the path is interpreted.
    if (!QProcess::startDetached(updater, {}, appPath))
        msg::error(QStringLiteral("系统升级"), QStringLiteral("升级程序无法启动 ") + updater);
}

Rights rightsOf(const TDataModule1& dm) {
    // Admins get all four rights; anyone else gets the two powers stored in the data module, and
    // the last two stay off.
    if (dm.IsAdmin) return Rights{true, true, true, true};
    return Rights{dm.PowerBack, dm.PowerRest, false, false};
}

// The store owns both objects; the destructor closes them and then deletes the table before its
// connection.
SettingsStore::SettingsStore(const QString& appPath, const QString& taxId)
    : m_appPath(pathutil::withSlash(appPath)), m_taxId(taxId) {
    m_connection = new Connection(QStringLiteral("ADOConnection1"));
    m_table = new DataSet(QStringLiteral("ADOTable1"), m_connection);
    m_table->setTable(QStringLiteral("qvsys"));
}

SettingsStore::~SettingsStore() {
    close();
    delete m_table;
    delete m_connection;
}

bool SettingsStore::open(QString* error) {
    // The database is the file Mfcqv.dll in the program folder.
    if (!m_connection->open(m_appPath + QStringLiteral("Mfcqv.dll"))) {
        if (error) *error = m_connection->lastError();
        return false;
    }
    try {
        m_table->open();
        locate();
    } catch (const DbError& e) {
        if (error) *error = e.text();
        close();
        return false;
    }
    return true;
}

void SettingsStore::close() {
    m_table->close();
    m_connection->close();
}

bool SettingsStore::isOpen() const {
    return m_connection->isOpen() && m_table->isActive();
}

void SettingsStore::locate() {
    // Every read and write goes through this, so the table always stands on the enterprise's own
    // row.
    if (!m_table->locate(QStringLiteral("nsdjh"), m_taxId, true))
        throw DbError(QStringLiteral("找不到纳税登记号%1的设置").arg(m_taxId));
}

Record SettingsStore::load() {
    // Requeried first, so the fields read are the ones stored now rather than values cached
    // earlier.
    m_table->requery();
    locate();
    const DataSet& t = *m_table;
    const auto text = [&](const char* field) { return t.text(QLatin1String(field)); };
    const auto number = [&](const char* field) { return t.value(QLatin1String(field)).toInt(); };
    Record row;
    row.nsdjh = text("nsdjh");
    row.qymc = text("qymc");
    row.picture = text("f_picture");
    row.keyPath = text("f_key_path");
    row.outType = text("f_out_type");
    row.scanType = text("f_scan_type");
    row.bian = number("f_bian");
    row.csDate = text("f_cs_date");
    row.back = text("f_back");
    row.backPath = text("f_back_path");
    row.fpdm = t.value(QStringLiteral("f_fpdm")).toBool();
    row.threshold = number("f_threshold");
    row.contrast = number("f_Contrast");
    row.brightness = number("f_Brightness");
    row.scanPara = text("f_scan_para");
    return row;
}

std::optional<Refusal> SettingsStore::check(const Form& form, const KeyOwnerReader& readOwner) {
    // The key is required and verified only with network output; otherwise the key path is stored
    // unchecked.
    if (form.networkOutput) {
        if (form.keyPath.trimmed().isEmpty())
            return Refusal{Refusal::KeyPath, saveCaption, QStringLiteral("Key文件为空")};
        if (!QFileInfo(form.keyPath).isFile())
            return Refusal{Refusal::KeyPath, saveCaption, QStringLiteral("Key文件不存在")};
        if (const auto refusal = checkKeyFile(form.keyPath, m_taxId, readOwner)) return refusal;
    }
    const Record row = load();
    if (form.qymc.isEmpty()) return Refusal{Refusal::Name, settingsCaption, QStringLiteral("企业名称为空")};
    // An image folder equal to the stored one is accepted even if it no longer exists; only a
    // changed path must be an existing folder.
    if (form.picture != row.picture && !QFileInfo(form.picture).isDir())
        return Refusal{Refusal::Picture, settingsCaption, QStringLiteral("图像保存目录不存在")};
    if (scannerCodeAt(form.scannerRow) < 0)
        return Refusal{Refusal::ScannerList, settingsCaption, QStringLiteral("数据保存失败，未选择扫描仪型号！")};
    return std::nullopt;
}

bool SettingsStore::write(const Form& form, const Parameters& parameters, QString* error) {
    // check has refused an invalid row beforehand, so this is a real code.
    const QString scanType = QString::number(scannerCodeAt(form.scannerRow));
    const FileSnapshot verSet(verSetPath(m_appPath));
    const QString scanIni = m_appPath + QStringLiteral("syscfg.ini");
    const FileSnapshot scanIniBefore(scanIni);
    try {
        // Read before the transaction, so syscfg.ini is reset only when the scanner code actually
        // changes against what was stored.
        const Record before = load();
        inTransaction(*m_connection, [&] {
            locate();
            DataSet& t = *m_table;
            t.edit();
            t.setValue(QStringLiteral("f_picture"), form.picture);
            t.setValue(QStringLiteral("f_key_path"), form.keyPath);
            t.setValue(QStringLiteral("f_cs_date"), form.csDay);
            t.setValue(QStringLiteral("qymc"), form.qymc);
            t.setValue(QStringLiteral("f_out_type"), form.networkOutput ? QStringLiteral("1") : QStringLiteral("0"));
            t.setValue(QStringLiteral("f_back"), form.backDays);
            t.setValue(QStringLiteral("f_scan_type"), scanType);
            t.setValue(QStringLiteral("f_bian"), form.bian);
            t.setValue(QStringLiteral("f_fpdm"), form.checkFpdm);
            t.setValue(QStringLiteral("f_threshold"), parameters.threshold);
            t.setValue(QStringLiteral("f_Contrast"), parameters.contrast);
            t.setValue(QStringLiteral("f_Brightness"), parameters.brightness);
            t.setValue(QStringLiteral("f_scan_para"), form.preset);
            t.post();
            // The file writes throw DbError so that they fail the same way a database error does.
            if (!writeWholeFile(verSetPath(m_appPath), form.updatePrompt ? "true\n" : "false\n"))
                throw DbError(QStringLiteral("无法写入 VerSet.Config"));
            if (scanType != before.scanType && !resetScanIni(scanIni))
                throw DbError(QStringLiteral("无法写入 syscfg.ini"));
        });
    } catch (const DbError& e) {
        // Drops the pending edit and rereads the stored row, then puts both files back as they
        // were before.
        if (m_table->isActive()) {
            m_table->cancel();
            m_table->requery();
        }
        verSet.restore();
        scanIniBefore.restore();
        if (error) *error = e.text();
        return false;
    }
    // Changed only after everything succeeded.
    ChosenScanType = scanType;
    return true;
}

// An empty automaticCopy keeps the stored path; the date is written either way.
void SettingsStore::recordBackup(const QString& automaticCopy, const QDate& day) {
    try {
        load();
        m_table->edit();
        if (!automaticCopy.isEmpty()) m_table->setValue(QStringLiteral("f_back_path"), automaticCopy);
        m_table->setValue(QStringLiteral("f_back_date"), day);
        m_table->post();
    } catch (const DbError&) {
        // The reminder's bookkeeping only: the backup itself is made.
        if (m_table->isActive()) m_table->cancel();
    }
}

// Copies the stored row into the data module. CsDate is derived from the data module's CsMonth and
// the stored day, not taken as stored. Returns whether the company name changed, for the host.
bool applyToContext(const Record& row, TDataModule1& dm) {
    dm.BackDays = row.back;
    dm.OutType = row.outType;
    dm.PicturePath = row.picture;
    dm.KeyPath = row.keyPath;
    dm.Bian = row.bian;
    dm.ScanType = row.scanType;
    dm.CsDate = login::certificationDate(dm.CsMonth, row.csDate);
    dm.ScanThreshold = row.threshold;
    dm.ScanContrast = row.contrast;
    dm.ScanBrightness = row.brightness;
    dm.ScanPara = row.scanPara;
    dm.CheckFpdm = row.fpdm;
    const bool renamed = dm.CurQymc != row.qymc;
    dm.CurQymc = row.qymc;
    return renamed;
}

bool save(SettingsStore& store, const Form& form, TDataModule1& dm, int adfMode, const KeyOwnerReader& readOwner,
          const SaveHost& host) {
    Parameters parameters;
    if (const auto refusal = readParameters(form, &parameters)) {
        // The focus on the edit is the whole answer; only an edit hidden with its panel (a preset
        // chosen after typing) cannot show itself, and then the operator is told which value it is.
        if (!host.focus(refusal->field)) msg::error(refusal->caption, refusal->text);
        return false;
    }
    // Refreshed before comparing, so a scanner chosen in the list counts as a change.
    refreshChosenScanType(form.scannerRow);
    const Baseline base = baselineOf(store.load(), dm, adfMode, readVerSet(dm.AppPath));
    const bool changed = changedForSave(form, parameters, base, ChosenScanType);
    // An unedited form is saved without asking and without the success message.
    if (changed && !msg::okCancel(settingsCaption, QStringLiteral("内容已经被修改，是否保存"), MsgIcon::Information))
        return false;

    if (const auto refusal = store.check(form, readOwner)) {
        msg::error(refusal->caption, refusal->text);
        host.focus(refusal->field);
        return false;
    }
    QString error;
    if (!store.write(form, parameters, &error)) {
        msg::error(QStringLiteral("扫描识别入库"), QStringLiteral("数据保存失败，请再试一次"));
        return false;
    }
    // The row is reloaded after the write, so the data module receives what was stored.
    const bool renamed = applyToContext(store.load(), dm);
    host.saved(renamed);
    if (changed) msg::info(QStringLiteral("数据更新"), QStringLiteral("数据成功更新"));
    return true;
}

bool mayClose(SettingsStore& store, const Form& form, const TDataModule1& dm, int adfMode) {
    // A store that is not open has nothing to compare against, so closing is allowed.
    if (!store.isOpen()) return true;
    refreshChosenScanType(form.scannerRow);
    // No VerSet text is needed, because the close comparison ignores the update prompt.
    const Baseline base = baselineOf(store.load(), dm, adfMode, std::nullopt);
    return !changedForClose(form, base, ChosenScanType) ||
           msg::okCancel(settingsCaption, QStringLiteral("内容已经被修改，是否退出"), MsgIcon::Information);
}

void closed(SettingsStore& store, const TDataModule1* dm) {
    store.close();
    // Without a data module the last choice stays as it was.
    if (dm) ChosenScanType = dm->ScanType;
}

}  // namespace settings
