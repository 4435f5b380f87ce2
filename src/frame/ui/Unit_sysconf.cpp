/*
 * A settings window plus two small widgets used in its form. TUpDown steps a number in an attached
 * line edit within a settings::Range. TRadioGroup turns the radio buttons inside a group box into
 * one indexed choice. Tfrm_sysconf opens a SettingsStore for the current enterprise in FormCreate;
 * only when that succeeds does it become usable, apply the operator's rights, fill the scanner
 * list and load the controls through Refresh_data. Saving and closing both read the controls
 * through form() and pass them to settings functions, which call back to focus a refused field or
 * update the main window.
 */
#include "Unit_sysconf.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Unit_mdi.h"
#include "backup.h"
#include "childwindows.h"
#include "clock.h"
#include "datamodule.h"
#include "keycert.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "silentabort.h"
#include "ui/ui_Unit_sysconf.h"

// Set by the constructor; as a QPointer it reads null after the window is destroyed.
QPointer<Tfrm_sysconf> frm_sysconf;

namespace {

const QString caption = QStringLiteral("系统设置");

// Function-local statics, so the hooks exist on first use and are shared by every settings window.
// An empty hook makes its button do nothing.
std::function<void(QWidget*)>& scannerSourceHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

std::function<void()>& preScanHook() {
    static std::function<void()> hook;
    return hook;
}

// Without a main window the scan mode falls back to 1.
int mainScanMode() {
    return frm_mdi ? frm_mdi->AdfMode : 1;
}

}  // namespace

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    // Auto-repeat keeps a held arrow stepping; each click moves by one.
    up->setAutoRepeat(true);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    // Both arrows go through step(), which rereads the edit before moving.
    connect(up, &QToolButton::clicked, this, &TUpDown::stepUp);
    connect(down, &QToolButton::clicked, this, &TUpDown::stepDown);
}

void TUpDown::attach(QLineEdit* associate, settings::Range range) {
    // Only the stored position is reset here; the edit's text is not written until setPosition or
    // a step.
    m_associate = associate;
    m_range = range;
    m_position = range.low;
}

void TUpDown::setPosition(int value) {
    // The value is clamped first, so a value above the range is stored and shown as the range's
    // upper end.
    m_position = m_range.clamp(value);
    if (m_associate) m_associate->setText(QString::number(m_position));
}

void TUpDown::step(int delta) {
    // Before attach there is no edit to step, so the arrows do nothing.
    if (!m_associate) return;
    // A number typed into the edit is where the arrows start from.
    if (const auto typed = settings::wholeNumber(m_associate->text())) m_position = m_range.clamp(*typed);
    setPosition(m_position + delta);
}

// The button group is parented to the box, so it lives as long as the box does.
TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), m_group(new QButtonGroup(this)) {}

void TRadioGroup::gatherItems() {
    const QList<QRadioButton*> items = findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    // Ids are list positions 0, 1, 2 and so on, so itemIndex and setItemIndex share one numbering.
    // Only direct children are taken.
    for (int i = 0; i < items.size(); ++i) m_group->addButton(items.at(i), i);
}

int TRadioGroup::itemIndex() const {
    // QButtonGroup reports -1 when no button is checked.
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
    // Any index without a button, such as -1 or one past the last, falls through and clears every
    // button.
    if (QAbstractButton* button = m_group->button(index)) {
        button->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its last button otherwise.
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons()) button->setChecked(false);
    m_group->setExclusive(true);
}

QRadioButton* TRadioGroup::item(int index) const {
    return qobject_cast<QRadioButton*>(m_group->button(index));
}

