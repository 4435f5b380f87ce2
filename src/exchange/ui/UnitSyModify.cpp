/*
 * Volume and page maintenance window, showing stored invoices as a tree of months, volumes and
 * pages. The tree is filled lazily: each month starts with one placeholder child, replaced by its
 * volumes on first expand, and each volume likewise by its pages. The two popup actions mark the
 * current page as record 1 or 2, filling that record's edit and its year, volume and page labels.
 * The exchange button confirms, calls volumemaintenance::exchange with both places, and on success
 * relabels the two marked nodes in place rather than reloading the tree.
 */
#include "UnitSyModify.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "Unit_mdi.h"
#include "datamodule.h"
#include "dberror.h"
#include "gbk.h"
#include "messageservice.h"
#include "silentabort.h"
#include "ui/ui_UnitSyModify.h"
#include "volumemaintenance.h"

// Set by the constructor. Because of WA_DeleteOnClose the form is deleted on close, and this
// pointer then reads null.
QPointer<TfrmSyModify> frmSyModify;

namespace {

// A node whose only child carries one of these texts has not been filled yet. The child also gives
// the node an expand indicator.
const QString volumePlaceholder = QStringLiteral("0001 册");
const QString pagePlaceholder = QStringLiteral("01 页");

// Counts ancestors, so a month is 0, a volume 1 and a page 2.
int depthOf(const QTreeWidgetItem* node) {
    int depth = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++depth;
    return depth;
}

// Requires exactly one child with the placeholder text, so an already filled node is never taken
// for an unfilled one.
bool holdsOnlyPlaceholder(const QTreeWidgetItem* node, const QString& placeholder) {
    return node->childCount() == 1 && node->child(0)->text(0) == placeholder;
}

// A page label's invoice part: code, four blanks and number; empty for an empty page.
QString invoicePart(const QString& pageLabel) {
    // Takes 22 bytes starting at byte 9 of the label's GBK form, so wide characters count by their
    // encoded width.
    return gbk::midBytes(pageLabel, 9, 22);
}

// The place is built from the year label's bytes 0–1 and 4–5, the volume label's first 4 bytes and
// the page label's first 2 bytes.
volumemaintenance::Place placeOf(const QLabel* year, const QLabel* volume, const QLabel* page) {
    return {gbk::leftBytes(year->text(), 2) + gbk::midBytes(year->text(), 4, 2), gbk::leftBytes(volume->text(), 4),
            gbk::leftBytes(page->text(), 2)};
}

}  // namespace

TfrmSyModify::TfrmSyModify(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfrmSyModify>()) {
    ui->setupUi(this);
    frmSyModify = this;
    setAttribute(Qt::WA_DeleteOnClose);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(ui->N1);
    PopupMenu1->addAction(ui->N21);
    for (QPushButton* button : {ui->RzBitBtn1, ui->RzBitBtn_cancel, ui->RzBitBtn_close}) button->setAutoDefault(false);

    connect(ui->TreeView1, &QTreeWidget::itemExpanded, this, guarded(this, &TfrmSyModify::TreeView1Expanded));
    connect(ui->N1, &QAction::triggered, this, guarded(this, &TfrmSyModify::N1Click));
    connect(ui->N21, &QAction::triggered, this, guarded(this, &TfrmSyModify::N21Click));
    connect(ui->RzBitBtn_cancel, &QPushButton::clicked, this, guarded(this, &TfrmSyModify::RzBitBtn_cancelClick));
    connect(ui->RzBitBtn1, &QPushButton::clicked, this, guarded(this, &TfrmSyModify::RzBitBtn1Click));
    connect(ui->RzBitBtn_close, &QPushButton::clicked, this, guarded(this, &TfrmSyModify::RzBitBtn_closeClick));
    connect(ui->TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu belongs to a tree that has something to mark.
        if (ui->TreeView1->topLevelItemCount() > 0) PopupMenu1->popup(ui->TreeView1->viewport()->mapToGlobal(at));
    });
    // A database failure while listing the months is handled by runGuarded and does not escape the
    // constructor.
    runGuarded([this] { FormCreate(); });
}

