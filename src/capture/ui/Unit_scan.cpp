/*
 * Runs one review window per scanned page. The window is filled from a recognition result, lets
 * the operator correct the invoice fields, and then stores or closes the page. Construction takes
 * the generated form's controls and sets their key filters, colours, goods model and signals. It
 * then gives the window its creation tag and records the scaled layout that later resizes squeeze
 * to fit. Recognition goes through runAdapter, which hands a copy of the page to an adapter and
 * copies the result back even when the adapter throws. An event filter on every child routes keys,
 * focus exits and clicks to the date navigation, the doubt updates and the image jumps. Closing
 * asks scanwindows to open the next page and activates the lowest-tagged review window still left.
 */
#include "Unit_scan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextCharFormat>

#include "Unit_mdi.h"
#include "clock.h"
#include "datamodule.h"
#include "entryform.h"
#include "imageview.h"
#include "indexkey.h"
#include "invoicevalidation.h"
#include "keyfilters.h"
#include "messageservice.h"
#include "money.h"
#include "scanwindows.h"
#include "silentabort.h"
#include "storecounters.h"

// With the form's folder, the path is the one the build declares for the generated header, so a
// changed form rebuilds this file in the same build, not only in the next one.
#include "ui/ui_Unit_scan.h"

// Points at the most recently constructed review window. Only the window it still points at clears
// it, so destroying an older window leaves a newer one in place.
QPointer<Tfrm_scan> frm_scan;

// Colours of the original's entry fields: the text's dark blue and the doubt red.
const QRgb Tfrm_scan::textColour = qRgb(0x27, 0x40, 0x96);
const QRgb Tfrm_scan::doubtColour = qRgb(0xFF, 0x00, 0x00);

namespace {

// A function-local static, so the hook exists on first use whatever the initialization order of
// the other files.
Tfrm_scan::RecognizerHook& recognizerHook() {
    static Tfrm_scan::RecognizerHook hook;
    return hook;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A key that types a character into a field (Backspace included), as opposed to a navigation key.
bool typesCharacter(const QKeyEvent* event) {
    // Backspace has no printable text, so it is tested before the text test.
    if (event->key() == Qt::Key_Backspace) return true;
    const QString text = event->text();
    // Arrows, Tab and other navigation keys carry empty or non-printable text and are refused
    // here.
    return !text.isEmpty() && text.at(0).isPrint();
}

// Tells each review window of an MDI area when it becomes the active child. Only a change of the
// active child counts: a message box that takes the activation away and gives it back does not.
class ActivationWatcher : public QObject {
public:
    // Starts from the current sub-window, so the first signal for a window that is already active
    // does not count as a change.
    explicit ActivationWatcher(QMdiArea* area) : QObject(area), m_area(area) {
        setObjectName(QStringLiteral("reviewActivationWatcher"));
        m_last = area->currentSubWindow();
        connect(area, &QMdiArea::subWindowActivated, this, &ActivationWatcher::activated);
    }
    // There is one watcher per area, found by object name among the area's direct children. Every
    // review window's show calls this, only the first call creates the watcher, and the area owns
    // it.
    static ActivationWatcher* of(QMdiArea* area) {
        if (auto* w = area->findChild<ActivationWatcher*>(QStringLiteral("reviewActivationWatcher"),
                                                          Qt::FindDirectChildrenOnly))
            return w;
        return new ActivationWatcher(area);
    }

private:
    void activated(QMdiSubWindow* sub) {
        // A null sub-window (the area lost all activation) and a second activation of the same
        // window are both ignored.
        if (!sub || sub == m_last) return;
        m_last = sub;
        // FormActivate(false) resets the flag for shown messages, so each real change of window
        // may show the page's sheet message once more.
        if (auto* review = qobject_cast<Tfrm_scan*>(sub->widget()); review && !review->closing())
            runGuarded([&] { review->FormActivate(false); });
    }

    QMdiArea* m_area;
    QPointer<QMdiSubWindow> m_last;
};

}  // namespace

// A set hook replaces the built-in recognizers for every window; recognize then only calls the
// hook, at most once per window.
void Tfrm_scan::setRecognizerHook(RecognizerHook hook) {
    recognizerHook() = std::move(hook);
}

// The order matters: frm_scan must point here and the controls must be taken before setUpControls
// and FormCreate use them.
Tfrm_scan::Tfrm_scan(QWidget* parent) : QWidget(parent), m_ui(new Ui::Tfrm_scan) {
    m_ui->setupUi(this);
    frm_scan = this;
    takeControls();
    setUpControls();
    FormCreate();
}

Tfrm_scan::~Tfrm_scan() {
    if (frm_scan == this) frm_scan = nullptr;
}

// Copies the generated form's pointers into the window's own members; edit_mw holds the four
// cipher lines in order.
void Tfrm_scan::takeControls() {
    edit_fpdm = m_ui->edit_fpdm;
    edit_fphm = m_ui->edit_fphm;
    GroupBox_print = m_ui->GroupBox_print;
    edit_print_fpdm = m_ui->edit_print_fpdm;
    edit_print_fphm = m_ui->edit_print_fphm;
    edit_nsdjh = m_ui->edit_nsdjh;
    edit_xfdjh = m_ui->edit_xfdjh;
    edit_je = m_ui->edit_je;
    edit_se = m_ui->edit_se;
    cbo_sl = m_ui->cbo_sl;
    edit_year = m_ui->edit_year;
    edit_month = m_ui->edit_month;
    edit_day = m_ui->edit_day;
    ComboBox1 = m_ui->ComboBox1;
    edt_MacNo = m_ui->edt_MacNo;
    PnlOldCryptograph = m_ui->PnlOldCryptograph;
    edit_mw[0] = m_ui->edit_mw1;
    edit_mw[1] = m_ui->edit_mw2;
    edit_mw[2] = m_ui->edit_mw3;
    edit_mw[3] = m_ui->edit_mw4;
    pnlBarCodeCryptograph = m_ui->pnlBarCodeCryptograph;
    memBarCodeCryptograph = m_ui->memBarCodeCryptograph;
    tedBuyerName = m_ui->tedBuyerName;
    tedSellerName = m_ui->tedSellerName;
    grdGoods = m_ui->grdGoods;
    GroupBox_image = m_ui->GroupBox_image;
    OCRImage = m_ui->OCRImage;
    RzBitBtn_batch = m_ui->RzBitBtn_batch;
    RzBitBtn_ok = m_ui->RzBitBtn_ok;
    RzBitBtn1 = m_ui->RzBitBtn1;
    RzBitBtn_close = m_ui->RzBitBtn_close;
}

void Tfrm_scan::setUpControls() {
    // The fields' lengths are the form's; the filters hold them to their characters.
    for (QLineEdit* edit : {edit_fpdm, edit_fphm, edit_print_fpdm, edit_print_fphm, edit_year, edit_month, edit_day})
        setKeyFilter(edit, FieldKind::Digits);
    for (QLineEdit* edit : {edit_nsdjh, edit_xfdjh, edt_MacNo}) setKeyFilter(edit, FieldKind::CapitalTaxId);
    setKeyFilter(edit_je, FieldKind::AmountAnyDecimals);
    setKeyFilter(edit_se, FieldKind::AmountAnyDecimals);
    for (QLineEdit* edit : edit_mw) setKeyFilter(edit, FieldKind::CipherLine);
    // What the recognizer read is dark blue; changecolor paints its doubtful characters over it.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, QColor(textColour));
        edit->setPalette(palette);
    }

