#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class DataSet;

namespace Ui {
class Tfrm_edit;
}

namespace invoicecheck {
struct CheckOutcome;
struct InvoiceFields;
}  // namespace invoicecheck

// The correction window: the current row of the query window's list beside its archived image,
// corrected field by field and stored after the correction checks, or deleted with its goods lines.
// It moves the shared result set, so the query window follows, and the other way round.
class Tfrm_edit : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_edit(QWidget* parent = nullptr);
    ~Tfrm_edit() override;

    void FormCreate();
    // The row display: fields, enables, image and navigation of the current row.
    void showRow();
    void RzBitBtn_editClick();
    void RzBitBtn_okClick();
    void RzBitBtn_delClick();
    void RzBitBtn_closeClick();
    void moveTo(int where);  // 0 first, 1 prior, 2 next, 3 last

    QString LastJumpField;
    int SellerIdFailCount = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpControls();
    void applyEnables(bool editPressed);
    void showImage();
    // Scrolls the image to where the field of that tag is printed, once per field in a row.
    void jumpTo(const QString& tag, int y, int x);
    invoicecheck::InvoiceFields shownFields() const;
    void showOutcome(const invoicecheck::CheckOutcome& outcome);
    // The query totals and the month statistics, after the stored sums changed.
    void refreshTotals();
    void closeWindow();

    const std::unique_ptr<Ui::Tfrm_edit> ui;
    DataSet* dd_dktemp;
};

extern QPointer<Tfrm_edit> frm_edit;
