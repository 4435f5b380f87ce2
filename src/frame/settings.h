#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class Connection;
class DataSet;
class TDataModule1;

// The scanner type the last save or close of the settings window looked at: the code of the
// selected scanner row as text. Lives for the whole run, outside any window; empty at start.
extern QString ChosenScanType;

// The rules of the settings window without its widgets: the scanner list, change detection, the
// checks of a save and the save itself into the enterprise's qvsys row, VerSet.Config, syscfg.ini
// and the login context.
namespace settings {

struct ScannerType {
    QString text;
    int code;
};
// The rows of the scanner list, in order.
const QVector<ScannerType>& scannerTypes();
// Row of a stored scanner code ("5"); -1 when the code is no number or has no row.
int scannerRowOf(const QString& storedCode);
// Code of a row; -1 for no row.
int scannerCodeAt(int row);
// The driver choice and pre-scan buttons belong to these models only.
bool hasDriverButtons(int code);
// Scan mode (0 single sheet, 1 continuous) set when the operator picks a scanner row.
int scanModeForChosenType(int code);
// Scan mode shown when the window loads.
int scanModeOnLoad(const QString& storedCode, int adfMode);

// Ranges of the up-down arrows.
struct Range {
    int low;
    int high;
    int clamp(int value) const { return value < low ? low : (value > high ? high : value); }
};
constexpr Range copyTaxDayRange{1, 28};
constexpr Range backupDaysRange{1, 100};
constexpr Range thresholdRange{1, 300};
constexpr Range contrastRange{-127, 127};  // contrast and brightness

// A whole number as the parameter edits hold it: an optional leading '-' and at least one digit.
std::optional<int> wholeNumber(const QString& text);

// VerSet.Config: its text, or no value when the file is missing or unreadable.
QString verSetPath(const QString& appPath);
std::optional<QString> readVerSet(const QString& appPath);
// The hidden update-prompt choice a file text stands for. A missing file counts as the shipped
// "true".
bool updatePromptOf(const std::optional<QString>& verSet);
// The choice and the file agree only when the file begins with "true" and the prompt is on, or
// with "fals" and the prompt is off.
bool updatePromptAgrees(const std::optional<QString>& verSet, bool prompt);

// The enterprise's qvsys row.
struct Record {
    QString nsdjh;
    QString qymc;
    QString picture;
    QString keyPath;
    QString outType;
    QString scanType;
    int bian = 0;
    QString csDate;
    QString back;
    QString backPath;
    bool fpdm = false;
    int threshold = 0;
    int contrast = 0;
    int brightness = 0;
    QString scanPara;
};

// What the window's controls hold.
struct Form {
    QString qymc;
    QString csDay;     // the copy-tax day edit's text
    QString backDays;  // the backup interval edit's text
    bool networkOutput = false;
    QString picture;
    QString keyPath;
    int scannerRow = -1;  // -1: none selected
    QString preset;       // "1", "2", "3"
    QString threshold;
    QString contrast;
    QString brightness;
    int bian = 0;
    int scanMode = 0;
    bool updatePrompt = true;
    bool checkFpdm = false;
};

// The three scanner parameters read from their edits.
struct Parameters {
    int threshold = 0;
    int contrast = 0;
    int brightness = 0;
};

// What the form is compared with: the row, the login context and the main window's scan mode.
struct Baseline {
    Record row;
    QString curQymc;
    QString backDays;
    QString picturePath;
    QString keyPath;
    QString scanType;
    int bian = 0;
    int adfMode = 0;
    std::optional<QString> verSet;
};
Baseline baselineOf(const Record& row, const TDataModule1& dm, int adfMode, const std::optional<QString>& verSet);

// ChosenScanType refreshed from the selected row; kept when no row is selected.
void refreshChosenScanType(int scannerRow);

// Whether a save counts as changing something (asks its question, reports "数据成功更新").
// The output type and the hidden code check do not count.
bool changedForSave(const Form& form, const Parameters& parameters, const Baseline& base,
                    const QString& chosenScanType);
// Whether closing asks about unsaved changes: fewer things count than for a save.
bool changedForClose(const Form& form, const Baseline& base, const QString& chosenScanType);

// A save or key choice refused, with the message to show and the control to focus.
struct Refusal {
    enum Field { None, Threshold, Contrast, Brightness, KeyPath, Name, Picture, ScannerList };
    Field field = None;
    QString caption;
    QString text;
};

// Reads the parameter edits in the order threshold, contrast, brightness; the first that is no
// whole number refuses the save.
std::optional<Refusal> readParameters(const Form& form, Parameters* parameters);

// Reads a key file and returns the tax id it was issued to; throws std::runtime_error with the
// reason when the file is no key certificate.
using KeyOwnerReader = std::function<QString(const QString& path)>;

// Checks a key file chosen for or named in the settings against the enterprise.
std::optional<Refusal> checkKeyFile(const QString& path, const QString& taxId, const KeyOwnerReader& readOwner);

// The enterprise key's place in the program folder: KEY文件夹/ + tax id + "key.dat"; empty when the
// tax id would leave that folder.
QString keyTarget(const QString& appPath, const QString& taxId);

// The key file button: the chosen file checked, then copied into the key folder under a temporary
// name and renamed over the enterprise's key. The same file reached by another path is not copied.
struct KeyInstall {
    enum Outcome { Installed, AlreadyInPlace, Refused, FolderNotCreated, OldKeyNotReplaced, NotCopied } outcome;
    QString target;   // the key edit's new text, the failures to copy included; empty when there is none
    Refusal refusal;  // for Refused
    QString text;     // the plain message of the three failures
};
KeyInstall installKeyFile(const QString& chosen, const QString& appPath, const QString& taxId,
                          const KeyOwnerReader& readOwner);

// The key file button: the file chosen, installed as above and every refusal or failure told to
// the operator. The key edit's new text; no value when it stays as it is.
std::optional<QString> chooseKeyFile(const QString& appPath, const QString& taxId, const KeyOwnerReader& readOwner);

// The updater started by the upgrade button.
QString updaterPath(const QString& appPath);
// Starts the updater on its own; the operator is told when it is missing or does not start.
void startUpdater(const QString& appPath);

// Rights inside the settings window.
struct Rights {
    bool backup = false;
    bool restore = false;
    bool clear = false;
    bool log = false;
};
Rights rightsOf(const TDataModule1& dm);

// The settings window's own connection to Mfcqv.dll and its qvsys table, on the enterprise's row.
class SettingsStore {
public:
    SettingsStore(const QString& appPath, const QString& taxId);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Connects and locates the enterprise's row; false with the reason when either fails.
    bool open(QString* error);
    void close();
    bool isOpen() const;
    Connection& connection() { return *m_connection; }
    DataSet& table() { return *m_table; }

