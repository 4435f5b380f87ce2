#include "Unit_sysconf.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Unit_mdi.h"
#include "backup.h"
#include "childwindows.h"
#include "clock.h"
#include "controls.h"
#include "datamodule.h"
#include "keycert.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "scannertypes.h"
#include "silentabort.h"

QPointer<Tfrm_sysconf> frm_sysconf;

namespace {

const QString caption = QStringLiteral("系统设置");

std::function<void(QWidget*)>& scannerSourceHook() {
    static std::function<void(QWidget*)> hook;
    return hook;
}

std::function<void()>& preScanHook() {
    static std::function<void()> hook;
    return hook;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

int mainScanMode() {
    return frm_mdi ? frm_mdi->AdfMode : 1;
}

}  // namespace

TUpDown::TUpDown(QLineEdit* associate, settings::Range range, QWidget* parent)
    : QWidget(parent), m_associate(associate), m_range(range), m_position(range.low) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    auto* down = new QToolButton(this);
    down->setObjectName(QStringLiteral("down"));
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, &TUpDown::stepUp);
    connect(down, &QToolButton::clicked, this, &TUpDown::stepDown);
}

void TUpDown::setPosition(int value) {
    m_position = m_range.clamp(value);
    m_associate->setText(QString::number(m_position));
}

void TUpDown::step(int delta) {
    // A number typed into the edit is where the arrows start from.
    if (const auto typed = settings::wholeNumber(m_associate->text())) m_position = m_range.clamp(*typed);
    setPosition(m_position + delta);
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
}

