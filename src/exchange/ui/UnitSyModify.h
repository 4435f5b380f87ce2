#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QMenu;
class QTreeWidgetItem;

namespace Ui {
class TfrmSyModify;
}

// Volume and page maintenance: the stored invoices as a tree of months, volumes and pages, where
// the operator marks two pages and exchanges their invoices, or moves one into an empty page.
class TfrmSyModify : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSyModify(QWidget* parent = nullptr);
    ~TfrmSyModify() override;

    void FormCreate();
    void TreeView1Expanded(QTreeWidgetItem* node);
    void N1Click();
    void N21Click();
    void RzBitBtn_cancelClick();
    void RzBitBtn1Click();
    void RzBitBtn_closeClick();

    QMenu* popupMenu() const { return PopupMenu1; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void mark(int record);
    void fillMonth(QTreeWidgetItem* month);
    void fillVolume(QTreeWidgetItem* volume);

    QMenu* PopupMenu1;
    QTreeWidgetItem* MarkedNode1 = nullptr;
    QTreeWidgetItem* MarkedNode2 = nullptr;
    const std::unique_ptr<Ui::TfrmSyModify> ui;
};

extern QPointer<TfrmSyModify> frmSyModify;