    cbo_sl->addItems(money::rateItems());

    // Four columns hold the sequence number, goods name, unit and quantity; goodsLines reads
    // columns 1 to 3 and skips the number.
    cdsGoodsData = new QStandardItemModel(0, 4, this);
    cdsGoodsData->setObjectName(QStringLiteral("cdsGoodsData"));
    cdsGoodsData->setHorizontalHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("货物名称"), QStringLiteral("单位"), QStringLiteral("数量")});
    grdGoods->setModel(cdsGoodsData);
    // The columns exist once the model is set, so their widths cannot be the form's.
    const int widths[] = {48, 566, 295, 183};
    for (int c = 0; c < 4; ++c) grdGoods->setColumnWidth(c, widths[c]);

    // The barcode cipher takes the old cipher lines' place only when a barcode invoice fills it.
    pnlBarCodeCryptograph->hide();

    // A click anywhere in the goods grid scrolls the image to the grid's jump point.
    connect(grdGoods, &QTableView::clicked, this, [this] { runGuarded([&] { jumpTo(QStringLiteral("grdGoods")); }); });
    // textEdited fires only on the operator's edits, not on setText, so neither fill nor the
    // revert in amountEdited comes back here.
    connect(edit_je, &QLineEdit::textEdited, this, [this] { amountEdited(edit_je); });
    connect(edit_se, &QLineEdit::textEdited, this, [this] { amountEdited(edit_se); });
    // Only the operator's own pick: the program's selections of the remembered period do not count.
    connect(ComboBox1, &QComboBox::activated, this, [this] { m_periodChosenByHand = true; });
    // Each button handler is wrapped by guarded.
    connect(RzBitBtn_ok, &QPushButton::clicked, this, guarded(this, &Tfrm_scan::RzBitBtn_okClick));
    connect(RzBitBtn_batch, &QPushButton::clicked, this, guarded(this, &Tfrm_scan::RzBitBtn_batchClick));
    connect(RzBitBtn1, &QPushButton::clicked, this, guarded(this, &Tfrm_scan::RzBitBtn1Click));
    connect(RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &Tfrm_scan::RzBitBtn_closeClick));

    // The window sees every key first (Ctrl+F5), whichever control has the focus, and every
    // field's presses and exits (image jumps, doubt marks).
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void Tfrm_scan::FormCreate() {
    // Tag orders review windows by creation: 10001 plus the count of sub-windows in the area at
    // construction. With three there, the new window gets 10004. ShowFirstScanForm activates the
    // lowest tag.
    Tag = 10001 + (frm_mdi ? static_cast<int>(frm_mdi->mdiArea()->subWindowList().size()) : 0);
    LastJumpField.clear();
    RecoRunDone = 0;
    ScanImageFile = DataModule1 ? DataModule1->ImageFile : QString();
    ImageShowCount = 0;
    PageRecognized = 0;
    SellerIdFailCount = 0;
    // Tax period items for today's date; index 1 is selected until followTaxPeriod or the operator
    // changes it.
    ComboBox1->addItems(indexkey::taxPeriodItems(Clock::today()));
    ComboBox1->setCurrentIndex(1);
    cbo_sl->setCurrentIndex(0);
    if (DataModule1) invoicecheck::ensureDateErrorLog(DataModule1->AppPath);
    // Region code "2" locks the code and number fields and paints their background like a button;
    // Ctrl+F5 in FormKeyDown unlocks them.
    if (DataModule1 && DataModule1->RegionCode == QLatin1String("2")) {
        for (QLineEdit* edit : {edit_fpdm, edit_fphm}) {
            edit->setEnabled(false);
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            edit->setPalette(palette);
        }
    }
    // Scaling runs before takeScaledLayout, so the recorded geometries are the scaled ones.
    if (frm_mdi) frm_mdi->ScaleScanForm(this);
    takeScaledLayout();
}