int TRadioGroup::itemIndex() const {
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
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

Tfrm_sysconf::Tfrm_sysconf(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_sysconf"));
    setWindowTitle(caption);
    buildControls();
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

void Tfrm_sysconf::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* general = new QGridLayout;
    edit_nsdjh = namedEdit(this, "edit_nsdjh", 20);
    edit_nsdjh->setEnabled(false);
    edit_qymc = namedEdit(this, "edit_qymc", 200);
    general->addWidget(makeLabel(this, QStringLiteral("纳税登记号")), 0, 0);
    general->addWidget(edit_nsdjh, 0, 1, 1, 4);
    general->addWidget(makeLabel(this, QStringLiteral("企业名称")), 1, 0);
    general->addWidget(edit_qymc, 1, 1, 1, 4);

    MaskEdit1 = namedEdit(this, "MaskEdit1", 2);
    MaskEdit1->setReadOnly(true);
    UpDown1 = new TUpDown(MaskEdit1, settings::copyTaxDayRange, this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    MaskEdit2 = namedEdit(this, "MaskEdit2", 3);
    MaskEdit2->setReadOnly(true);
    UpDown2 = new TUpDown(MaskEdit2, settings::backupDaysRange, this);
    UpDown2->setObjectName(QStringLiteral("UpDown2"));
    auto* days = new QHBoxLayout;
    days->addWidget(makeLabel(this, QStringLiteral("抄税日期")));
    days->addWidget(MaskEdit1);
    days->addWidget(UpDown1);
    days->addWidget(makeLabel(this, QStringLiteral("号")));
    days->addSpacing(24);
    days->addWidget(makeLabel(this, QStringLiteral("定期备份提示")));
    days->addWidget(MaskEdit2);
    days->addWidget(UpDown2);
    days->addWidget(makeLabel(this, QStringLiteral("天")));
    days->addStretch();
    general->addLayout(days, 2, 0, 1, 5);

    RadioButton1 = new QRadioButton(QStringLiteral("软盘"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("网络(dat格式)"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* output = new QHBoxLayout;
    output->addWidget(makeLabel(this, QStringLiteral("数据输出方式:")));
    output->addWidget(RadioButton1);
    output->addWidget(RadioButton2);
    output->addStretch();
    general->addLayout(output, 3, 0, 1, 5);
    layout->addLayout(general);

    auto* pictureGroup = new QGroupBox(QStringLiteral("图片保存路径"), this);
    edit_pict = namedEdit(pictureGroup, "edit_pict", 200);
    SpeedButton1 = new QToolButton(pictureGroup);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("浏览"));
    auto* pictureRow = new QHBoxLayout(pictureGroup);
    pictureRow->addWidget(edit_pict);
    pictureRow->addWidget(SpeedButton1);
    layout->addWidget(pictureGroup);

    auto* keyGroup = new QGroupBox(QStringLiteral("Key路径(CA证书)"), this);
    edit_key = namedEdit(keyGroup, "edit_key", 200);
    SpeedButton2 = new QToolButton(keyGroup);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("浏览"));
    auto* keyRow = new QHBoxLayout(keyGroup);
    keyRow->addWidget(edit_key);
    keyRow->addWidget(SpeedButton2);
    layout->addWidget(keyGroup);

    auto* scannerGroup = new QGroupBox(QStringLiteral("扫描仪型号选择"), this);
    cbo_type = new QComboBox(scannerGroup);
    cbo_type->setObjectName(QStringLiteral("cbo_type"));
    cbo_type->setEditable(false);
    sbtn_scan_select = namedButton(scannerGroup, "sbtn_scan_select", QStringLiteral("驱动程序选择"));
    sbtn_scan = namedButton(scannerGroup, "sbtn_scan", QStringLiteral("预扫"));
    rdo2 = new TRadioGroup(QString(), {QStringLiteral("单张扫描"), QStringLiteral("连续扫描")}, scannerGroup);
    rdo2->setObjectName(QStringLiteral("rdo2"));
    auto* scannerRow = new QHBoxLayout(scannerGroup);
    scannerRow->addWidget(cbo_type, 1);
    scannerRow->addWidget(sbtn_scan_select);
    scannerRow->addWidget(sbtn_scan);
    scannerRow->addWidget(rdo2);
    layout->addWidget(scannerGroup);

    auto* parameterGroup = new QGroupBox(
        QStringLiteral("扫描仪参数设置(一般情况下选清晰选项，个别票特别不清晰选不清晰选项，特殊情况用自定义)"), this);
    rdo_para_1 = new QRadioButton(QStringLiteral("清晰票"), parameterGroup);
    rdo_para_1->setObjectName(QStringLiteral("rdo_para_1"));
    rdo_para_2 = new QRadioButton(QStringLiteral("不清晰票"), parameterGroup);
    rdo_para_2->setObjectName(QStringLiteral("rdo_para_2"));
    rdo_para_3 = new QRadioButton(QStringLiteral("自定义"), parameterGroup);
    rdo_para_3->setObjectName(QStringLiteral("rdo_para_3"));
    Panel_para = new QFrame(parameterGroup);
    Panel_para->setObjectName(QStringLiteral("Panel_para"));
    MaskEdit3 = namedEdit(Panel_para, "MaskEdit3", 3);
    setKeyFilter(MaskEdit3, FieldKind::Digits, 3);
    UpDown3 = new TUpDown(MaskEdit3, settings::thresholdRange, Panel_para);
    UpDown3->setObjectName(QStringLiteral("UpDown3"));
    const QString thresholdHint = QStringLiteral("-1为系统默认值");
    MaskEdit3->setToolTip(thresholdHint);
    UpDown3->setToolTip(thresholdHint);
    MaskEdit4 = namedEdit(Panel_para, "MaskEdit4", 4);
    MaskEdit4->setValidator(new CharSetValidator(QStringLiteral("0123456789-"), false, 4, MaskEdit4));
    UpDown4 = new TUpDown(MaskEdit4, settings::contrastRange, Panel_para);
    UpDown4->setObjectName(QStringLiteral("UpDown4"));
    MaskEdit5 = namedEdit(Panel_para, "MaskEdit5", 4);
    MaskEdit5->setValidator(new CharSetValidator(QStringLiteral("0123456789-"), false, 4, MaskEdit5));
    UpDown5 = new TUpDown(MaskEdit5, settings::contrastRange, Panel_para);
    UpDown5->setObjectName(QStringLiteral("UpDown5"));
    const QString zeroHint = QStringLiteral("默认值为0");
    for (QWidget* w : {static_cast<QWidget*>(MaskEdit4), static_cast<QWidget*>(UpDown4),
                       static_cast<QWidget*>(MaskEdit5), static_cast<QWidget*>(UpDown5)})
        w->setToolTip(zeroHint);
    auto* parameters = new QHBoxLayout(Panel_para);
    parameters->setContentsMargins(0, 0, 0, 0);
    parameters->addWidget(makeLabel(Panel_para, QStringLiteral("阀值:")));
    parameters->addWidget(MaskEdit3);
    parameters->addWidget(UpDown3);
    parameters->addWidget(makeLabel(Panel_para, QStringLiteral("对比度:")));
    parameters->addWidget(MaskEdit4);
    parameters->addWidget(UpDown4);
    parameters->addWidget(makeLabel(Panel_para, QStringLiteral("亮度:")));
    parameters->addWidget(MaskEdit5);
    parameters->addWidget(UpDown5);
    auto* parameterRow = new QHBoxLayout(parameterGroup);
    parameterRow->addWidget(rdo_para_1);
    parameterRow->addWidget(rdo_para_2);
    parameterRow->addWidget(rdo_para_3);
    parameterRow->addWidget(Panel_para, 1);
    layout->addWidget(parameterGroup);

    RadioGroup1 =
        new TRadioGroup(QStringLiteral("发票类型"), {QStringLiteral("无边发票"), QStringLiteral("有边发票")}, this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    layout->addWidget(RadioGroup1);

    cbo_update = new QComboBox(this);
    cbo_update->setObjectName(QStringLiteral("cbo_update"));
    cbo_update->addItems({QStringLiteral("有更新提示"), QStringLiteral("不提示")});
    cbo_update->hide();
    chk_fpdm = new QCheckBox(this);
    chk_fpdm->setObjectName(QStringLiteral("chk_fpdm"));
    chk_fpdm->hide();

    RzBitBtn_save = namedButton(this, "RzBitBtn_save", QStringLiteral("保存(&S)"));
    RzBitBtn_upgrade = namedButton(this, "RzBitBtn_upgrade", QStringLiteral("系统升级(&U)"));
    RzBitBtn_backup = namedButton(this, "RzBitBtn_backup", QStringLiteral("备份(&B)"));
    RzBitBtn_recover = namedButton(this, "RzBitBtn_recover", QStringLiteral("还原(R)"));
    RzBitBtn_delAll = namedButton(this, "RzBitBtn_delAll", QStringLiteral("清空数据(&D)"));
    RzBitBtn_rizi = namedButton(this, "RzBitBtn_rizi", QStringLiteral("日志(&L)"));
    RzBitBtn_close = namedButton(this, "RzBitBtn_close", QStringLiteral("退出(&E)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {RzBitBtn_save, RzBitBtn_upgrade, RzBitBtn_backup, RzBitBtn_recover, RzBitBtn_delAll,
                           RzBitBtn_rizi, RzBitBtn_close})
        buttons->addWidget(b);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(cbo_type, &QComboBox::activated, this, [this](int row) { runGuarded([&] { cbo_typeChange(row); }); });
    connect(rdo_para_1, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_1Click));
    connect(rdo_para_2, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_2Click));
    connect(rdo_para_3, &QRadioButton::clicked, this, guarded(this, &Tfrm_sysconf::rdo_para_3Click));
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(this, &Tfrm_sysconf::SpeedButton1Click));
    connect(SpeedButton2, &QToolButton::clicked, this, guarded(this, &Tfrm_sysconf::SpeedButton2Click));
    connect(sbtn_scan_select, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::sbtn_scan_selectClick));
    connect(sbtn_scan, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::sbtn_scanClick));
    connect(RzBitBtn_save, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_saveClick));
    connect(RzBitBtn_upgrade, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_upgradeClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_closeClick));
    connect(RzBitBtn_backup, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_backupClick));
    connect(RzBitBtn_recover, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_recoverClick));
    connect(RzBitBtn_delAll, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_delAllClick));
    connect(RzBitBtn_rizi, &QPushButton::clicked, this, guarded(this, &Tfrm_sysconf::RzBitBtn_riziClick));
}