TfrmSyModify::~TfrmSyModify() = default;

void TfrmSyModify::FormCreate() {
    for (const QString& yymm : volumemaintenance::months(*DataModule1->ADOConnection1)) {
        auto* month = new QTreeWidgetItem(ui->TreeView1, {volumemaintenance::monthLabel(yymm)});
        new QTreeWidgetItem(month, {volumePlaceholder});
    }
}

void TfrmSyModify::TreeView1Expanded(QTreeWidgetItem* node) {
    if (!node) return;
    const int depth = depthOf(node);
    // Re-expanding a node already filled queries nothing, because its children are no longer the
    // placeholder.
    if (depth == 0 && holdsOnlyPlaceholder(node, volumePlaceholder)) fillMonth(node);
    if (depth == 1 && holdsOnlyPlaceholder(node, pagePlaceholder)) fillVolume(node);
}

void TfrmSyModify::fillMonth(QTreeWidgetItem* month) {
    const QString yymm = volumemaintenance::monthOfLabel(month->text(0));
    const auto volumes = volumemaintenance::volumes(*DataModule1->ADOConnection1, yymm);
    // The placeholder is removed only after the volumes are read. If the query throws, the
    // placeholder stays and the next expand tries again.
    delete month->takeChild(0);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(qsizetype(volumes.size()));
    for (const auto& volume : volumes) {
        // Items are built without a parent so that the single addChildren call below inserts them
        // all.
        auto* node = new QTreeWidgetItem({volume.label});
        new QTreeWidgetItem(node, {pagePlaceholder});
        nodes << node;
    }
    // Added at once: a month may hold thousands of volumes.
    month->addChildren(nodes);
}

void TfrmSyModify::fillVolume(QTreeWidgetItem* volume) {
    delete volume->takeChild(0);
    // The month key comes from the parent month's label, and the volume from the first 4
    // characters of this node's label.
    const QString yymm = volumemaintenance::monthOfLabel(volume->parent()->text(0));
    QList<QTreeWidgetItem*> pages;
    for (const QString& label :
         volumemaintenance::pageLabels(*DataModule1->ADOConnection1, yymm, volume->text(0).left(4)))
        pages << new QTreeWidgetItem({label});
    volume->addChildren(pages);
}

void TfrmSyModify::N1Click() {
    mark(1);
}

void TfrmSyModify::N21Click() {
    mark(2);
}

void TfrmSyModify::mark(int record) {
    QTreeWidgetItem* page = ui->TreeView1->currentItem();
    // Only page nodes (depth 2) can be marked. Record 1 fills Edit1, year1, chehao1 and yehao1,
    // and record 2 fills the matching set.
    if (!page || depthOf(page) != 2) return;
    QLineEdit* own = record == 1 ? ui->Edit1 : ui->Edit2;
    QLineEdit* other = record == 1 ? ui->Edit2 : ui->Edit1;
    const QString label = page->text(0);
    // A page whose label is already the other record's cannot be marked a second time.
    if (label == other->text()) return;
    (record == 1 ? MarkedNode1 : MarkedNode2) = page;
    // The record's action stays disabled until cancel re-enables both, so a mark cannot be
    // silently replaced.
    own->setText(label);
    (record == 1 ? ui->year1 : ui->year2)->setText(gbk::leftBytes(page->parent()->parent()->text(0), 8));
    (record == 1 ? ui->chehao1 : ui->chehao2)->setText(gbk::leftBytes(page->parent()->text(0), 7));
    (record == 1 ? ui->yehao1 : ui->yehao2)->setText(gbk::leftBytes(label, 5));
    (record == 1 ? ui->N1 : ui->N21)->setEnabled(false);
}

void TfrmSyModify::RzBitBtn_cancelClick() {
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->N1->setEnabled(true);
    ui->N21->setEnabled(true);
}