// Records the geometries that placeByClientSize squeezes, plus the widest right edge among direct
// children as the width they need.
void Tfrm_scan::takeScaledLayout() {
    m_scaledPlaces.clear();
    m_scaledWidth = 0;
    for (QWidget* control : findChildren<QWidget*>()) {
        // The image and its group follow the window's size; the parts Qt builds inside the controls
        // follow their owners.
        if (control == GroupBox_image || control->parentWidget() == GroupBox_image) continue;
        // Unnamed widgets and Qt's own inner parts (names starting with "qt_") are left to their
        // owners.
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_"))) continue;
        // A widget inside a layout is placed by that layout, not by the squeeze.
        if (control->parentWidget() != this && control->parentWidget()->layout()) continue;
        m_scaledPlaces.append({control, control->geometry()});
        // Only direct children set the needed width. A control at x 700 with width 300 makes it at
        // least 1000.
        if (control->parentWidget() == this) m_scaledWidth = std::max(m_scaledWidth, control->geometry().right() + 1);
    }
    // The top of the image group and the image's offset inside it stay fixed; only their sizes
    // follow the window.
    m_imageTop = GroupBox_image->y();
    m_imageInset = OCRImage->y();
}

void Tfrm_scan::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show makes sure the area's single activation watcher exists; later shows find the one
    // already there.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea())
        ActivationWatcher::of(sub->mdiArea());
    FormShow();
}

void Tfrm_scan::FormShow() {
    placeByClientSize();
}

void Tfrm_scan::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeByClientSize();
}

void Tfrm_scan::placeByClientSize() {
    const int w = width();
    const int h = height();
    // The window is as wide as the main window's client area less the margins, which on screens
    // other than the design's is narrower than the scaled layout: the controls above the image then
    // come closer together, in proportion, so that the right-hand column stays inside the window. On
    // the design screen they need exactly the window's width and stay where the form puts them.
    const double squeeze = m_scaledWidth > w ? double(w) / m_scaledWidth : 1.0;
    for (const auto& [control, scaled] : std::as_const(m_scaledPlaces)) {
        if (!control) continue;
        const int left = qRound(scaled.left() * squeeze);
        const int right = qRound((scaled.right() + 1) * squeeze);
        control->setGeometry(left, scaled.top(), right - left, scaled.height());
    }
    // The image takes the rest of the window below the controls, inside its group box.
    const int groupHeight = std::max(0, h - m_imageTop - 4);
    // The group leaves 8 pixels on each side; the image is 10 pixels narrower than the group and
    // ends 4 pixels above the group's bottom.
    GroupBox_image->setGeometry(8, m_imageTop, std::max(0, w - 16), groupHeight);
    OCRImage->setGeometry(4, m_imageInset, std::max(0, w - 26), std::max(0, groupHeight - m_imageInset - 4));
}

std::optional<int> Tfrm_scan::imageNumber() const {
    // The bare name "frm_scan" belongs to a window that has no page yet.
    if (objectName() == QLatin1String("frm_scan")) return std::nullopt;
    return scanrun::imageNumberOfName(objectName());
}

namespace {

// The window's doubt marks by key (the field's object name, the date's "kprq") and the page's.
template <typename Page, typename Fn>
void forEachMarks(Page& page, Fn fn) {
    // One key list serves both directions: fill copies the page's marks into DoubtMarks and page
    // copies DoubtMarks back, so a key added here is kept both ways.
    auto& d = page.doubt;
    fn(QStringLiteral("edit_fpdm"), d.code);
    fn(QStringLiteral("edit_fphm"), d.number);
    fn(QStringLiteral("edit_print_fpdm"), d.printCode);
    fn(QStringLiteral("edit_print_fphm"), d.printNumber);
    fn(QStringLiteral("kprq"), d.date);
    fn(QStringLiteral("edit_nsdjh"), d.buyerId);
    fn(QStringLiteral("edit_xfdjh"), d.sellerId);
    fn(QStringLiteral("edit_je"), d.amount);
    fn(QStringLiteral("edit_se"), d.tax);
    fn(QStringLiteral("edt_MacNo"), d.machineNo);
    // The cipher keys run from edit_mw1 to edit_mw4, one for each cipher line, in the same order
    // as edit_mw.
    for (size_t i = 0; i < d.cipher.size(); ++i) fn(QStringLiteral("edit_mw%1").arg(i + 1), d.cipher[i]);
}

}  // namespace