void Tfrm_sysconf::FormCreate() {
    TDataModule1* dm = DataModule1;
    m_store = std::make_unique<settings::SettingsStore>(dm->AppPath, dm->CurNsdjh);
    QString error;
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
    RzBitBtn_backup->setEnabled(rights.backup);
    RzBitBtn_recover->setEnabled(rights.restore);
    RzBitBtn_delAll->setEnabled(rights.clear);
    RzBitBtn_rizi->setEnabled(rights.log);
}

void Tfrm_sysconf::FillScanTypes() {
    cbo_type->clear();
    for (const settings::ScannerType& type : settings::scannerTypes()) cbo_type->addItem(type.text, type.code);
}

void Tfrm_sysconf::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runGuarded([&] { FormShow(); });
}

void Tfrm_sysconf::FormShow() {
    cbo_update->setCurrentIndex(settings::updatePromptOf(settings::readVerSet(DataModule1->AppPath)) ? 0 : 1);
}

void Tfrm_sysconf::Refresh_data() {
    if (!m_usable) return;
    TDataModule1* dm = DataModule1;
    const settings::Record row = m_store->load();
    edit_nsdjh->setText(row.nsdjh);
    (row.outType == QLatin1String("0") ? RadioButton1 : RadioButton2)->setChecked(true);
    cbo_type->setCurrentIndex(settings::scannerRowOf(dm->ScanType));
    RadioGroup1->setItemIndex(dm->Bian);
    edit_pict->setText(dm->PicturePath);
    edit_key->setText(dm->KeyPath);

    UpDown1->setPosition(dm->CsDate.isValid() ? dm->CsDate.day() : 0);
    UpDown2->setPosition(dm->BackDays.toInt());
    UpDown3->setPosition(dm->ScanThreshold);
    UpDown4->setPosition(dm->ScanContrast);
    UpDown5->setPosition(dm->ScanBrightness);

    if (dm->ScanPara == QLatin1String("1")) {
        rdo_para_1->setChecked(true);
        showParameterPanel(false);
    } else if (dm->ScanPara == QLatin1String("2")) {
        rdo_para_2->setChecked(true);
        showParameterPanel(false);
    } else {
        rdo_para_3->setChecked(true);
        showParameterPanel(true);
        // Custom values are shown as stored, even outside the arrows' range.
        MaskEdit3->setText(QString::number(dm->ScanThreshold));
        MaskEdit4->setText(QString::number(dm->ScanContrast));
        MaskEdit5->setText(QString::number(dm->ScanBrightness));
    }

    edit_qymc->setText(dm->CurQymc);
    rdo2->setItemIndex(settings::scanModeOnLoad(dm->ScanType, mainScanMode()));
    chk_fpdm->setChecked(dm->CheckFpdm);
    showDriverButtons(scannertypes::traitsOf(dm->ScanType).driverButtons);
}

