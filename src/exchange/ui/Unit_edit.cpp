/*
 * Drives the correction window over the shared result set dd_dktemp that it takes from the data
 * module. Each move of that set runs showRow, whether the move comes from this window's navigation
 * buttons or from elsewhere through afterScroll; showRow fills the fields, asks
 * correction::enablesOf which controls may change, loads the archived image and sets the
 * navigation buttons. A click on a mapped field scrolls the image to where that field is printed.
 * Storing reads the fields back through shownFields into correction::update, and a failed check
 * focuses the field it names. A store that changed the sums, or a delete reported as done,
 * refreshes the totals of the query and main windows.
 */
#include "Unit_edit.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>

#include "Unit_mdi.h"
#include "Unit_query.h"
#include "clock.h"
#include "correction.h"
#include "datamodule.h"
#include "dataset.h"
#include "imageview.h"
#include "invoicevalidation.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "money.h"
#include "querydeletion.h"
#include "silentabort.h"
#include "ui/ui_Unit_edit.h"

// Set by the constructor and cleared by the destructor only while it still points at this window,
// so a newer window's registration is never overwritten by an older one's destruction.
QPointer<Tfrm_edit> frm_edit;

namespace {

// Where each field is printed on the paper invoice, as the image's scroll position.
struct JumpTarget {
    // Object name of the field, matched against the pressed widget and each of its ancestors.
    const char* control;
    // What LastJumpField remembers; the four cipher lines share one tag, so moving among them does
    // not scroll again.
    const char* tag;
    // Target scroll positions on the image, vertical then horizontal.
    int y;
    int x;
};
const JumpTarget jumpTargets[] = {
    {"Edit_mw1", "edit_mw", 248, 1017},    {"Edit_mw2", "edit_mw", 248, 1017}, {"Edit_mw3", "edit_mw", 248, 1017},
    {"Edit_mw4", "edit_mw", 248, 1017},    {"dbe_fpdm", "edit_fpdm", 0, 111},  {"dbe_fphm", "edit_fphm", 10, 1150},
    {"dbe_xfdjh", "edit_xfdjh", 925, 261}, {"dbe_famt", "Edit_je", 700, 1100}, {"dbe_samt", "Edit_se", 700, 1374},
    {"dbe_sl", "edit_sl", 350, 1130},      {"DTP1", "edit_kprq", 95, 1374},
};

// The picker's lowest date stands for a row without an issue date; the picker shows it as none.
const QDate noIssueDate(2000, 1, 1);

// A picker at its lowest date shows the blank special-value text, so this reads as a row without
// an issue date.
bool showsNoDate(const QDateEdit* picker) {
    return picker->date() == picker->minimumDate();
}

// An invalid or null stored amount gives an empty field; any other value is converted to fen and
// formatted by money::formatFen.
QString amountText(const QVariant& stored) {
    return stored.isValid() && !stored.isNull() ? money::formatFen(money::fenOfYuan(stored.toDouble())) : QString();
}

}  // namespace

// ui is set up first because setUpControls looks up children by name, and dd_dktemp is taken
// before it connects afterScroll; FormCreate then runs under runGuarded like every button handler.
Tfrm_edit::Tfrm_edit(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::Tfrm_edit>()) {
    ui->setupUi(this);
    frm_edit = this;
    dd_dktemp = DataModule1->dd_dktemp;
    setUpControls();
    runGuarded([this] { FormCreate(); });
}

Tfrm_edit::~Tfrm_edit() {
    if (frm_edit == this) frm_edit = nullptr;
}