Tfrm_sysconf::Tfrm_sysconf(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_sysconf>()) {
    ui->setupUi(this);
    // Each arrow pair gets its edit and range here, before Refresh_data positions it.
    ui->UpDown1->attach(ui->MaskEdit1, settings::copyTaxDayRange);
    ui->UpDown2->attach(ui->MaskEdit2, settings::backupDaysRange);
    ui->UpDown3->attach(ui->MaskEdit3, settings::thresholdRange);
    ui->UpDown4->attach(ui->MaskEdit4, settings::contrastRange);
    ui->UpDown5->attach(ui->MaskEdit5, settings::contrastRange);
    // The radio groups gather their items before FormCreate calls Refresh_data, which sets their
    // indexes.
    ui->rdo2->gatherItems();
    ui->RadioGroup1->gatherItems();
    setKeyFilter(ui->MaskEdit3, FieldKind::Digits, 3);
    // Contrast and brightness go below zero, which the digits filter does not allow.
    for (QLineEdit* edit : {ui->MaskEdit4, ui->MaskEdit5}) setKeyFilter(edit, FieldKind::WholeNumber, 4);
    for (QPushButton* button :
         {ui->sbtn_scan_select, ui->sbtn_scan, ui->RzBitBtn_save, ui->RzBitBtn_upgrade, ui->RzBitBtn_backup,
          ui->RzBitBtn_recover, ui->RzBitBtn_delAll, ui->RzBitBtn_rizi, ui->RzBitBtn_close})
        pressOnEnter(button);

    // activated fires only on a choice made by the user, so setting the index in Refresh_data does
    // not rerun cbo_typeChange.
    connect(ui->cbo_type, &QComboBox::activated, this, [this](int row) { runGuarded([&] { cbo_typeChange(row); }); });
    connect(ui->rdo_para_1, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_1Click));
    connect(ui->rdo_para_2, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_2Click));
    connect(ui->rdo_para_3, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_3Click));
    connect(ui->SpeedButton1, &QToolButton::clicked, this, guarded(this, &Tfrm_sysconf::SpeedButton1Click));
    connect(ui->SpeedButton2, &QToolButton::clicked, this, guarded(this, &Tfrm_sysconf::SpeedButton2Click));
    connect(ui->sbtn_scan_select, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::sbtn_scan_selectClick));
    connect(ui->sbtn_scan, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::sbtn_scanClick));
    connect(ui->RzBitBtn_save, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_saveClick));
    connect(ui->RzBitBtn_upgrade, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_upgradeClick));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_closeClick));
    connect(ui->RzBitBtn_backup, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_backupClick));
    connect(ui->RzBitBtn_recover, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_recoverClick));
    connect(ui->RzBitBtn_delAll, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_delAllClick));
    connect(ui->RzBitBtn_rizi, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_riziClick));
    frm_sysconf = this;
    FormCreate();
}

Tfrm_sysconf::~Tfrm_sysconf() = default;

void Tfrm_sysconf::setScannerSourceHook(std::function<void(QWidget*)> hook) {
    scannerSourceHook() = std::move(hook);
}

void Tfrm_sysconf::setPreScanHook(std::function<void()> hook) {
    preScanHook() = std::move(hook);
}

void Tfrm_sysconf::FormCreate() {
    TDataModule1* dm = DataModule1;
    // The store is created before it is opened, so m_store exists even when the open fails;
    // FormClose and settings::closed depend on that.
    m_store = std::make_unique<settings::SettingsStore>(dm->AppPath, dm->CurNsdjh);
    QString error;
    // On failure the error is shown and m_usable stays false. Rights, the scanner list and the
    // values are never loaded, save, backup and Refresh_data do nothing, and closing skips the
    // mayClose check.
    if (!m_store->open(&error)) {
        msg::error(caption, error);
        return;
    }
    m_usable = true;
    applyRights();
    FillScanTypes();
    runGuarded([&] { Refresh_data(); });
}

void Tfrm_sysconf::applyRights() {
    const settings::Rights rights = settings::rightsOf(*DataModule1);
    ui->RzBitBtn_backup->setEnabled(rights.backup);
    ui->RzBitBtn_recover->setEnabled(rights.restore);
    ui->RzBitBtn_delAll->setEnabled(rights.clear);
    ui->RzBitBtn_rizi->setEnabled(rights.log);
}