settings::Form Tfrm_sysconf::form() const {
    settings::Form f;
    f.qymc = edit_qymc->text();
    f.csDay = MaskEdit1->text();
    f.backDays = MaskEdit2->text();
    f.networkOutput = !RadioButton1->isChecked();
    f.picture = edit_pict->text();
    f.keyPath = edit_key->text();
    f.scannerRow = cbo_type->currentIndex();
    f.preset = rdo_para_1->isChecked() ? QStringLiteral("1")
                                       : (rdo_para_2->isChecked() ? QStringLiteral("2") : QStringLiteral("3"));
    f.threshold = MaskEdit3->text();
    f.contrast = MaskEdit4->text();
    f.brightness = MaskEdit5->text();
    f.bian = RadioGroup1->itemIndex();
    f.scanMode = rdo2->itemIndex();
    f.updatePrompt = cbo_update->currentIndex() == 0;
    f.checkFpdm = chk_fpdm->isChecked();
    return f;
}

void Tfrm_sysconf::showParameterPanel(bool visible) {
    Panel_para->setVisible(visible);
}

void Tfrm_sysconf::showDriverButtons(bool visible) {
    sbtn_scan_select->setVisible(visible);
    sbtn_scan->setVisible(visible);
}

void Tfrm_sysconf::cbo_typeChange(int row) {
    const int code = settings::scannerCodeAt(row);
    showDriverButtons(settings::hasDriverButtons(code));
    if (code >= 0) rdo2->setItemIndex(settings::scanModeForChosenType(code));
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
    const QString folder = MessageService::instance().folderName(QStringLiteral("请选择一个目录"), edit_pict->text());
    if (!folder.isEmpty()) edit_pict->setText(QFileInfo(folder).absoluteFilePath());
}

settings::KeyOwnerReader Tfrm_sysconf::keyOwnerReader() const {
    return [](const QString& path) -> QString {
        if (frm_mdi) {
            frm_mdi->ReadKeyCert(path);
            return frm_mdi->KeyCertId;
        }
        return readKeyCertificate(path).commonName;
    };
}

void Tfrm_sysconf::SpeedButton2Click() {
    const QString chosen =
        MessageService::instance().openFileName(QString(), QString(), QStringLiteral("Key文件 (*.dat)"));
    if (chosen.isEmpty()) return;
    TDataModule1* dm = DataModule1;
    const settings::KeyInstall result = settings::installKeyFile(chosen, dm->AppPath, dm->CurNsdjh, keyOwnerReader());
    switch (result.outcome) {
        case settings::KeyInstall::Installed:
        case settings::KeyInstall::AlreadyInPlace:
            edit_key->setText(result.target);
            break;
        case settings::KeyInstall::Refused:
            msg::error(result.refusal.caption, result.refusal.text);
            break;
        case settings::KeyInstall::FolderNotCreated:
        case settings::KeyInstall::OldKeyNotReplaced:
        case settings::KeyInstall::NotCopied:
            msg::plain(result.text);
            // The message tells the operator to put the key there by hand; the edit already names it.
            if (!result.target.isEmpty()) edit_key->setText(result.target);
            break;
    }
}

