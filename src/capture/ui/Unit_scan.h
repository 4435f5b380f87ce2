#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

#include "invoicestore.h"
#include "recognition.h"
#include "recognizedpage.h"
#include "reviewrules.h"
#include "scanrun.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TImgEdit;

namespace Ui {
class Tfrm_scan;
}  // namespace Ui

namespace invoicecheck {
struct CheckOutcome;
struct InvoiceFields;
}  // namespace invoicecheck

// The review window of one scanned page: the page image beside the fields read from it. The
// operator compares, corrects and stores the invoice, or leaves it. An MDI child of the main window
// named "frm_scan" + the four-digit image number; closing it lets the scan run open a waiting page.
class Tfrm_scan : public QWidget, public capture::RecognitionHost {
    Q_OBJECT
public:
    explicit Tfrm_scan(QWidget* parent = nullptr);
    ~Tfrm_scan() override;

    // Fills the fields from a recognized page; a field's doubt marks are taken when the page has
    // them, else the window's stay.
    void fill(const capture::RecognizedPage& page);
    // What the window shows now, as a recognized page.
    capture::RecognizedPage page() const;
    // The printed invoice number the window shows (the batch store names it in the status bar).
    QString printedNumber() const;

    // The recognition a scan path asks for (RecoScan, RecoScanDll1, ...). Each runs at most once
    // per window; an adapter that has told the operator why it stopped ends with a silent abort
    // after the window took what was filled.
    void recognize(scanrun::Recognizer recognizer);
    void RecoScan();
    void RecoScanDll1();
    void RecoScanOther();
    void FzReco();
    void FzReco1();
    // Stands in for the recognition in tests that fill windows themselves; none in the program.
    using RecognizerHook = std::function<void(Tfrm_scan& window, scanrun::Recognizer recognizer)>;
    static void setRecognizerHook(RecognizerHook hook);

    // RecognitionHost: the page image into OCRImage, and the page's message into the scan run's table.
    void displayImage(const QString& path) override;
    void storeSheetMessage(int imageNo, const QString& text) override;

    // Handlers and operations other windows call.
    void FormCreate();
    void FormShow();
    // Activation: the tax period remembered by the last store and the page's message. explicitNotify:
    // the scan run asks, rather than a change of the active window.
    void FormActivate(bool explicitNotify = false);
    // The tax period remembered by the last store (an index of ComboBox1), taken unless the operator
    // has picked this window's period.
    void followTaxPeriod(int remembered);
    bool taxPeriodChosenByHand() const { return m_periodChosenByHand; }
    void FormClose();
    void GoPosition();
    void Refresh_selselect();
    // Repaints a field from its doubt marks.
    void changecolor(QLineEdit* field);
    void ShowFirstScanForm(bool includeThis);
    void RzBitBtn_okClick();
    void RzBitBtn_batchClick();
    void RzBitBtn1Click();
    void RzBitBtn_closeClick();
    void CheckData();
    void checkxfdjh(const QString& sellerId);
    // Ctrl+F5: the region's lock of the invoice code and number is lifted.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

    capture::StoreRequest storeRequest() const;
    // The goods lines of a barcode invoice, in list order.
    QVector<capture::GoodsLine> goodsLines() const;

    // Values the window keeps beside its controls (read and written by the recognition adapters).
    QString ScanImageFile;
    int BarcodeMode = 0;
    int PageRecognized = 0;
    int RecoRunDone = 0;
    int ImageShowCount = 0;
    QString CipherText;
    // Doubt marks per field object name ("edit_fpdm", ...; the date's six under "kprq").
    QHash<QString, QString> DoubtMarks;
    QString ClickedText;
    QString LastJumpField;
    int SellerIdFailCount = 0;
    int Tag = 0;

    // The image number of the window's name; none while it is still named "frm_scan".
    std::optional<int> imageNumber() const;
    // True once its close has begun (the batch store passes over it).
    bool closing() const { return m_closing; }
    // The doubtful characters a field shows (after changecolor).
    QVector<reviewrules::CharRange> doubtfulRangesOf(const QLineEdit* field) const;

    static const QRgb textColour;
    static const QRgb doubtColour;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The form's controls under the names the handlers use.
    void takeControls();
    // What the form cannot say: key filters, colours, lists, the goods model, event filters and
    // the handlers' connections.
    void setUpControls();
    // The controls as scaled for the screen, taken once: every resize places them from these.
    void takeScaledLayout();
    void placeByClientSize();
    invoicecheck::InvoiceFields fields() const;
    void showOutcome(const invoicecheck::CheckOutcome& outcome);
    void jumpTo(const QString& controlName);
    void scrollImageTo(int x, int y);
    bool fieldKey(QLineEdit* edit, QKeyEvent* event);
    bool dateKey(QLineEdit* edit, QKeyEvent* event);
    void amountEdited(QLineEdit* edit);
    void fieldLeft(QLineEdit* edit);
    void paintRanges(QLineEdit* field, const QVector<reviewrules::CharRange>& ranges);
    void closeWindow();
    using Adapter = std::function<capture::RecoResult(capture::ReviewPageState&, const capture::RecognitionContext&)>;
    void runAdapter(const Adapter& adapter);

    const QScopedPointer<Ui::Tfrm_scan> m_ui;
    QLineEdit* edit_fpdm;
    QLineEdit* edit_fphm;
    QGroupBox* GroupBox_print;
    QLineEdit* edit_print_fpdm;
    QLineEdit* edit_print_fphm;
    QLineEdit* edit_nsdjh;
    QLineEdit* edit_xfdjh;
    QLineEdit* edit_je;
    QLineEdit* edit_se;
    QComboBox* cbo_sl;
    QLineEdit* edit_year;
    QLineEdit* edit_month;
    QLineEdit* edit_day;
    QComboBox* ComboBox1;
    QLineEdit* edt_MacNo;
    QWidget* PnlOldCryptograph;
    QLineEdit* edit_mw[4];
    QWidget* pnlBarCodeCryptograph;
    QPlainTextEdit* memBarCodeCryptograph;
    QLineEdit* tedBuyerName;
    QLineEdit* tedSellerName;
    QTableView* grdGoods;
    QStandardItemModel* cdsGoodsData;
    QGroupBox* GroupBox_image;
    TImgEdit* OCRImage;
    QPushButton* RzBitBtn_batch;
    QPushButton* RzBitBtn_ok;
    QPushButton* RzBitBtn1;
    QPushButton* RzBitBtn_close;

    QHash<const QLineEdit*, QVector<reviewrules::CharRange>> m_painted;
    reviewrules::AmountSnapshot m_snapshot;
    // The operator picked an item of ComboBox1; the window no longer follows the stores' period.
    bool m_periodChosenByHand = false;
    bool m_messageShownSinceActivation = false;
    bool m_closing = false;
    // The controls above the image as scaled for the screen, and the width they need.
    QList<QPair<QPointer<QWidget>, QRect>> m_scaledPlaces;
    int m_scaledWidth = 0;
    int m_imageTop = 0;
    int m_imageInset = 0;
};

extern QPointer<Tfrm_scan> frm_scan;
