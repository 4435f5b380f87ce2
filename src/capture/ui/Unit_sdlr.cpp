/*
 * Runs the manual entry window for one invoice. The constructor builds the form, binds the
 * controls, then installs key and event filters and fills the rate and tax-period lists, in that
 * order. Every line edit's key presses reach eventFilter, which passes Enter and Escape to
 * entryKey to walk a fixed field order. OK runs CheckData over a snapshot of all fields, stores a
 * request built from the same snapshot and the chosen period, then closes the window's MDI frame.
 */
#include "Unit_sdlr.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

#include "Unit_mdi.h"
#include "clock.h"
#include "datamodule.h"
#include "entryform.h"
#include "imageview.h"
#include "indexkey.h"
#include "invoicevalidation.h"
#include "keyfilters.h"
#include "money.h"
#include "silentabort.h"
#include "storecounters.h"

// With the form's folder, the path is the one the build declares for the generated header, so a
// changed form rebuilds this file in the same build, not only in the next one.
#include "ui/ui_Unit_sdlr.h"

// Points at the most recently constructed window; the destructor clears it only while it still
// points at that window, so destroying an older window leaves a newer one reachable.
QPointer<Tfrm_sdlr> frm_sdlr;

Tfrm_sdlr::Tfrm_sdlr(QWidget* parent) : QWidget(parent), m_ui(new Ui::Tfrm_sdlr) {
    // setupUi creates the controls that takeControls copies out of m_ui, so it has to run first.
    m_ui->setupUi(this);
    frm_sdlr = this;
    takeControls();
    setUpControls();
    // FormCreate comes after setUpControls because it selects the first rate, which exists only
    // once setUpControls has added the rate items.
    FormCreate();
}

Tfrm_sdlr::~Tfrm_sdlr() {
    if (frm_sdlr == this) frm_sdlr = nullptr;
}

void Tfrm_sdlr::takeControls() {
    ComboBox1 = m_ui->ComboBox1;
    edit_mw1 = m_ui->edit_mw1;
    edit_mw2 = m_ui->edit_mw2;
    edit_mw3 = m_ui->edit_mw3;
    edit_mw4 = m_ui->edit_mw4;
    Edit_fpdm = m_ui->Edit_fpdm;
    Edit_fphm = m_ui->Edit_fphm;
    GroupBox_print = m_ui->GroupBox_print;
    Edit_print_fpdm = m_ui->Edit_print_fpdm;
    Edit_print_fphm = m_ui->Edit_print_fphm;
    edit_kprq = m_ui->edit_kprq;
    Edit_je = m_ui->Edit_je;
    Edit_se = m_ui->Edit_se;
    Edit_xfdjh = m_ui->Edit_xfdjh;
    GroupBox_nsdjh = m_ui->GroupBox_nsdjh;
    Edit_nsdjh = m_ui->Edit_nsdjh;
    cbo_sl = m_ui->cbo_sl;
    GroupBox_buttons = m_ui->GroupBox_buttons;
    RzBitBtn_ok = m_ui->RzBitBtn_ok;
    RzBitBtn_close = m_ui->RzBitBtn_close;
    Panel_image = m_ui->Panel_image;
    OCRImage = m_ui->OCRImage;
}

void Tfrm_sdlr::setUpControls() {
    // The fields' lengths are the form's; the filters hold them to their characters.
    for (QLineEdit* line : {edit_mw1, edit_mw2, edit_mw3, edit_mw4}) setKeyFilter(line, FieldKind::CipherLine);
    setKeyFilter(Edit_fpdm, FieldKind::Digits);
    setKeyFilter(Edit_fphm, FieldKind::Digits);
    setKeyFilter(Edit_xfdjh, FieldKind::CapitalTaxId);
    // Digits only, the separators fixed in place.
    edit_kprq->setInputMask(QStringLiteral("9999/99/99; "));
    setKeyFilter(Edit_je, FieldKind::Amount);
    setKeyFilter(Edit_se, FieldKind::Amount);

    cbo_sl->addItems(money::rateItems());

    // Enter belongs to the fields (it moves on in the entry order); on a button it presses that
    // button and no other.
    pressOnEnter(RzBitBtn_ok);
    pressOnEnter(RzBitBtn_close);
    connect(RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_sdlr::RzBitBtn_okClick));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_sdlr::RzBitBtn_closeClick));

    // Enter and Escape of every field go through entryKey.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->installEventFilter(this);
}

void Tfrm_sdlr::FormCreate() {
    if (DataModule1) Edit_nsdjh->setText(DataModule1->CurNsdjh);
    ComboBox1->addItems(indexkey::taxPeriodItems(Clock::today()));
    // Selects the second tax-period item; with fewer than two items the selection does not take.
    ComboBox1->setCurrentIndex(1);
    cbo_sl->setCurrentIndex(0);
    // Each window keeps its own count of seller id failures, which CheckData and checkxfdjh hand
    // to the checks.
    SellerIdFailCount = 0;
}