void Tfrm_sysconf::sbtn_scan_selectClick() {
    if (scannerSourceHook()) scannerSourceHook()(this);
}

void Tfrm_sysconf::sbtn_scanClick() {
    if (!frm_mdi) return;
    // Pages acquired while the flag is up are not kept; it comes down however the scan ends.
    frm_mdi->PreScanFlag = 1;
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
            target = MaskEdit3;
            break;
        case F::Contrast:
            target = MaskEdit4;
            break;
        case F::Brightness:
            target = MaskEdit5;
            break;
        case F::KeyPath:
            target = edit_key;
            break;
        case F::Name:
            target = edit_qymc;
            break;
        case F::Picture:
            target = edit_pict;
            break;
        case F::ScannerList:
            target = cbo_type;
            break;
        case F::None:
            break;
    }
    if (!target || !target->isEnabled() || !target->isVisible()) return false;
    target->setFocus();
    return true;
}

void Tfrm_sysconf::RzBitBtn_saveClick() {
    if (!m_usable) return;
    TDataModule1* dm = DataModule1;
    const settings::Form f = form();
    settings::Parameters parameters;
    if (const auto refusal = settings::readParameters(f, &parameters)) {
        // The focus on the edit is the whole answer; only an edit hidden with its panel (a preset
        // chosen after typing) cannot show itself, and then the operator is told which value it is.
        if (!focusField(refusal->field)) msg::error(refusal->caption, refusal->text);
        abortSilently();
    }
    settings::refreshChosenScanType(f.scannerRow);
    const settings::Baseline base =
        settings::baselineOf(m_store->load(), *dm, mainScanMode(), settings::readVerSet(dm->AppPath));
    const bool changed = settings::changedForSave(f, parameters, base, ChosenScanType);
    if (changed && !msg::okCancel(caption, QStringLiteral("内容已经被修改，是否保存"), MsgIcon::Information))
        abortSilently();

    if (const auto refusal = m_store->check(f, keyOwnerReader())) {
        msg::error(refusal->caption, refusal->text);
        focusField(refusal->field);
        abortSilently();
    }
    QString error;
    if (!m_store->write(f, parameters, &error)) {
        msg::error(QStringLiteral("扫描识别入库"), QStringLiteral("数据保存失败，请再试一次"));
        abortSilently();
    }
    const bool renamed = settings::applyToContext(m_store->load(), *dm);
    if (frm_mdi) frm_mdi->AdfMode = f.scanMode;
    refreshMainWindow(renamed);
    if (changed) msg::info(QStringLiteral("数据更新"), QStringLiteral("数据成功更新"));
    Refresh_data();
}

void Tfrm_sysconf::refreshMainWindow(bool renamed) {
    if (!renamed || !frm_mdi) return;
    frm_mdi->showEnterpriseName(DataModule1->CurQymc);
}

void Tfrm_sysconf::RzBitBtn_upgradeClick() {
    const QString updater = settings::updaterPath(DataModule1->AppPath);
    const QFileInfo info(updater);
    if (!info.isFile() || !info.isExecutable()) {
        msg::error(QStringLiteral("系统升级"), QStringLiteral("找不到升级程序 ") + updater);
        return;
    }
    // Started directly, without a shell, so nothing in the path is interpreted.
    if (!QProcess::startDetached(updater, {}, DataModule1->AppPath))
        msg::error(QStringLiteral("系统升级"), QStringLiteral("升级程序无法启动 ") + updater);
}

void Tfrm_sysconf::RzBitBtn_closeClick() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

void Tfrm_sysconf::closeEvent(QCloseEvent* event) {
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
    if (m_usable && m_store->isOpen()) {
        const settings::Form f = form();
        settings::refreshChosenScanType(f.scannerRow);
        const settings::Baseline base = settings::baselineOf(m_store->load(), *dm, mainScanMode(), std::nullopt);
        if (settings::changedForClose(f, base, ChosenScanType) &&
            !msg::okCancel(caption, QStringLiteral("内容已经被修改，是否退出"), MsgIcon::Information))
            return false;
    }
    m_store->close();
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    if (dm) ChosenScanType = dm->ScanType;
    m_closed = true;
    return true;
}