void Tfrm_sysconf::FillScanTypes() {
    ui->cbo_type->clear();
    // Each item carries its scanner code as item data next to its text.
    for (const settings::ScannerType& type : settings::scannerTypes()) ui->cbo_type->addItem(type.text, type.code);
}

void Tfrm_sysconf::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runGuarded([&] { FormShow(); });
}

void Tfrm_sysconf::FormShow() {
    // The update prompt is reread from the version settings under AppPath on every show. Row 0
    // means prompt, and form() reads it back by the same rule.
    ui->cbo_update->setCurrentIndex(settings::updatePromptOf(settings::readVerSet(DataModule1->AppPath)) ? 0 : 1);
}

// Only nsdjh and the output type come from the store's row; everything else is taken from
// DataModule1.
void Tfrm_sysconf::Refresh_data() {
    if (!m_usable) return;
    TDataModule1* dm = DataModule1;
    const settings::Record row = m_store->load();
    ui->edit_nsdjh->setText(row.nsdjh);
    (row.outType == QLatin1String("0") ? ui->RadioButton1 : ui->RadioButton2)->setChecked(true);
    ui->cbo_type->setCurrentIndex(settings::scannerRowOf(dm->ScanType));
    ui->RadioGroup1->setItemIndex(dm->Bian);
    ui->edit_pict->setText(dm->PicturePath);
    ui->edit_key->setText(dm->KeyPath);

    // An invalid CsDate passes day 0, which the clamp raises to the range's low end if that is
    // above zero.
    ui->UpDown1->setPosition(dm->CsDate.isValid() ? dm->CsDate.day() : 0);
    // A BackDays that is not a number converts to 0.
    ui->UpDown2->setPosition(dm->BackDays.toInt());
    ui->UpDown3->setPosition(dm->ScanThreshold);
    ui->UpDown4->setPosition(dm->ScanContrast);
    ui->UpDown5->setPosition(dm->ScanBrightness);

    // Any ScanPara other than "1" or "2", including empty, selects the custom preset and shows its
    // panel.
    if (dm->ScanPara == QLatin1String("1")) {
        ui->rdo_para_1->setChecked(true);
        showParameterPanel(false);
    } else if (dm->ScanPara == QLatin1String("2")) {
        ui->rdo_para_2->setChecked(true);
        showParameterPanel(false);
    } else {
        ui->rdo_para_3->setChecked(true);
        showParameterPanel(true);
        // Custom values are shown as stored, even outside the arrows' range.
        ui->MaskEdit3->setText(QString::number(dm->ScanThreshold));
        ui->MaskEdit4->setText(QString::number(dm->ScanContrast));
        ui->MaskEdit5->setText(QString::number(dm->ScanBrightness));
    }

    ui->edit_qymc->setText(dm->CurQymc);
    ui->rdo2->setItemIndex(settings::scanModeOnLoad(dm->ScanType, mainScanMode()));
    ui->chk_fpdm->setChecked(dm->CheckFpdm);
    // Uses the same test as cbo_typeChange, so the driver buttons match the scanner row just
    // selected.
    showDriverButtons(settings::hasDriverButtons(settings::scannerCodeAt(ui->cbo_type->currentIndex())));
}