void TfrmSyModify::RzBitBtn1Click() {
    // Both records must be marked before anything is asked.
    if (ui->Edit1->text().isEmpty() || ui->Edit2->text().isEmpty()) return;
    const QString edit1 = ui->Edit1->text();
    const QString edit2 = ui->Edit2->text();
    const QString inv1 = invoicePart(edit1);
    const QString inv2 = invoicePart(edit2);
    // Each where string is just the three labels joined together; it appears in the question and
    // in the log line.
    const QString where1 = ui->year1->text() + ui->chehao1->text() + ui->yehao1->text();
    const QString where2 = ui->year2->text() + ui->chehao2->text() + ui->yehao2->text();
    // Answering Cancel clears both marks, as the cancel button does.
    if (!msg::okCancel(QString(), QStringLiteral("是否把  ") + where1 + QStringLiteral("\r发票号码为  ") + inv1 +
                                      QStringLiteral("    \r\r调换到  ") + where2 + QStringLiteral("\r发票号码为  ") +
                                      inv2 + QStringLiteral("    "))) {
        RzBitBtn_cancelClick();
        return;
    }

    volumemaintenance::Outcome outcome;
    try {
        // On a database failure the marks are kept, so the operator can try again.
        outcome = volumemaintenance::exchange(*DataModule1->ADOConnection1, placeOf(ui->year1, ui->chehao1, ui->yehao1),
                                              placeOf(ui->year2, ui->chehao2, ui->yehao2));
    } catch (const DbError&) {
        msg::error(QStringLiteral("数据调换"), QStringLiteral("发票调换失败 "));
        return;
    }
    switch (outcome) {
        case volumemaintenance::Outcome::OtherMonths:
            // The tax month sits in the key, and its copy-tax date would not follow it.
            msg::error(QStringLiteral("发票调换"), QStringLiteral("不同月份的发票不能调换"));
            return;
        case volumemaintenance::Outcome::StillStaged:
            msg::error(QStringLiteral("发票调换"), QStringLiteral("发票的认证结果还未处理，不能调换"));
            return;
        // Clears the marks without any message.
        case volumemaintenance::Outcome::NothingToDo:
            RzBitBtn_cancelClick();
            return;
        case volumemaintenance::Outcome::Exchanged:
        // A move into an empty page relabels the nodes just as an exchange does.
        case volumemaintenance::Outcome::Moved:
            break;
    }
    // Each page keeps its number and takes the other's invoice; the labels are cut by bytes, in
    // the middle of 页, and joined again as bytes.
    const QByteArray bytes1 = gbk::encode(edit1);
    const QByteArray bytes2 = gbk::encode(edit2);
    // For example, label bytes P1+I1 and P2+I2, where P is the first 4 bytes, become P1+I2 and
    // P2+I1, each taking at most 27 bytes from the other label.
    if (MarkedNode1) MarkedNode1->setText(0, gbk::decode(bytes1.left(4) + bytes2.mid(4, 27)));
    if (MarkedNode2) MarkedNode2->setText(0, gbk::decode(bytes2.left(4) + bytes1.mid(4, 27)));
    msg::info(QStringLiteral("发票调换"), QStringLiteral("发票调换成功 "));
    // The operation is logged only after it succeeds, using the same where strings and invoice
    // parts as the question.
    WriteRizi(QStringLiteral("把 ") + where1 + QStringLiteral(" 发票号码为 ") + inv1 + QStringLiteral(" 调换到 ") +
              where2 + QStringLiteral("发票号码为 ") + inv2);
    RzBitBtn_cancelClick();
}

void TfrmSyModify::RzBitBtn_closeClick() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void TfrmSyModify::closeEvent(QCloseEvent* event) {
    // Any close, including the window frame's own, restores the main window's title.
    if (frm_mdi) frm_mdi->setWindowTitle(frm_mdi->MainTitle);
    QWidget::closeEvent(event);
}
