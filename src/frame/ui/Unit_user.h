#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class DataSet;
class QCheckBox;

namespace Ui {
class Tfrm_user;
}

namespace operators {
struct Outcome;
}

// The operators window: the operators of the signed-in enterprise with their rights on page 0,
// the own password on page 1, the rights on page 2, adding and renaming on page 3. Only the
// buttons switch pages. An MDI child of the main window.
class Tfrm_user : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_user(QWidget* parent = nullptr);
    ~Tfrm_user() override;

    void FormCreate();
    void Refresh_user();
    void RzToolButton_addClick();
    void RzToolButton_modClick();
    void RzToolButton_passwordClick();
    void RzToolButton_power_setClick();
    void RzToolButton_delClick();
    void RzToolButton_closeClick();
    void BitBtn3Click();
    void Btn_okClick();
    void BitBtn11Click();
    void btn_cancleClick();
    void btn_closeClick();

    DataSet* list() const { return ADOQuery_user_list; }
    // "add" or "mod": the mode page 3 was last opened in.
    QString EditMode;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpGrid();
    void setUpRightBoxes();
    // Shows what an action came to; a refusal or failure then ends the handler.
    void report(const operators::Outcome& outcome);
    void closeWindow();

    DataSet* ADOQuery_user_list;
    // The signed-in operator's stored password hash, read when page 1 opens; never shown.
    QString StoredPassword;

    const std::unique_ptr<Ui::Tfrm_user> ui;
    QList<QCheckBox*> m_rightBoxes;  // in the order of operators::rightColumns()
};

extern QPointer<Tfrm_user> frm_user;
