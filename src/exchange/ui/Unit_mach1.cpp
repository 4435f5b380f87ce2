#include "Unit_mach1.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "Unit_mdi.h"
#include "clock.h"
#include "exportselection.h"
#include "silentabort.h"
#include "ui/ui_Unit_mach1.h"

QPointer<Tfrm_mach1> frm_mach1;

Tfrm_mach1::Tfrm_mach1(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::Tfrm_mach1>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // An up-down control counts up with its upper arrow. A vertical scroll bar steps the other way,
    // and its inverted appearance turns only the slider round, so each step is turned round here
    // before it reaches the value.
    for (QScrollBar* arrows : {ui->UpDown1, ui->UpDown2}) {
        connect(arrows, &QAbstractSlider::actionTriggered, arrows, [arrows](int action) {
            int step = 0;
            if (action == QAbstractSlider::SliderSingleStepAdd) step = -arrows->singleStep();
            if (action == QAbstractSlider::SliderSingleStepSub) step = arrows->singleStep();
            if (action == QAbstractSlider::SliderPageStepAdd) step = -arrows->pageStep();
            if (action == QAbstractSlider::SliderPageStepSub) step = arrows->pageStep();
            if (step != 0)
                arrows->setSliderPosition(std::clamp(arrows->value() + step, arrows->minimum(), arrows->maximum()));
        });
    }
    // The arrows drive the edits as their associates: the value shown without a leading zero.
    connect(ui->UpDown1, &QScrollBar::valueChanged, ui->Edit1,
            [this](int value) { ui->Edit1->setText(QString::number(value)); });
    connect(ui->UpDown2, &QScrollBar::valueChanged, ui->Edit2,
            [this](int value) { ui->Edit2->setText(QString::number(value)); });
    connect(ui->Edit1, &QLineEdit::textChanged, this, guarded(this, &Tfrm_mach1::Edit1Change));
    connect(ui->Edit2, &QLineEdit::textChanged, this, guarded(this, &Tfrm_mach1::Edit2Change));
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, guarded(this, &Tfrm_mach1::RzBitBtn1Click));
}

Tfrm_mach1::~Tfrm_mach1() = default;

void Tfrm_mach1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void Tfrm_mach1::FormShow() {
    const QDate today = Clock::today();
    ui->UpDown1->setValue(today.year());
    ui->UpDown2->setValue(today.month());
    ui->Edit1->setText(QString::number(today.year()));
    ui->Edit2->setText(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    Edit2Change();
    ui->RzBitBtn1->setFocus();
}

void Tfrm_mach1::Edit1Change() {
    Edit2Change();
}

void Tfrm_mach1::Edit2Change() {
    // The label names the month only, as the edit shows it.
    ui->Label7->setText(QStringLiteral("当前导出的数据为") + ui->Edit2->text() + QStringLiteral("月份需要认证的数据"));
}

void Tfrm_mach1::RzBitBtn1Click() {
    const exportselection::Period period =
        exportselection::Period::ofTaxMonth(ui->Edit1->text().toInt(), ui->Edit2->text().toInt());
    if (frm_mdi) {
        frm_mdi->ExportDateFrom = period.fromText();
        frm_mdi->ExportDateTo = period.toText();
        frm_mdi->ExportOnlyNew = ui->CheckBox1->isChecked();
    }
    accept();
}