void Tfrm_sdlr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs on every show, so the region test and the colours follow DataModule1 as it
    // stands at that moment.
    FormShow();
}

void Tfrm_sdlr::FormShow() {
    placeByClientSize();
    // Outside region "2" the printed code and number are typed but never checked; their colour
    // says so.
    const bool checked = DataModule1 && DataModule1->RegionCode == QLatin1String("2");
    for (QLineEdit* edit : {Edit_print_fpdm, Edit_print_fphm}) {
        QPalette palette = edit->palette();
        // Checked fields keep the window's base colour; unchecked ones take its button colour,
        // which is also what they get when DataModule1 is absent.
        palette.setColor(QPalette::Base, checked ? QWidget::palette().color(QPalette::Base)
                                                 : QWidget::palette().color(QPalette::Button));
        edit->setPalette(palette);
    }
}

void Tfrm_sdlr::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeByClientSize();
}

// Lays out from fixed offsets. For an 800 by 600 window the panel is 780 by 406 at (8, 184), the
// view is 773 by 385, and the buttons move to x 685; max(0, …) keeps sizes from going negative.
void Tfrm_sdlr::placeByClientSize() {
    const int w = width();
    const int h = height();
    Panel_image->setGeometry(8, 184, std::max(0, w - 20), std::max(0, h - 194));
    OCRImage->setGeometry(0, 0, std::max(0, w - 27), std::max(0, h - 215));
    GroupBox_buttons->move(w - 115, GroupBox_buttons->y());
}

bool Tfrm_sdlr::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses on line edits are handled here; all other events, and keys that entryKey
    // lets through, go to the default filter.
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
    // Every other key, and Escape outside the amount and tax, reaches the field untouched.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const std::pair<QLineEdit*, QWidget*> order[] = {
        {edit_mw1, edit_mw2},   {edit_mw2, edit_mw3},      {edit_mw3, edit_mw4}, {edit_mw4, Edit_fpdm},
        {Edit_fpdm, Edit_fphm}, {Edit_fphm, edit_kprq},    {edit_kprq, Edit_je}, {Edit_je, Edit_se},
        {Edit_se, Edit_xfdjh},  {Edit_xfdjh, RzBitBtn_ok},
    };
    // Enter in Edit_fphm moves to edit_kprq, and Enter in Edit_xfdjh lands on OK, where the next
    // Enter presses it. Fields missing from the table, such as the printed code and number, keep
    // focus, and their Enter is still swallowed.
    for (const auto& [from, to] : order) {
        if (from == edit) {
            to->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Enter is not a character of any field.
    return true;
}

// The rate goes in as the combo's text, not its index.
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

// Checks the snapshot under the manual profile. On a refusal, stopUnlessPassed first hands the
// outcome to showOutcome, which puts the operator on the faulty field.
void Tfrm_sdlr::CheckData() {
    const invoicecheck::CheckOutcome outcome =
        invoicecheck::checkData(invoicecheck::Profile::Manual, fields(), invoicecheck::currentContext(),
                                invoicecheck::dataModuleTables(), SellerIdFailCount);
    invoicecheck::stopUnlessPassed(outcome, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
}

// Checks only the given seller id, sharing the failure count and the refusal handling with
// CheckData.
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
    // An outcome naming no field here leaves focus where it is.
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    // The caret is placed only in line edits and only for a non-negative position; the rate combo
    // just gets focus.
    if (auto* edit = qobject_cast<QLineEdit*>(target); edit && outcome.caret >= 0)
        edit->setCursorPosition(outcome.caret);
}

bool Tfrm_sdlr::holdsTypedData() const {
    for (const QLineEdit* edit :
         {edit_mw1, edit_mw2, edit_mw3, edit_mw4, Edit_fpdm, Edit_fphm, Edit_je, Edit_se, Edit_xfdjh})
        if (!edit->text().isEmpty()) return true;
    return false;
}

// Uses the same snapshot as the checks, plus the tax period's index and text, dated today.
capture::StoreRequest Tfrm_sdlr::storeRequest() const {
    capture::EntryForm form;
    form.origin = capture::StoreOrigin::Manual;
    form.fields = fields();
    form.periodIndex = ComboBox1->currentIndex();
    form.periodItem = ComboBox1->currentText();
    return capture::storeRequestOf(form, Clock::today());
}

void Tfrm_sdlr::RzBitBtn_okClick() {
    // After a refusal CheckData ends the action, so the store and the close run only for fields
    // that passed.
    CheckData();
    signedInInvoiceStore().store(storeRequest());
    closeWindow();
}

void Tfrm_sdlr::RzBitBtn_closeClick() {
    // The main window's CheckSdlr runs before closing; it is skipped when there is no main window.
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
