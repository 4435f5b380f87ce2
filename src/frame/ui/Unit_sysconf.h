#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Arrows beside an edit: each press reads the edit's number, steps it within the range and writes
// it back. The edit itself may be read-only.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, settings::Range range, QWidget* parent = nullptr);
    int position() const { return m_position; }
    // Limits value to the range and shows it in the edit.
    void setPosition(int value);
    // Limits value to the range without touching the edit.
    void setPositionQuietly(int value) { m_position = m_range.clamp(value); }
    settings::Range range() const { return m_range; }

public slots:
    void stepUp() { step(1); }
    void stepDown() { step(-1); }

private:
    void step(int delta);
    QLineEdit* m_associate;
    settings::Range m_range;
    int m_position;
};

// A titled group of mutually exclusive choices with an item index (-1: none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

private:
    QButtonGroup* m_group;
};

// The settings window of the signed-in enterprise: its qvsys row, the login context's settings,
// the scan mode, the update prompt, and the buttons for backup, restore, clearing and the log.
class Tfrm_sysconf : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_sysconf(QWidget* parent = nullptr);
    ~Tfrm_sysconf() override;

    // False when the enterprise's settings could not be opened; the window is then of no use.
    bool isUsable() const { return m_usable; }

    // Scanner hooks: the driver choice of the Zuvudur library (given the settings window) and a
    // TWAIN acquisition whose pages are not kept. Both do nothing until the scanner support sets them.
    static void setScannerSourceHook(std::function<void(QWidget*)> hook);
    static void setPreScanHook(std::function<void()> hook);

    void FormCreate();
    void FormShow();
    void FillScanTypes();
    void Refresh_data();
    void cbo_typeChange(int row);
    void rdo_para_1Click();
    void rdo_para_2Click();
    void rdo_para_3Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void sbtn_scan_selectClick();
    void sbtn_scanClick();
    void RzBitBtn_saveClick();
    void RzBitBtn_upgradeClick();
    void RzBitBtn_closeClick();
    // False when the operator keeps the window open.
    bool FormClose();
    void RzBitBtn_backupClick();
    void RzBitBtn_recoverClick();
    void RzBitBtn_delAllClick();
    void RzBitBtn_riziClick();

    // What the controls hold.
    settings::Form form() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void applyRights();
    void showParameterPanel(bool visible);
    void showDriverButtons(bool visible);
    // False when the control cannot take the focus (hidden or disabled).
    bool focusField(settings::Refusal::Field field);
    void refreshMainWindow(bool renamed);
    settings::KeyOwnerReader keyOwnerReader() const;

    std::unique_ptr<settings::SettingsStore> m_store;
    bool m_usable = false;
    bool m_closed = false;

    QLineEdit* edit_nsdjh;
    QLineEdit* edit_qymc;
    QLineEdit* MaskEdit1;
    TUpDown* UpDown1;
    QLineEdit* MaskEdit2;
    TUpDown* UpDown2;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QLineEdit* edit_pict;
    QToolButton* SpeedButton1;
    QLineEdit* edit_key;
    QToolButton* SpeedButton2;
    QComboBox* cbo_type;
    QPushButton* sbtn_scan_select;
    QPushButton* sbtn_scan;
    QRadioButton* rdo_para_1;
    QRadioButton* rdo_para_2;
    QRadioButton* rdo_para_3;
    QFrame* Panel_para;
    QLineEdit* MaskEdit3;
    TUpDown* UpDown3;
    QLineEdit* MaskEdit4;
    TUpDown* UpDown4;
    QLineEdit* MaskEdit5;
    TUpDown* UpDown5;
    TRadioGroup* RadioGroup1;
    TRadioGroup* rdo2;
    QComboBox* cbo_update;  // hidden: "有更新提示" / "不提示"
    QCheckBox* chk_fpdm;    // hidden: check the printed invoice code
    QPushButton* RzBitBtn_save;
    QPushButton* RzBitBtn_upgrade;
    QPushButton* RzBitBtn_close;
    QPushButton* RzBitBtn_backup;
    QPushButton* RzBitBtn_recover;
    QPushButton* RzBitBtn_delAll;
    QPushButton* RzBitBtn_rizi;
};

extern QPointer<Tfrm_sysconf> frm_sysconf;