settings::Form Tfrm_sysconf::form() const {
    settings::Form f;
    f.qymc = ui->edit_qymc->text();
    // Numbers are taken as raw edit text, not arrow positions, so whatever was typed reaches the
    // settings functions to be checked.
    f.csDay = ui->MaskEdit1->text();
    f.backDays = ui->MaskEdit2->text();
    f.networkOutput = !ui->RadioButton1->isChecked();
    f.picture = ui->edit_pict->text();
    f.keyPath = ui->edit_key->text();
    f.scannerRow = ui->cbo_type->currentIndex();
    // "3" is chosen whenever neither of the first two presets is checked.
    f.preset = ui->rdo_para_1->isChecked() ? QStringLiteral("1")
                                           : (ui->rdo_para_2->isChecked() ? QStringLiteral("2") : QStringLiteral("3"));
    f.threshold = ui->MaskEdit3->text();
    f.contrast = ui->MaskEdit4->text();
    f.brightness = ui->MaskEdit5->text();
    f.bian = ui->RadioGroup1->itemIndex();
    f.scanMode = ui->rdo2->itemIndex();
    f.updatePrompt = ui->cbo_update->currentIndex() == 0;
    f.checkFpdm = ui->chk_fpdm->isChecked();
    return f;
}

void Tfrm_sysconf::showParameterPanel(bool visible) {
    ui->Panel_para->setVisible(visible);
}

void Tfrm_sysconf::showDriverButtons(bool visible) {
    ui->sbtn_scan_select->setVisible(visible);
    ui->sbtn_scan->setVisible(visible);
}

void Tfrm_sysconf::cbo_typeChange(int row) {
    const int code = settings::scannerCodeAt(row);
    showDriverButtons(settings::hasDriverButtons(code));
    // A negative code updates only the buttons and leaves the scan mode as it was.
    if (code >= 0) ui->rdo2->setItemIndex(settings::scanModeForChosenType(code));
}

void Tfrm_sysconf::rdo_para_1Click() {
    showParameterPanel(false);
}

void Tfrm_sysconf::rdo_para_2Click() {
    showParameterPanel(false);
}

void Tfrm_sysconf::rdo_para_3Click() {
    showParameterPanel(true);
}

void Tfrm_sysconf::SpeedButton1Click() {
    const QString folder =
        MessageService::instance().folderName(QStringLiteral("请选择一个目录"), ui->edit_pict->text());
    // An empty answer leaves the path unchanged; otherwise the chosen folder is stored as an
    // absolute path.
    if (!folder.isEmpty()) ui->edit_pict->setText(QFileInfo(folder).absoluteFilePath());
}

settings::KeyOwnerReader Tfrm_sysconf::keyOwnerReader() const {
    // frm_mdi is looked up when the reader is called, not when it is made. With a main window, its
    // ReadKeyCert fills KeyCertId, which is returned; without one, the certificate is read here
    // for its common name.
    return [](const QString& path) -> QString {
        if (frm_mdi) {
            frm_mdi->ReadKeyCert(path);
            return frm_mdi->KeyCertId;
        }
        return readKeyCertificate(path).commonName;
    };
}

void Tfrm_sysconf::SpeedButton2Click() {
    TDataModule1* dm = DataModule1;
    // Only a chosen key changes the edit; an empty result leaves it as it was.
    if (const auto key = settings::chooseKeyFile(dm->AppPath, dm->CurNsdjh, keyOwnerReader()))
        ui->edit_key->setText(*key);
}

void Tfrm_sysconf::sbtn_scan_selectClick() {
    // The hook is given this window.
    if (scannerSourceHook()) scannerSourceHook()(this);
}

void Tfrm_sysconf::sbtn_scanClick() {
    if (!frm_mdi) return;
    // Pages acquired while the flag is up are not kept; it comes down however the scan ends.
    frm_mdi->PreScanFlag = 1;
    // The destructor of this local resets the flag even when the hook throws. It checks frm_mdi
    // again because the pointer may have gone null by then.
    struct Lower {
        ~Lower() {
            if (frm_mdi) frm_mdi->PreScanFlag = 0;
        }
    } lower;
    if (preScanHook()) preScanHook()();
}