// Marks are only added here, so a key the page leaves empty keeps any mark DoubtMarks already
// held.
void Tfrm_scan::fill(const capture::RecognizedPage& p) {
    edit_fpdm->setText(p.code);
    edit_fphm->setText(p.number);
    edit_print_fpdm->setText(p.printCode);
    edit_print_fphm->setText(p.printNumber);
    edit_nsdjh->setText(p.buyerId);
    edit_xfdjh->setText(p.sellerId);
    edt_MacNo->setText(p.machineNo);
    edit_je->setText(p.amount);
    edit_se->setText(p.tax);
    edit_year->setText(p.year);
    edit_month->setText(p.month);
    edit_day->setText(p.day);
    for (int i = 0; i < 4; ++i) edit_mw[i]->setText(p.cipherLines[size_t(i)]);
    CipherText = p.cipherText;
    // An empty rate text, or one the combo box does not list, keeps the current rate item.
    if (!p.rateText.isEmpty()) {
        const int index = cbo_sl->findText(p.rateText);
        if (index >= 0) cbo_sl->setCurrentIndex(index);
    }
    forEachMarks(p, [this](const QString& key, const QString& marks) {
        if (!marks.isEmpty()) DoubtMarks.insert(key, marks);
    });
    BarcodeMode = p.barcodeMode ? 1 : 0;
    // In barcode mode the buyer, seller and goods controls are enabled, and the barcode cipher
    // panel takes the old panel's geometry and replaces it. Outside barcode mode none of this is
    // undone.
    if (p.barcodeMode) {
        memBarCodeCryptograph->setPlainText(p.barcodeCipher);
        tedBuyerName->setText(p.buyerName);
        tedSellerName->setText(p.sellerName);
        // The goods rows are replaced, and the first column numbers them from 1.
        cdsGoodsData->removeRows(0, cdsGoodsData->rowCount());
        int index = 1;
        for (const capture::RecognizedGoodsLine& line : p.goods) {
            auto* number = new QStandardItem;
            number->setData(index++, Qt::EditRole);
            cdsGoodsData->appendRow(
                {number, new QStandardItem(line.name), new QStandardItem(line.unit), new QStandardItem(line.quantity)});
        }
        for (QWidget* control : {static_cast<QWidget*>(tedBuyerName), static_cast<QWidget*>(tedSellerName),
                                 static_cast<QWidget*>(grdGoods)})
            control->setEnabled(true);
        pnlBarCodeCryptograph->setGeometry(PnlOldCryptograph->geometry());
        PnlOldCryptograph->hide();
        pnlBarCodeCryptograph->show();
    }
    // Only these nine fields carry marks of their own; the date's marks are kept under "kprq" and
    // are split below over year, month and day.
    for (QLineEdit* edit : {edit_fpdm, edit_fphm, edit_print_fpdm, edit_print_fphm, edit_nsdjh, edit_xfdjh, edit_je,
                            edit_se, edt_MacNo}) {
        if (DoubtMarks.contains(edit->objectName())) changecolor(edit);
    }
    if (DoubtMarks.contains(QStringLiteral("kprq"))) {
        const reviewrules::DateDoubts d = reviewrules::dateDoubts(
            DoubtMarks.value(QStringLiteral("kprq")), static_cast<int>(edit_year->text().size()),
            static_cast<int>(edit_month->text().size()), static_cast<int>(edit_day->text().size()));
        // dateDoubts divides the "kprq" marks by the lengths of the three date parts.
        paintRanges(edit_year, d.year);
        paintRanges(edit_month, d.month);
        paintRanges(edit_day, d.day);
    }
}

QString Tfrm_scan::printedNumber() const {
    return edit_print_fphm->text();
}

capture::RecognizedPage Tfrm_scan::page() const {
    capture::RecognizedPage p;
    p.code = edit_fpdm->text();
    p.number = edit_fphm->text();
    p.printCode = edit_print_fpdm->text();
    p.printNumber = edit_print_fphm->text();
    p.year = edit_year->text();
    p.month = edit_month->text();
    p.day = edit_day->text();
    p.buyerId = edit_nsdjh->text();
    p.sellerId = edit_xfdjh->text();
    p.amount = edit_je->text();
    p.tax = edit_se->text();
    p.machineNo = edt_MacNo->text();
    for (int i = 0; i < 4; ++i) p.cipherLines[size_t(i)] = edit_mw[i]->text();
    p.barcodeMode = BarcodeMode == 1;
    p.barcodeCipher = memBarCodeCryptograph->toPlainText();
    p.buyerName = tedBuyerName->text();
    p.sellerName = tedSellerName->text();
    for (const capture::GoodsLine& line : goodsLines()) p.goods.append({line.name, line.unit, line.quantity});
    p.rateText = cbo_sl->currentText();
    p.cipherText = CipherText;
    // A key missing from DoubtMarks gives that page mark an empty value.
    forEachMarks(p, [this](const QString& key, QString& marks) { marks = DoubtMarks.value(key); });
    return p;
}

// jumpTo and GoPosition afterwards test whether this image is displayed before they scroll.
void Tfrm_scan::displayImage(const QString& path) {
    OCRImage->setImage(path);
    OCRImage->DisplayImage();
}

// Messages are kept in the shared run state by image number, not in the window, so they outlive
// it.
void Tfrm_scan::storeSheetMessage(int imageNo, const QString& text) {
    scanrun::scanRunState().setSheetMessage(imageNo, text);
}

// Copies the window's counters and page into a ReviewPageState, lets the adapter work on that
// copy, and then copies its counters and page back into the window.
void Tfrm_scan::runAdapter(const Adapter& adapter) {
    capture::ReviewPageState state;
    state.windowName = objectName();
    state.scanImageFile = ScanImageFile;
    state.recoRunDone = RecoRunDone;
    state.imageShowCount = ImageShowCount;
    state.pageRecognized = PageRecognized;
    state.page = page();
    const capture::RecognitionContext context =
        capture::RecognitionContext::fromDataModule(frm_mdi ? frm_mdi->AdfMode : 1);
    // Whatever the adapter read before it stopped is the operator's to see and correct.
    auto takeOver = [&] {
        RecoRunDone = state.recoRunDone;
        ImageShowCount = state.imageShowCount;
        PageRecognized = state.pageRecognized;
        fill(state.page);
        Refresh_selselect();
    };
    capture::RecoResult result = capture::RecoResult::Done;
    try {
        result = adapter(state, context);
    } catch (...) {
        takeOver();
        throw;
    }
    takeOver();
    // An Aborted result ends the call through abortSilently, after the fields are already filled.
    if (result == capture::RecoResult::Aborted) abortSilently();
}

