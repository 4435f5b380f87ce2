#include "Unit_sdlr.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

#include "Unit_mdi.h"
#include "clock.h"
#include "controls.h"
#include "datamodule.h"
#include "entryform.h"
#include "imageview.h"
#include "indexkey.h"
#include "invoicevalidation.h"
#include "keyfilters.h"
#include "money.h"
#include "silentabort.h"
#include "storecounters.h"

QPointer<Tfrm_sdlr> frm_sdlr;

namespace {

const QString cipherChars = QStringLiteral("0123456789<>+-*/");
const QString digitChars = QStringLiteral("0123456789");
const QString sellerIdChars = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

}  // namespace

Tfrm_sdlr::Tfrm_sdlr(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frm_sdlr"));
    setWindowTitle(QStringLiteral("手动录入发票"));
    frm_sdlr = this;
    buildControls();
    FormCreate();
}

Tfrm_sdlr::~Tfrm_sdlr() {
    if (frm_sdlr == this) frm_sdlr = nullptr;
}

QGroupBox* Tfrm_sdlr::makeGroup(const char* name, const QString& title, const QRect& geometry) {
    auto* group = new QGroupBox(title, this);
    group->setObjectName(QLatin1String(name));
    group->setGeometry(geometry);
    return group;
}

QLineEdit* Tfrm_sdlr::makeEdit(QWidget* parent, const char* name, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->installEventFilter(this);
    return edit;
}

void Tfrm_sdlr::buildControls() {
    resize(845, 443);

    QGroupBox* cipher = makeGroup("GroupBox_mw", QStringLiteral("密文"), QRect(8, 16, 209, 153));
    QLineEdit** lines[] = {&edit_mw1, &edit_mw2, &edit_mw3, &edit_mw4};
    const char* lineNames[] = {"edit_mw1", "edit_mw2", "edit_mw3", "edit_mw4"};
    for (int i = 0; i < 4; ++i) {
        *lines[i] = makeEdit(cipher, lineNames[i], QRect(8, 20 + i * 32, 193, 24));
        (*lines[i])->setMaxLength(28);
        (*lines[i])->setValidator(new CharSetValidator(cipherChars, false, 28, *lines[i]));
    }

    QGroupBox* printed = makeGroup("GroupBox_fpdm", QStringLiteral("印刷发票号码"), QRect(224, 16, 113, 73));
    Edit_fpdm = makeEdit(printed, "Edit_fpdm", QRect(8, 18, 97, 22));
    setKeyFilter(Edit_fpdm, FieldKind::Digits, 10);
    Edit_fphm = makeEdit(printed, "Edit_fphm", QRect(8, 44, 97, 22));
    setKeyFilter(Edit_fphm, FieldKind::Digits, 8);

    GroupBox_print = makeGroup("GroupBox_print", QStringLiteral("打印发票号码"), QRect(344, 16, 113, 73));
    Edit_print_fpdm = makeEdit(GroupBox_print, "Edit_print_fpdm", QRect(8, 18, 97, 22));
    Edit_print_fpdm->setMaxLength(10);
    Edit_print_fphm = makeEdit(GroupBox_print, "Edit_print_fphm", QRect(8, 44, 97, 22));
    Edit_print_fphm->setMaxLength(8);

    // The buyer id group lies under the seller id group: the buyer is always the enterprise itself.
    GroupBox_nsdjh = makeGroup("GroupBox_nsdjh", QStringLiteral("购方登记号"), QRect(472, 16, 161, 57));
    Edit_nsdjh = makeEdit(GroupBox_nsdjh, "Edit_nsdjh", QRect(8, 22, 145, 24));
    GroupBox_nsdjh->setEnabled(false);
    QGroupBox* seller = makeGroup("GroupBox_xfdjh", QStringLiteral("销方登记号"), QRect(472, 16, 161, 57));
    Edit_xfdjh = makeEdit(seller, "Edit_xfdjh", QRect(8, 22, 145, 24));
    Edit_xfdjh->setMaxLength(20);
    // Capital letters only: a lower-case letter is refused, not turned into a capital.
    Edit_xfdjh->setValidator(new CharSetValidator(sellerIdChars, false, 20, Edit_xfdjh));

    QGroupBox* date = makeGroup("GroupBox_kprq", QStringLiteral("开票日期"), QRect(640, 16, 97, 57));
    edit_kprq = makeEdit(date, "edit_kprq", QRect(8, 22, 81, 24));
    // Digits only, the separators fixed in place.
    edit_kprq->setInputMask(QStringLiteral("9999/99/99; "));

    GroupBox_buttons = makeGroup("GroupBox_buttons", QString(), QRect(744, 16, 89, 81));
    RzBitBtn_ok = namedButton(GroupBox_buttons, "RzBitBtn_ok", QStringLiteral("入库(&O)"));
    RzBitBtn_ok->setGeometry(4, 8, 81, 32);
    RzBitBtn_close = namedButton(GroupBox_buttons, "RzBitBtn_close", QStringLiteral("退出(&E)"));
    RzBitBtn_close->setGeometry(4, 44, 81, 32);

    auto* periodLabel = new QLabel(QStringLiteral("税款所属日期"), this);
    periodLabel->setObjectName(QStringLiteral("Label_ssrq"));
    periodLabel->move(475, 81);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(551, 77, 186, 24);

    QGroupBox* amount = makeGroup("GroupBox_je", QStringLiteral("合计金额"), QRect(224, 112, 137, 57));
    Edit_je = makeEdit(amount, "Edit_je", QRect(8, 22, 121, 24));
    setKeyFilter(Edit_je, FieldKind::Amount, 14);
    QGroupBox* tax = makeGroup("GroupBox_se", QStringLiteral("合计税额"), QRect(368, 112, 129, 57));
    Edit_se = makeEdit(tax, "Edit_se", QRect(8, 22, 113, 24));
    setKeyFilter(Edit_se, FieldKind::Amount, 13);
    QGroupBox* rate = makeGroup("GroupBox_sl", QStringLiteral("税率"), QRect(504, 112, 73, 57));
    cbo_sl = new QComboBox(rate);
    cbo_sl->setObjectName(QStringLiteral("cbo_sl"));
    cbo_sl->setGeometry(8, 22, 57, 24);
    cbo_sl->addItems(money::rateItems());

    Panel_image = new QWidget(this);
    Panel_image->setObjectName(QStringLiteral("Panel_image"));
    Panel_image->setGeometry(8, 184, 825, 249);
    OCRImage = new TImgEdit(Panel_image);
    OCRImage->setObjectName(QStringLiteral("OCRImage"));
    OCRImage->setGeometry(0, 0, 825, 249);

    connect(RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_sdlr::RzBitBtn_okClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_sdlr::RzBitBtn_closeClick));
}