void Tfrm_edit::setUpControls() {
    // The four cipher lines take at most 28 characters each; below, the amount takes 14 and the
    // tax 13.
    for (QLineEdit* line : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4})
        setKeyFilter(line, FieldKind::CipherLine, 28);
    setKeyFilter(ui->dbe_fpdm, FieldKind::Digits);
    setKeyFilter(ui->dbe_fphm, FieldKind::Digits);
    setKeyFilter(ui->dbe_xfdjh, FieldKind::CapitalTaxId);
    setKeyFilter(ui->dbe_famt, FieldKind::Amount, 14);
    setKeyFilter(ui->dbe_samt, FieldKind::Amount, 13);
    ui->dbe_sl->addItems(money::rateItems());
    // Together with the blank special-value text, the lowest date renders as an empty picker.
    ui->DTP1->setMinimumDate(noIssueDate);
    ui->DTP1->setSpecialValueText(QStringLiteral(" "));
    // A picker without a date opens its calendar on this month rather than on its lowest date.
    ui->DTP1->calendarWidget()->installEventFilter(this);

    // A name in jumpTargets that matches no child is skipped; each match gets the filter on itself
    // and on every inner widget.
    for (const JumpTarget& target : jumpTargets) {
        if (auto* field = findChild<QWidget*>(QLatin1String(target.control))) {
            field->installEventFilter(this);
            // A date edit and a list take the click in their inner parts.
            for (QWidget* inner : field->findChildren<QWidget*>()) inner->installEventFilter(this);
        }
    }

    const std::pair<QPushButton*, void (Tfrm_edit::*)()> buttons[] = {
        {ui->RzBitBtn_edit, &Tfrm_edit::RzBitBtn_editClick},
        {ui->RzBitBtn_ok, &Tfrm_edit::RzBitBtn_okClick},
        {ui->RzBitBtn_del, &Tfrm_edit::RzBitBtn_delClick},
        {ui->RzBitBtn_close, &Tfrm_edit::RzBitBtn_closeClick},
    };
    for (const auto& [button, handler] : buttons) {
        pressOnEnter(button);
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { runGuarded([&] { (this->*handler)(); }); });
    }
    QPushButton* const navigation[] = {ui->RzBitBtn_first, ui->RzBitBtn_prior, ui->RzBitBtn_next, ui->RzBitBtn_last};
    // The index 0 to 3 is the order moveTo's switch expects: first, prior, next, last.
    for (int where = 0; where < 4; ++where) {
        pressOnEnter(navigation[where]);
        connect(navigation[where], &QPushButton::clicked, this, [this, where] { runGuarded([&] { moveTo(where); }); });
    }
    // Any change of a field can be stored.
    for (QLineEdit* line : findChildren<QLineEdit*>())
        connect(line, &QLineEdit::textEdited, ui->RzBitBtn_ok, [this] { ui->RzBitBtn_ok->setEnabled(true); });

    // Ctrl+F5 only shows the delete group box; this shortcut never hides it.
    auto* showDelete = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F5), this);
    connect(showDelete, &QShortcut::activated, ui->GroupBox_del, &QWidget::show);

    // A move in the query window's grid shows that row here too; the data module's coupling has
    // already filled the cipher lines, date and rate.
    connect(dd_dktemp, &DataSet::afterScroll, this, [this] {
        // A new row clears the remembered field, so the first click on any field scrolls the image
        // again.
        LastJumpField.clear();
        runGuarded([this] { showRow(); });
    });
}

void Tfrm_edit::FormCreate() {
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle + QStringLiteral(" -->数据修改"));
    LastJumpField.clear();
    SellerIdFailCount = 0;
    // Emitting afterScroll lets the data module's coupling fill the cipher lines, date and rate,
    // and it also runs showRow through the connection above; the direct call covers a closed set.
    if (dd_dktemp->isActive()) emit dd_dktemp->afterScroll();
    showRow();
}

void Tfrm_edit::showRow() {
    // With the set closed or empty every field is blanked rather than read.
    const bool rows = dd_dktemp->isActive() && !dd_dktemp->isEmpty();
    ui->dbe_fpdm->setText(rows ? dd_dktemp->text(QStringLiteral("fpdm")) : QString());
    ui->dbe_fphm->setText(rows ? dd_dktemp->text(QStringLiteral("fphm")) : QString());
    ui->dbe_xfdjh->setText(rows ? dd_dktemp->text(QStringLiteral("xfdjh")) : QString());
    ui->dbe_famt->setText(rows ? amountText(dd_dktemp->value(QStringLiteral("jhjje"))) : QString());
    ui->dbe_samt->setText(rows ? amountText(dd_dktemp->value(QStringLiteral("jhjse"))) : QString());
    ui->lbl_jgmc->setText(rows ? dd_dktemp->text(QStringLiteral("jgmc")) : QString());
    // Every row shown starts with the edit button not pressed, so the enables are those of the
    // stored row alone.
    applyEnables(false);
    showImage();

    // A list still being read has rows after those in place: no need to wait for them here.
    const int count = rows ? dd_dktemp->loadedCount() : 0;
    const int row = rows ? dd_dktemp->recNo() : -1;
    const bool atStart = count == 0 || row <= 0;
    // Example: 10 rows loaded and the set at row 9 with loading finished gives atEnd, disabling
    // next and last; while rows are still loading, next stays enabled.
    const bool atEnd = count == 0 || (!dd_dktemp->isLoading() && row >= count - 1);
    ui->RzBitBtn_first->setEnabled(!atStart);
    ui->RzBitBtn_prior->setEnabled(!atStart);
    ui->RzBitBtn_next->setEnabled(!atEnd);
    ui->RzBitBtn_last->setEnabled(!atEnd);
}