void Tfrm_scan::RecoScan() {
    runAdapter([this](capture::ReviewPageState& s, const capture::RecognitionContext& c) {
        return capture::RecoScan(s, *this, c);
    });
}

void Tfrm_scan::RecoScanDll1() {
    runAdapter([this](capture::ReviewPageState& s, const capture::RecognitionContext& c) {
        return capture::RecoScanDll1(s, *this, c);
    });
}

void Tfrm_scan::RecoScanOther() {
    runAdapter([this](capture::ReviewPageState& s, const capture::RecognitionContext& c) {
        return capture::RecoScanOther(s, *this, c);
    });
}

void Tfrm_scan::FzReco() {
    // FzReco gives no result here, so the run always counts as Done.
    runAdapter([this](capture::ReviewPageState& s, const capture::RecognitionContext& c) {
        capture::FzReco(s, *this, c);
        return capture::RecoResult::Done;
    });
}

void Tfrm_scan::FzReco1() {
    runAdapter([this](capture::ReviewPageState& s, const capture::RecognitionContext& c) {
        capture::FzReco1(s, *this, c);
        return capture::RecoResult::Done;
    });
}

void Tfrm_scan::recognize(scanrun::Recognizer recognizer) {
    // With a hook installed, RecoRunDone limits it to one call per window. Without a hook, the
    // adapters get RecoRunDone through the page state and set it there.
    if (recognizerHook()) {
        if (RecoRunDone) return;
        RecoRunDone = 1;
        recognizerHook()(*this, recognizer);
        return;
    }
    switch (recognizer) {
        case scanrun::Recognizer::RecoScan:
            RecoScan();
            break;
        case scanrun::Recognizer::RecoScanDll1:
            RecoScanDll1();
            break;
        case scanrun::Recognizer::RecoScanOther:
            RecoScanOther();
            break;
        case scanrun::Recognizer::FzReco:
            FzReco();
            break;
        case scanrun::Recognizer::FzReco1:
            FzReco1();
            break;
    }
}

// The activation watcher calls this with false, which starts a new activation. An explicit call
// keeps the flag, so one activation shows its sheet message at most once.
void Tfrm_scan::FormActivate(bool explicitNotify) {
    if (frm_mdi) followTaxPeriod(frm_mdi->TaxPeriodIndex);
    if (!explicitNotify) m_messageShownSinceActivation = false;
    scanrun::ScanRunState& run = scanrun::scanRunState();
    const bool formsActive = frm_mdi && frm_mdi->ScanFormsActive == 1;
    // The message shows only when paper ran out, this page was recognized or the scan was aborted,
    // and the main window's scan forms are active.
    if (run.PaperOutFlag == 1 && (PageRecognized == 1 || run.ScanAbortFlag == 1) && formsActive &&
        !m_messageShownSinceActivation) {
        std::optional<int> page = imageNumber();
        // The still unnumbered window takes the pending image number from the run state instead of
        // from its own name.
        if (objectName() == QLatin1String("frm_scan")) page = scanrun::imageNumberOfName(run.PendingImageNo);
        if (page) {
            const QString text = run.sheetMessage(*page);
            if (!text.isEmpty()) {
                m_messageShownSinceActivation = true;
                msg::plain(text);
            }
        }
    }
    Refresh_selselect();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->raise();
}

void Tfrm_scan::followTaxPeriod(int remembered) {
    // The remembered period is applied only when reviewrules allows it for this window's hand-pick
    // flag and item count.
    if (reviewrules::takesRememberedTaxPeriod(m_periodChosenByHand, remembered, ComboBox1->count()))
        ComboBox1->setCurrentIndex(remembered);
}

void Tfrm_scan::Refresh_selselect() {
    // A caret at 0 shows each field from its first character.
    for (QLineEdit* edit : {edit_mw[0], edit_mw[1], edit_mw[2], edit_mw[3], edit_fpdm, edit_fphm, edit_nsdjh,
                            edit_xfdjh, edit_je, edit_se, edit_year, edit_month, edit_day})
        edit->setCursorPosition(0);
}

void Tfrm_scan::scrollImageTo(int x, int y) {
    // ScrollImage is given the gap between the target and the current scroll position, once along
    // y and once along x.
    OCRImage->ScrollImage(0, y - OCRImage->ScrollPositionY());
    OCRImage->ScrollImage(2, x - OCRImage->ScrollPositionX());
}

// Scrolls only on a change of jump point. A second click on the same field, or an empty or blank
// image, leaves the view as it is.
void Tfrm_scan::jumpTo(const QString& controlName) {
    const std::optional<reviewrules::JumpPoint> point = reviewrules::jumpPointOf(controlName);
    if (!point) return;
    const QString image = OCRImage->Image();
    if (image.isEmpty() || image == QLatin1String(" ")) return;
    // LastJumpField changes only after a scroll, so a jump refused because the image is not
    // displayed is tried again next time.
    if (point->tag == LastJumpField) return;
    if (point->needsDisplayedImage && !OCRImage->ImageDisplayed()) return;
    scrollImageTo(point->x, point->y);
    LastJumpField = point->tag;
}

