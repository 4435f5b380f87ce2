#pragma once

#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

#include "invoicestore.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TImgEdit;

namespace Ui {
class Tfrm_sdlr;
}  // namespace Ui

namespace invoicecheck {
struct CheckOutcome;
struct InvoiceFields;
}  // namespace invoicecheck

// The manual entry window: one invoice that scanning does not capture, typed field by field and
// stored with the next index key of the chosen tax period. An MDI child of the main window; a
// successful store closes it, so each window holds one invoice.
class Tfrm_sdlr : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_sdlr(QWidget* parent = nullptr);
    ~Tfrm_sdlr() override;

    void FormCreate();
    void FormShow();
    void RzBitBtn_okClick();
    void RzBitBtn_closeClick();
    // The manual entry rules over the fields; ends the action silently after a refusal.
    void CheckData();
    void checkxfdjh(const QString& sellerId);

    // The invoice as the fields give it (after CheckData has passed).
    capture::StoreRequest storeRequest() const;
    // True while any cipher line, the code, number, amount, tax or seller id holds text: closing the
    // window would lose it.
    bool holdsTypedData() const;

    int SellerIdFailCount = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The form's controls under the names the handlers use.
    void takeControls();
    // What the form cannot say: key filters, the rate list, the buttons' Enter, event filters and
    // the handlers' connections.
    void setUpControls();
    void placeByClientSize();
    invoicecheck::InvoiceFields fields() const;
    // Focus, caret and selection after a refusal.
    void showOutcome(const invoicecheck::CheckOutcome& outcome);
    // Enter moves on in the entry order; Escape undoes the last edit of the amount and tax.
    bool entryKey(QLineEdit* edit, int key);
    void closeWindow();

    const QScopedPointer<Ui::Tfrm_sdlr> m_ui;
    QComboBox* ComboBox1;
    QLineEdit* edit_mw1;
    QLineEdit* edit_mw2;
    QLineEdit* edit_mw3;
    QLineEdit* edit_mw4;
    QLineEdit* Edit_fpdm;
    QLineEdit* Edit_fphm;
    QGroupBox* GroupBox_print;
    QLineEdit* Edit_print_fpdm;
    QLineEdit* Edit_print_fphm;
    QLineEdit* edit_kprq;
    QLineEdit* Edit_je;
    QLineEdit* Edit_se;
    QLineEdit* Edit_xfdjh;
    QGroupBox* GroupBox_nsdjh;
    QLineEdit* Edit_nsdjh;
    QComboBox* cbo_sl;
    QGroupBox* GroupBox_buttons;
    QPushButton* RzBitBtn_ok;
    QPushButton* RzBitBtn_close;
    QWidget* Panel_image;
    TImgEdit* OCRImage;
};

extern QPointer<Tfrm_sdlr> frm_sdlr;