void Tfrm_sdlr::FormCreate() {
    if (DataModule1) Edit_nsdjh->setText(DataModule1->CurNsdjh);
    ComboBox1->addItems(indexkey::taxPeriodItems(Clock::today()));
    ComboBox1->setCurrentIndex(1);
    cbo_sl->setCurrentIndex(0);
    SellerIdFailCount = 0;
}

void Tfrm_sdlr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void Tfrm_sdlr::FormShow() {
    placeByClientSize();
    // Outside region "2" the printed code and number are typed but never checked; their colour
    // says so.
    const bool checked = DataModule1 && DataModule1->RegionCode == QLatin1String("2");
    for (QLineEdit* edit : {Edit_print_fpdm, Edit_print_fphm}) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, checked ? QWidget::palette().color(QPalette::Base)
                                                 : QWidget::palette().color(QPalette::Button));
        edit->setPalette(palette);
    }
}

void Tfrm_sdlr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeByClientSize();
}

void Tfrm_sdlr::placeByClientSize() {
    const int w = width();
    const int h = height();
    Panel_image->setGeometry(8, 184, std::max(0, w - 20), std::max(0, h - 194));
    OCRImage->setGeometry(0, 0, std::max(0, w - 27), std::max(0, h - 215));
    GroupBox_buttons->move(w - 115, GroupBox_buttons->y());
}