// Unlike jumpTo, this scrolls to the issue date on every call and leaves LastJumpField unchanged.
void Tfrm_scan::GoPosition() {
    const QString image = OCRImage->Image();
    if (image.isEmpty() || image == QLatin1String(" ") || !OCRImage->ImageDisplayed()) return;
    const reviewrules::JumpPoint p = reviewrules::issueDatePoint();
    scrollImageTo(p.x, p.y);
}

void Tfrm_scan::paintRanges(QLineEdit* field, const QVector<reviewrules::CharRange>& ranges) {
    // Each call replaces the field's ranges, both the remembered ones and the painted ones,
    // because the event carries the whole list.
    m_painted.insert(field, ranges);
    QTextCharFormat doubt;
    doubt.setForeground(QColor(doubtColour));
    QList<QInputMethodEvent::Attribute> attributes;
    // The formats of a line edit are placed relative to its caret.
    for (const reviewrules::CharRange& r : ranges)
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, r.start - field->cursorPosition(),
                                                       r.length, doubt));
    // An empty preedit string with no commit changes only the formats, not the text.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(field, &event);
}

QVector<reviewrules::CharRange> Tfrm_scan::doubtfulRangesOf(const QLineEdit* field) const {
    return m_painted.value(field);
}

// The doubtful ranges come from the field's marks, measured against the current length of its
// text.
void Tfrm_scan::changecolor(QLineEdit* field) {
    paintRanges(field, reviewrules::doubtfulRanges(DoubtMarks.value(field->objectName()),
                                                   static_cast<int>(field->text().size())));
}

// Leaving a field whose text differs from ClickedText makes its marks certain. The day field goes
// through marksAfterDayChange, and the other tracked fields get a full set of certain marks.
void Tfrm_scan::fieldLeft(QLineEdit* edit) {
    if (edit == edit_day) {
        if (edit->text() == ClickedText) return;
        const QString marks = reviewrules::marksAfterDayChange(DoubtMarks.value(QStringLiteral("kprq")));
        DoubtMarks.insert(QStringLiteral("kprq"), marks);
        const reviewrules::DateDoubts d = reviewrules::dateDoubts(marks, static_cast<int>(edit_year->text().size()),
                                                                  static_cast<int>(edit_month->text().size()),
                                                                  static_cast<int>(edit_day->text().size()));
        paintRanges(edit_year, d.year);
        paintRanges(edit_month, d.month);
        paintRanges(edit_day, d.day);
        return;
    }
    const bool tracked = edit == edit_fpdm || edit == edit_fphm || edit == edit_print_fpdm || edit == edit_print_fphm ||
                         edit == edit_nsdjh || edit == edit_xfdjh || edit == edit_je || edit == edit_se ||
                         edit == edt_MacNo;
    if (!tracked || edit->text() == ClickedText) return;
    // The amounts count their marks by the length of ClickedText; the other fields count them by
    // their maximum length.
    const int count = (edit == edit_je || edit == edit_se) ? static_cast<int>(ClickedText.size()) : edit->maxLength();
    DoubtMarks.insert(edit->objectName(), reviewrules::certainMarks(count));
    changecolor(edit);
}

void Tfrm_scan::amountEdited(QLineEdit* edit) {
    // m_snapshot was taken in fieldKey before the key changed the text. When limitDecimals gives
    // an answer, the text and caret go back to it.
    const std::optional<reviewrules::AmountRevert> revert = reviewrules::limitDecimals(m_snapshot, edit->text());
    if (!revert) return;
    edit->setText(revert->text);
    edit->setCursorPosition(revert->caret);
}

// Installed on every child, so Ctrl+F5 is caught from any control, and the line edits report their
// keys, focus exits and clicks here.
bool Tfrm_scan::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The event is consumed, so no field also handles Ctrl+F5.
        if (key->key() == Qt::Key_F5 && (key->modifiers() & Qt::ControlModifier)) {
            FormKeyDown(key->key(), key->modifiers());
            return true;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && fieldKey(edit, key)) return true;
    } else if (event->type() == QEvent::FocusOut) {
        // After fieldLeft the FocusOut still passes on to the default handling below.
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) runGuarded([&] { fieldLeft(edit); });
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Clicks on the barcode cipher arrive at its viewport, so they are named after the text
        // box itself.
        QObject* control = watched == memBarCodeCryptograph->viewport() ? memBarCodeCryptograph : watched;
        const QString name = control->objectName();
        if (reviewrules::jumpPointOf(name)) {
            runGuarded([&] { jumpTo(name); });
            // The amount and date fields record no ClickedText; fieldLeft compares the other
            // fields against it to see whether they changed.
            if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit != edit_je && edit != edit_se &&
                                                                edit != edit_year && edit != edit_month &&
                                                                edit != edit_day)
                ClickedText = edit->text();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Tfrm_scan::fieldKey(QLineEdit* edit, QKeyEvent* event) {
    // No Enter navigation in this window: Enter is no character of any field.
    if (isEnter(event->key())) return true;
    const bool noPaste =
        edit != tedBuyerName && edit != tedSellerName && edit != edit_year && edit != edit_month && edit != edit_day;
    // Paste is refused in every field except the buyer and seller names and the three date parts.
    if (noPaste && event->matches(QKeySequence::Paste)) return true;
    if (edit == edit_je || edit == edit_se) {
        if (event->key() == Qt::Key_Escape) {
            // Escape undoes the last edit and does not reach the window.
            edit->undo();
            return true;
        }
        // The snapshot is taken before the key reaches the field, so amountEdited can compare
        // after it.
        m_snapshot = reviewrules::snapshotOf(edit->text());
        return false;
    }
    if (edit == edit_year || edit == edit_month || edit == edit_day) {
        m_snapshot = reviewrules::snapshotOf(edit->text());
        return dateKey(edit, event);
    }
    return false;
}