bool Tfrm_sysconf::focusField(settings::Refusal::Field field) {
    using F = settings::Refusal;
    QWidget* target = nullptr;
    switch (field) {
        case F::Threshold:
            target = ui->MaskEdit3;
            break;
        case F::Contrast:
            target = ui->MaskEdit4;
            break;
        case F::Brightness:
            target = ui->MaskEdit5;
            break;
        case F::KeyPath:
            target = ui->edit_key;
            break;
        case F::Name:
            target = ui->edit_qymc;
            break;
        case F::Picture:
            target = ui->edit_pict;
            break;
        case F::ScannerList:
            target = ui->cbo_type;
            break;
        case F::None:
            break;
    }
    // F::None leaves target null, and hidden or disabled controls are refused. A control also
    // counts as not visible while the window itself is hidden.
    if (!target || !target->isEnabled() || !target->isVisible()) return false;
    target->setFocus();
    return true;
}

void Tfrm_sysconf::RzBitBtn_saveClick() {
    if (!m_usable) return;
    const settings::Form f = form();
    // save is given two callbacks. One focuses a refused field. The other, run after a write,
    // copies the scan mode to the main window and refreshes the name when it changed. The second
    // captures f by reference, so it is only good while this call lasts.
    const settings::SaveHost host{[this](settings::Refusal::Field field) { return focusField(field); },
                                  [this, &f](bool renamed) {
                                      if (frm_mdi) frm_mdi->AdfMode = f.scanMode;
                                      refreshMainWindow(renamed);
                                  }};
    // On success the controls are reloaded, so they show what was stored.
    if (settings::save(*m_store, f, *DataModule1, mainScanMode(), keyOwnerReader(), host)) Refresh_data();
}

void Tfrm_sysconf::refreshMainWindow(bool renamed) {
    // Only a renamed enterprise changes the main window.
    if (!renamed || !frm_mdi) return;
    frm_mdi->showEnterpriseName(DataModule1->CurQymc);
}

void Tfrm_sysconf::RzBitBtn_upgradeClick() {
    settings::startUpdater(DataModule1->AppPath);
}

void Tfrm_sysconf::RzBitBtn_closeClick() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

void Tfrm_sysconf::closeEvent(QCloseEvent* event) {
    // After one successful FormClose, m_closed lets any further close event through at once
    // without asking again.
    bool closing = m_closed;
    if (!closing) runGuarded([&] { closing = FormClose(); });
    if (closing) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool Tfrm_sysconf::FormClose() {
    TDataModule1* dm = DataModule1;
    // An unusable window skips mayClose and always closes.
    if (m_usable && !settings::mayClose(*m_store, form(), *dm, mainScanMode())) return false;
    // Runs for usable and unusable windows alike, before the main title is restored.
    settings::closed(*m_store, dm);
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    m_closed = true;
    return true;
}

void Tfrm_sysconf::RzBitBtn_backupClick() {
    if (!m_usable) return;
    backup::backUpToChosenFile(*DataModule1, *m_store);
}

void Tfrm_sysconf::RzBitBtn_recoverClick() {
    // The main window's totals are refreshed only after a restore that succeeded.
    if (backup::restoreFromChosenFile(*DataModule1) && frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_sysconf::RzBitBtn_delAllClick() {
    // Today's date is the reference from which earlier months are counted.
    if (backup::clearEarlierMonths(*DataModule1, Clock::today()) && frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_sysconf::RzBitBtn_riziClick() {
    // Without the log right or a main window, the click is abandoned through abortSilently.
    if (!settings::rightsOf(*DataModule1).log || !frm_mdi) abortSilently();
    const QString name = QStringLiteral("frm_rizi");
    // An already open log window is brought forward instead of opening a second one.
    if (QWidget* open = frm_mdi->childWindow(name)) {
        frm_mdi->bringToFront(open);
        return;
    }
    const ChildWindowEntry* entry = registeredChildWindow(name);
    if (!entry) return;
    QWidget* window = entry->create();
    if (!window) return;
    // The object name is the one looked up above.
    window->setObjectName(name);
    frm_mdi->addChild(window, entry->marginWidth, entry->marginHeight);
}