bool Tfrm_sdlr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && entryKey(edit, static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool Tfrm_sdlr::entryKey(QLineEdit* edit, int key) {
    if (key == Qt::Key_Escape && (edit == Edit_je || edit == Edit_se)) {
        edit->undo();
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const std::pair<QLineEdit*, QWidget*> order[] = {
        {edit_mw1, edit_mw2},   {edit_mw2, edit_mw3},      {edit_mw3, edit_mw4}, {edit_mw4, Edit_fpdm},
        {Edit_fpdm, Edit_fphm}, {Edit_fphm, edit_kprq},    {edit_kprq, Edit_je}, {Edit_je, Edit_se},
        {Edit_se, Edit_xfdjh},  {Edit_xfdjh, RzBitBtn_ok},
    };
    for (const auto& [from, to] : order) {
        if (from == edit) {
            to->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Enter is not a character of any field.
    return true;
}

invoicecheck::InvoiceFields Tfrm_sdlr::fields() const {
    invoicecheck::InvoiceFields f;
    f.code = Edit_fpdm->text();
    f.number = Edit_fphm->text();
    f.printCode = Edit_print_fpdm->text();
    f.printNumber = Edit_print_fphm->text();
    // The text as shown, with the mask's blanks.
    f.dateText = edit_kprq->displayText();
    f.buyerId = Edit_nsdjh->text();
    f.sellerId = Edit_xfdjh->text();
    f.cipher = {edit_mw1->text(), edit_mw2->text(), edit_mw3->text(), edit_mw4->text()};
    f.amount = Edit_je->text();
    f.tax = Edit_se->text();
    f.rateText = cbo_sl->currentText();
    return f;
}

void Tfrm_sdlr::CheckData() {
    const invoicecheck::CheckOutcome outcome =
        invoicecheck::checkData(invoicecheck::Profile::Manual, fields(), invoicecheck::currentContext(),
                                invoicecheck::dataModuleTables(), SellerIdFailCount);
    invoicecheck::stopUnlessPassed(outcome, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
}

void Tfrm_sdlr::checkxfdjh(const QString& sellerId) {
    const invoicecheck::CheckOutcome outcome = invoicecheck::checkSellerId(
        invoicecheck::Profile::Manual, sellerId, invoicecheck::dataModuleTables(), SellerIdFailCount);
    invoicecheck::stopUnlessPassed(outcome, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
}

void Tfrm_sdlr::showOutcome(const invoicecheck::CheckOutcome& outcome) {
    using invoicecheck::Field;
    QWidget* target = nullptr;
    switch (outcome.focus) {
        case Field::Code:
            target = Edit_fpdm;
            break;
        case Field::Number:
            target = Edit_fphm;
            break;
        case Field::PrintCode:
            target = Edit_print_fpdm;
            break;
        case Field::PrintNumber:
            target = Edit_print_fphm;
            break;
        case Field::Date:
            target = edit_kprq;
            break;
        case Field::SellerId:
            target = Edit_xfdjh;
            break;
        case Field::Cipher1:
            target = edit_mw1;
            break;
        case Field::Cipher2:
            target = edit_mw2;
            break;
        case Field::Cipher3:
            target = edit_mw3;
            break;
        case Field::Cipher4:
            target = edit_mw4;
            break;
        case Field::Amount:
            target = Edit_je;
            break;
        case Field::Tax:
            target = Edit_se;
            break;
        case Field::Rate:
            target = cbo_sl;
            break;
        default:
            break;
    }
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target); edit && outcome.caret >= 0)
        edit->setCursorPosition(outcome.caret);
}

bool Tfrm_sdlr::holdsTypedData() const {
    for (const QLineEdit* edit :
         {edit_mw1, edit_mw2, edit_mw3, edit_mw4, Edit_fpdm, Edit_fphm, Edit_je, Edit_se, Edit_xfdjh})
        if (!edit->text().isEmpty()) return true;
    return false;
}

capture::StoreRequest Tfrm_sdlr::storeRequest() const {
    capture::EntryForm form;
    form.origin = capture::StoreOrigin::Manual;
    form.fields = fields();
    form.periodIndex = ComboBox1->currentIndex();
    form.periodItem = ComboBox1->currentText();
    return capture::storeRequestOf(form, Clock::today());
}

void Tfrm_sdlr::RzBitBtn_okClick() {
    CheckData();
    signedInInvoiceStore().store(storeRequest());
    closeWindow();
}

void Tfrm_sdlr::RzBitBtn_closeClick() {
    if (frm_mdi) frm_mdi->CheckSdlr();
    closeWindow();
}

void Tfrm_sdlr::closeWindow() {
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}