bool Tfrm_scan::dateKey(QLineEdit* edit, QKeyEvent* event) {
    // Every jump consumes the key, so the character that triggered it is typed into neither field.
    auto moveTo = [](QLineEdit* target, int caret) {
        target->setFocus(Qt::TabFocusReason);
        target->setCursorPosition(caret);
        return true;
    };
    const int caret = edit->cursorPosition();
    const int key = event->key();
    if (edit == edit_year) {
        if (key == Qt::Key_Tab) return moveTo(edit_month, edit_month->cursorPosition());
        // Typing into a full year, with the caret at 4 or later, moves to the start of the month
        // and drops that character.
        if (typesCharacter(event) && caret >= 4) return moveTo(edit_month, 0);
        if (key == Qt::Key_Right && caret >= 4) return moveTo(edit_month, 0);
    } else if (edit == edit_month) {
        if (key == Qt::Key_Tab) return moveTo(edit_day, edit_day->cursorPosition());
        if (typesCharacter(event) && caret >= 2) return moveTo(edit_day, 0);
        // Left at the start of the month goes to the end of the year.
        if (key == Qt::Key_Left && caret == 0) return moveTo(edit_year, static_cast<int>(edit_year->text().size()));
        if (key == Qt::Key_Right && caret >= 2) return moveTo(edit_day, 0);
    } else {
        // Tab from the day goes on to the amount field.
        if (key == Qt::Key_Tab) return moveTo(edit_je, edit_je->cursorPosition());
        if (key == Qt::Key_Left && caret == 0) return moveTo(edit_month, static_cast<int>(edit_month->text().size()));
    }
    // Escape reaches here only when no jump applied.
    if (key == Qt::Key_Escape) {
        edit->undo();
        return true;
    }
    return false;
}

void Tfrm_scan::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only Ctrl+F5 unlocks the code and number fields that FormCreate locked for region "2".
    if (key != Qt::Key_F5 || !(modifiers & Qt::ControlModifier)) return;
    for (QLineEdit* edit : {edit_fpdm, edit_fphm}) {
        edit->setEnabled(true);
        // The entry field's own background again (the lock painted it like a button).
        QPalette palette = edit->palette();
        // The application palette for the field gives back its normal base colour.
        palette.setColor(QPalette::Base, QApplication::palette(edit).color(QPalette::Base));
        edit->setPalette(palette);
    }
}

// The fields the checks read; the printed code and number, the machine number and the seller name
// are not among them.
invoicecheck::InvoiceFields Tfrm_scan::fields() const {
    invoicecheck::InvoiceFields f;
    f.code = edit_fpdm->text();
    f.number = edit_fphm->text();
    f.year = edit_year->text();
    f.month = edit_month->text();
    f.day = edit_day->text();
    f.buyerId = edit_nsdjh->text();
    f.buyerName = tedBuyerName->text();
    f.sellerId = edit_xfdjh->text();
    f.cipher = {edit_mw[0]->text(), edit_mw[1]->text(), edit_mw[2]->text(), edit_mw[3]->text()};
    f.barcodeCipher = memBarCodeCryptograph->toPlainText();
    f.barcodeMode = BarcodeMode == 1;
    f.amount = edit_je->text();
    f.tax = edit_se->text();
    f.rateText = cbo_sl->currentText();
    return f;
}

// Checked under the Review profile with the current context and tables; on a failure
// stopUnlessPassed passes the outcome to showOutcome.
void Tfrm_scan::CheckData() {
    const invoicecheck::CheckOutcome outcome =
        invoicecheck::checkData(invoicecheck::Profile::Review, fields(), invoicecheck::currentContext(),
                                invoicecheck::dataModuleTables(), SellerIdFailCount);
    invoicecheck::stopUnlessPassed(outcome, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
}

void Tfrm_scan::checkxfdjh(const QString& sellerId) {
    const invoicecheck::CheckOutcome outcome = invoicecheck::checkSellerId(
        invoicecheck::Profile::Review, sellerId, invoicecheck::dataModuleTables(), SellerIdFailCount);
    invoicecheck::stopUnlessPassed(outcome, [this](const invoicecheck::CheckOutcome& o) { showOutcome(o); });
}

void Tfrm_scan::showOutcome(const invoicecheck::CheckOutcome& outcome) {
    using invoicecheck::Field;
    // Date and Year both point at the year field; None points at nothing, so no highlight or focus
    // happens for it.
    auto widgetOf = [this](Field field) -> QWidget* {
        switch (field) {
            case Field::Code:
                return edit_fpdm;
            case Field::Number:
                return edit_fphm;
            case Field::PrintCode:
                return edit_print_fpdm;
            case Field::PrintNumber:
                return edit_print_fphm;
            case Field::Date:
            case Field::Year:
                return edit_year;
            case Field::BuyerId:
                return edit_nsdjh;
            case Field::BuyerName:
                return tedBuyerName;
            case Field::SellerId:
                return edit_xfdjh;
            case Field::Cipher1:
                return edit_mw[0];
            case Field::Cipher2:
                return edit_mw[1];
            case Field::Cipher3:
                return edit_mw[2];
            case Field::Cipher4:
                return edit_mw[3];
            case Field::BarcodeCipher:
                return memBarCodeCryptograph;
            case Field::Amount:
                return edit_je;
            case Field::Tax:
                return edit_se;
            case Field::Rate:
                return cbo_sl;
            case Field::None:
                break;
        }
        return nullptr;
    };
    // Only a line edit with a non-empty range is highlighted. setSelection leaves the caret at the
    // end of the range, so start 2 with length 3 puts the caret at 5 and sends the format at -3.
    if (auto* marked = qobject_cast<QLineEdit*>(widgetOf(outcome.highlight.field));
        marked && outcome.highlight.length > 0) {
        marked->setSelection(outcome.highlight.start, outcome.highlight.length);
        QTextCharFormat green;
        green.setForeground(QColor(0, 128, 0));
        QInputMethodEvent event(QString(),
                                {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                                              outcome.highlight.start - marked->cursorPosition(),
                                                              outcome.highlight.length, green)});
        QCoreApplication::sendEvent(marked, &event);
    }
    if (QWidget* target = widgetOf(outcome.focus)) {
        target->setFocus(Qt::OtherFocusReason);
        // A negative caret leaves the caret where the focus change put it.
        if (auto* edit = qobject_cast<QLineEdit*>(target); edit && outcome.caret >= 0)
            edit->setCursorPosition(outcome.caret);
    }
    // The image scrolls only if the year's jump point differs from the last one, because jumpTo
    // needs that.
    if (outcome.scrollImageToDate) jumpTo(QStringLiteral("edit_year"));
}