void Tfrm_sysconf::RzBitBtn_backupClick() {
    TDataModule1* dm = DataModule1;
    if (!m_usable || !settings::rightsOf(*dm).backup) abortSilently();
    const QString chosen =
        MessageService::instance().saveFileName(QStringLiteral("备份"), QString(), QStringLiteral("备份文件 (*.mbk)"));
    if (chosen.isEmpty()) return;
    const QString target = QFileInfo(backup::withBackupExtension(chosen)).absoluteFilePath();
    if (QFileInfo::exists(target) &&
        !msg::okCancel(QStringLiteral("数据备份"), QStringLiteral("目标文件已存在,是否覆盖"), MsgIcon::Information))
        return;
    const backup::BackupResult result = backup::writeBackup(*dm->ADOConnection1, target, dm->AppPath, Clock::now());
    if (!result.ok) {
        msg::error(QStringLiteral("数据备份"), QStringLiteral("数据备份失败：") + result.error);
        abortSilently();
    }
    msg::info(QStringLiteral("数据备份"), QStringLiteral("数据备份成功"));
    backup::recordBackup(*m_store, result.automaticCopy, dm->AppPath, Clock::today());
    WriteRizi(QStringLiteral("备份数据到") + target);
}

void Tfrm_sysconf::RzBitBtn_recoverClick() {
    TDataModule1* dm = DataModule1;
    if (!settings::rightsOf(*dm).restore) abortSilently();
    const QString restoreCaption = QStringLiteral("数据恢复");
    if (!msg::okCancel(restoreCaption, QStringLiteral("数据恢复将断开与现数据库之间的连接，是否继续?"),
                       MsgIcon::Information))
        return;
    const QString chosen =
        MessageService::instance().openFileName(QStringLiteral("恢复"), QString(), QStringLiteral("备份文件 (*.mbk)"));
    if (chosen.isEmpty()) return;
    const QString file = QFileInfo(chosen).absoluteFilePath();
    switch (backup::restore(*dm, file)) {
        case backup::RestoreOutcome::LiveFile:
            msg::error(restoreCaption, QStringLiteral("不能用正在使用的数据文件恢复数据"));
            return;
        case backup::RestoreOutcome::NotADatabase:
            msg::error(restoreCaption, QStringLiteral("文件格式不对或文件已损坏"));
            return;
        case backup::RestoreOutcome::Empty:
            msg::error(restoreCaption, QStringLiteral("备份数据为空!"));
            return;
        case backup::RestoreOutcome::OtherEnterprise:
            msg::error(restoreCaption, QStringLiteral("备份数据不是此分支机构的备份数据!"));
            return;
        case backup::RestoreOutcome::NotReplaced:
            msg::error(QStringLiteral("数据导入"), QStringLiteral("数据导入出错,请检查是否另一个程序正在运行"));
            break;
        case backup::RestoreOutcome::Restored:
            msg::info(QStringLiteral("数据导入"), QStringLiteral("数据导入成功"));
            WriteRizi(QStringLiteral("从") + file + QStringLiteral("恢复数据"));
            break;
    }
    if (frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_sysconf::RzBitBtn_delAllClick() {
    TDataModule1* dm = DataModule1;
    if (!settings::rightsOf(*dm).clear) abortSilently();
    const QDate firstDay = backup::firstDayOfMonth(Clock::today());
    if (!msg::okCancel(QStringLiteral("数据清空"), QStringLiteral("数据库清空将清空本月以前的数据!!\n是否清空数据库?"),
                       MsgIcon::Question))
        return;
    const backup::ClearResult result = backup::clearBefore(*dm, firstDay);
    if (result.stagedLeft == 0 && result.invoices > 0)
        msg::info(QStringLiteral("数据清空"), QStringLiteral("数据清空成功  "));
    if (frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_sysconf::RzBitBtn_riziClick() {
    if (!settings::rightsOf(*DataModule1).log || !frm_mdi) abortSilently();
    const QString name = QStringLiteral("frm_rizi");
    if (QWidget* open = frm_mdi->childWindow(name)) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) frm_mdi->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    const ChildWindowEntry* entry = registeredChildWindow(name);
    if (!entry) return;
    QWidget* window = entry->create();
    if (!window) return;
    window->setObjectName(name);
    frm_mdi->addChild(window, entry->marginWidth, entry->marginHeight);
}