void Tfrm_edit::applyEnables(bool editPressed) {
    // The enables are judged on the stored values of jg, ybs, mw and hzfw, not on what the fields
    // show.
    correction::ShownRow shown;
    shown.exists = dd_dktemp->isActive() && !dd_dktemp->isEmpty();
    if (shown.exists) {
        shown.jg = dd_dktemp->text(QStringLiteral("jg"));
        shown.ybs = dd_dktemp->value(QStringLiteral("ybs")).toInt();
        shown.mw = dd_dktemp->text(QStringLiteral("mw"));
        shown.hzfw = dd_dktemp->text(QStringLiteral("hzfw"));
    }
    const correction::FieldEnables e = correction::enablesOf(shown, editPressed);
    ui->RzPanel1->setEnabled(e.panel);
    for (QLineEdit* line : {ui->Edit_mw1, ui->Edit_mw2, ui->Edit_mw3, ui->Edit_mw4}) {
        line->setEnabled(e.cipher);
        line->setReadOnly(e.cipherReadOnly);
    }
    ui->dbe_fpdm->setEnabled(e.code);
    ui->dbe_fphm->setEnabled(e.number);
    ui->dbe_xfdjh->setEnabled(e.sellerId);
    ui->DTP1->setEnabled(e.date);
    ui->dbe_sl->setEnabled(e.rate);
    ui->dbe_famt->setEnabled(e.amount);
    ui->dbe_samt->setEnabled(e.tax);
    ui->RzBitBtn_ok->setEnabled(e.update);
    ui->RzBitBtn_del->setEnabled(e.remove);
}

void Tfrm_edit::showImage() {
    TImgEdit* image = ui->OCRImage;
    if (!dd_dktemp->isActive() || dd_dktemp->isEmpty()) {
        image->ClearImage();
        return;
    }
    // The image file is named by code plus number, e.g. code 1100 and number 123 give 1100123; a
    // .bmp is tried before a .tif.
    const QString name = dd_dktemp->text(QStringLiteral("fpdm")) + dd_dktemp->text(QStringLiteral("fphm"));
    QString path = DataModule1->PicturePath + QLatin1Char('/') + name + QStringLiteral(".bmp");
    if (!QFile::exists(path)) path = DataModule1->PicturePath + QLatin1Char('/') + name + QStringLiteral(".tif");
    if (!QFile::exists(path)) {
        image->ClearImage();
        return;
    }
    image->setImage(path);
    // An image the view cannot show leaves the fields to work without it.
    try {
        image->DisplayImage();
    } catch (const ImageDisplayError&) {
        image->ClearImage();
    }
}

void Tfrm_edit::jumpTo(const QString& tag, int y, int x) {
    TImgEdit* image = ui->OCRImage;
    // Nothing happens without a displayed image or when the field's tag matches the last jump.
    if (!image->ImageDisplayed() || tag == LastJumpField) return;
    // ScrollImage takes a distance, so it gets target minus current: target 248 from position 100
    // scrolls by 148.
    image->ScrollImage(0, y - image->ScrollPositionY());
    image->ScrollImage(2, x - image->ScrollPositionX());
    LastJumpField = tag;
}