QVector<capture::GoodsLine> Tfrm_scan::goodsLines() const {
    QVector<capture::GoodsLine> lines;
    // A missing cell reads as empty text.
    for (int r = 0; r < cdsGoodsData->rowCount(); ++r)
        lines.append({cdsGoodsData->item(r, 1) ? cdsGoodsData->item(r, 1)->text() : QString(),
                      cdsGoodsData->item(r, 2) ? cdsGoodsData->item(r, 2)->text() : QString(),
                      cdsGoodsData->item(r, 3) ? cdsGoodsData->item(r, 3)->text() : QString()});
    return lines;
}

capture::StoreRequest Tfrm_scan::storeRequest() const {
    capture::EntryForm form;
    form.origin = capture::StoreOrigin::Review;
    form.fields = fields();
    form.sellerName = tedSellerName->text();
    form.goods = goodsLines();
    form.machineNumber = edt_MacNo->text();
    form.scanImageFile = ScanImageFile;
    // Both the period index and its text go into the request.
    form.periodIndex = ComboBox1->currentIndex();
    form.periodItem = ComboBox1->currentText();
    return capture::storeRequestOf(form, Clock::today());
}

void Tfrm_scan::RzBitBtn_okClick() {
    // Storing, clearing the jump field and closing happen only when CheckData returns.
    CheckData();
    signedInInvoiceStore().store(storeRequest());
    LastJumpField.clear();
    closeWindow();
}

void Tfrm_scan::RzBitBtn_batchClick() {
    scanwindows::SaveAllFrm_scan(objectName());
}

void Tfrm_scan::RzBitBtn1Click() {
    ShowFirstScanForm(true);
}

void Tfrm_scan::RzBitBtn_closeClick() {
    // Closing without storing drops the page's sheet message.
    if (const std::optional<int> page = imageNumber()) scanrun::scanRunState().clearSheetMessage(*page);
    closeWindow();
}

// Activates the review window with the lowest Tag, that is the earliest created. It skips windows
// already closing and, when includeThis is false, this one.
void Tfrm_scan::ShowFirstScanForm(bool includeThis) {
    if (!frm_mdi) return;
    QMdiSubWindow* first = nullptr;
    int firstTag = 0;
    // Back to front, so that among equal tags the one furthest back wins.
    const auto windows = frm_mdi->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    for (QMdiSubWindow* sub : windows) {
        auto* review = qobject_cast<Tfrm_scan*>(sub->widget());
        if (!review || review->closing() || (!includeThis && review == this)) continue;
        // Strict less-than keeps the first window found among equal tags.
        if (!first || review->Tag < firstTag) {
            first = sub;
            firstTag = review->Tag;
        }
    }
    if (!first) return;
    frm_mdi->mdiArea()->setActiveSubWindow(first);
    first->raise();
    first->update();
}

void Tfrm_scan::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void Tfrm_scan::FormClose() {
    // m_closing makes the close run once, whether it starts from a button, the sub-window or
    // closeEvent.
    if (m_closing) return;
    m_closing = true;
    // No further store can start from a window that is closing.
    RzBitBtn_ok->setEnabled(false);
    // The close goes on whatever the next page's opening meets.
    // The page's whole number: past 9999 the last four characters would name another page.
    const std::optional<int> page = imageNumber();
    // Example: page 10000 passes "10000" from imageNumberText, where right(4) would give "0000";
    // only an unnumbered window falls back to the last four characters of its name.
    runGuarded([&] { scanwindows::NewFrm_scan(page ? scanrun::imageNumberText(*page) : objectName().right(4)); });
    // With the scan forms marked active, the next activation may show its page's sheet message.
    if (frm_mdi) frm_mdi->ScanFormsActive = 1;
    // Then the lowest-tagged other review window is activated.
    ShowFirstScanForm(false);
}

void Tfrm_scan::closeWindow() {
    // Closing the MDI sub-window also closes this widget, so closeEvent and FormClose run either
    // way.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
