#pragma once

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class Tfrm_msgbox;
}

// The branch-management password form. In mode "edit" it changes the password (old, new, confirmed);
// in mode "new" it only asks for it. On OK, PassMode holds the password typed and PassOk is true; on
// leaving, PassMode is empty and PassOk false.
class Tfrm_msgbox : public QDialog {
    Q_OBJECT
public:
    // oldPasswordOk: whether a typed old password is the stored one (used in mode "edit").
    Tfrm_msgbox(const QString& passMode, std::function<bool(const QString&)> oldPasswordOk, QWidget* parent = nullptr);
    ~Tfrm_msgbox() override;

    QString PassMode;
    bool PassOk = false;

    void FormShow();
    void RzBitBtn_okClick();
    void RzBitBtn_closeClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool editing() const { return m_mode == QLatin1String("edit"); }

    QString m_mode;
    std::function<bool(const QString&)> m_oldPasswordOk;
    const std::unique_ptr<Ui::Tfrm_msgbox> ui;
};