    // The row as stored now. Throws DbError when it is gone.
    Record load();

    // The checks of a save, before anything is written, in the order the operator meets them:
    // the key for network output, the name, the image folder, the scanner row.
    std::optional<Refusal> check(const Form& form, const KeyOwnerReader& readOwner);

    // Writes the row, VerSet.Config and, when the scanner type changed, cleans syscfg.ini; all or
    // nothing. False with the reason when anything failed (row and files then as they were).
    bool write(const Form& form, const Parameters& parameters, QString* error);

    // The backup's bookkeeping in the row: f_back_path and f_back_date. Silent on failure.
    void recordBackup(const QString& automaticCopy, const QDate& day);

private:
    void locate();

    QString m_appPath;
    QString m_taxId;
    Connection* m_connection;
    DataSet* m_table;
};

// Takes a written row into the login context; true when the enterprise name changed.
bool applyToContext(const Record& row, TDataModule1& dm);

// What a save needs from the window that asked for it.
struct SaveHost {
    // Puts the focus on the control of a field; false when that control cannot take it (hidden or
    // disabled).
    std::function<bool(Refusal::Field)> focus;
    // The row is in the login context: whoever shows the scan mode or the enterprise's name follows.
    std::function<void(bool renamed)> saved;
};

// The save of the settings: the parameters read, the question when anything counts as changed, the
// checks, the write, the row taken into the login context and the report. Every refusal and
// failure is told to the operator; true when the row was written.
bool save(SettingsStore& store, const Form& form, TDataModule1& dm, int adfMode, const KeyOwnerReader& readOwner,
          const SaveHost& host);

// Whether the settings may close: when the store is open and the form differs from it, the operator
// is asked. Remembers the scanner row looked at, as a save does.
bool mayClose(SettingsStore& store, const Form& form, const TDataModule1& dm, int adfMode);
// The settings closed: the store let go and the scanner type back to the signed-in enterprise's.
void closed(SettingsStore& store, const TDataModule1* dm);

}  // namespace settings