bool Tfrm_edit::eventFilter(QObject* watched, QEvent* event) {
    // A picker without a date opens its calendar on today's month instead of the lowest date.
    if (event->type() == QEvent::Show && watched == ui->DTP1->calendarWidget() && showsNoDate(ui->DTP1))
        ui->DTP1->calendarWidget()->setCurrentPage(Clock::today().year(), Clock::today().month());
    if (event->type() == QEvent::MouseButtonPress) {
        // Walking up to this window lets a press on an inner part of the date edit or list find
        // its field's name.
        for (QObject* object = watched; object && object != this; object = object->parent()) {
            for (const JumpTarget& target : jumpTargets) {
                if (object->objectName() == QLatin1String(target.control)) {
                    jumpTo(QLatin1String(target.tag), target.y, target.x);
                    // The press is not consumed, so the field still gets its focus and click.
                    return QWidget::eventFilter(watched, event);
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tfrm_edit::RzBitBtn_editClick() {
    applyEnables(true);
}

invoicecheck::InvoiceFields Tfrm_edit::shownFields() const {
    invoicecheck::InvoiceFields f;
    f.code = ui->dbe_fpdm->text();
    f.number = ui->dbe_fphm->text();
    f.sellerId = ui->dbe_xfdjh->text();
    f.cipher = {ui->Edit_mw1->text(), ui->Edit_mw2->text(), ui->Edit_mw3->text(), ui->Edit_mw4->text()};
    // pickerDate is set only when the picker shows a date.
    f.pickerEmpty = showsNoDate(ui->DTP1);
    if (!f.pickerEmpty) f.pickerDate = ui->DTP1->date();
    f.amount = ui->dbe_famt->text();
    f.tax = ui->dbe_samt->text();
    f.rateText = ui->dbe_sl->currentText();
    return f;
}

void Tfrm_edit::RzBitBtn_okClick() {
    // A failed check calls showOutcome through stopUnlessPassed; every outcome ends with showRow,
    // so the fields show the stored row again and the enables return to their unpressed state.
    const correction::UpdateOutcome outcome = correction::update(
        *dd_dktemp, shownFields(), invoicecheck::currentContext(), invoicecheck::dataModuleTables(), SellerIdFailCount);
    if (outcome.result == correction::UpdateResult::CheckFailed)
        invoicecheck::stopUnlessPassed(outcome.check, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
    // The stored amount or tax changed: the totals that count it are recomputed.
    if (outcome.result == correction::UpdateResult::Updated && outcome.sumsChanged) refreshTotals();
    showRow();
}

void Tfrm_edit::showOutcome(const invoicecheck::CheckOutcome& outcome) {
    using invoicecheck::Field;
    // Fields without a widget here leave the focus where it is.
    QWidget* target = nullptr;
    switch (outcome.focus) {
        case Field::Code:
            target = ui->dbe_fpdm;
            break;
        case Field::Number:
            target = ui->dbe_fphm;
            break;
        case Field::Date:
            target = ui->DTP1;
            break;
        case Field::SellerId:
            target = ui->dbe_xfdjh;
            break;
        case Field::Cipher1:
            target = ui->Edit_mw1;
            break;
        case Field::Cipher2:
            target = ui->Edit_mw2;
            break;
        case Field::Cipher3:
            target = ui->Edit_mw3;
            break;
        case Field::Cipher4:
            target = ui->Edit_mw4;
            break;
        case Field::Amount:
            target = ui->dbe_famt;
            break;
        case Field::Tax:
            target = ui->dbe_samt;
            break;
        case Field::Rate:
            target = ui->dbe_sl;
            break;
        default:
            break;
    }
    if (!target) return;
    target->setFocus();
    // The caret is placed only in a line edit and only when the outcome gives a position of zero
    // or more.
    if (auto* line = qobject_cast<QLineEdit*>(target); line && outcome.caret >= 0)
        line->setCursorPosition(outcome.caret);
}

void Tfrm_edit::RzBitBtn_delClick() {
    if (correction::deleteCurrent(*dd_dktemp, query::operationLog())) refreshTotals();
    showRow();
}

// Each window is refreshed only while it is open.
void Tfrm_edit::refreshTotals() {
    if (frm_query) frm_query->SumFamt();
    if (frm_mdi) frm_mdi->Refresh_sum();
}

void Tfrm_edit::moveTo(int where) {
    // With the set closed the buttons do nothing.
    if (!dd_dktemp->isActive()) return;
    // Typing on the row is dropped, not written by the move.
    if (dd_dktemp->state() != DataSet::State::Browse) dd_dktemp->cancel();
    switch (where) {
        case 0:
            dd_dktemp->first();
            break;
        case 1:
            dd_dktemp->prior();
            break;
        case 2:
            dd_dktemp->next();
            break;
        default:
            dd_dktemp->last();
            break;
    }
    LastJumpField.clear();
    showRow();
}

void Tfrm_edit::RzBitBtn_closeClick() {
    closeWindow();
}

void Tfrm_edit::closeWindow() {
    // Inside the main window the frame closes, and with it this window.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_edit::closeEvent(QCloseEvent* event) {
    // Cancelling keeps the window open; accepting drops any unsaved typing on the row and restores
    // the main title.
    if (!msg::okCancel(QStringLiteral("数据修改"), QStringLiteral("是否退出数据修改"))) {
        event->ignore();
        return;
    }
    if (dd_dktemp->isActive() && dd_dktemp->state() != DataSet::State::Browse) dd_dktemp->cancel();
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    event->accept();
}
