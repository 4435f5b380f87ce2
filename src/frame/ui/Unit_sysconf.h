#pragma once

#include <QGroupBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "settings.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;

namespace Ui {
class Tfrm_sysconf;
}

// Arrows beside an edit: each press reads the edit's number, steps it within the range and writes
// it back. The edit itself may be read-only.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    // The edit the arrows step and the range they keep to; the position starts at the range's low end.
    void attach(QLineEdit* associate, settings::Range range);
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
    QLineEdit* m_associate = nullptr;
    settings::Range m_range{0, 0};
    int m_position = 0;
};

// A titled group of mutually exclusive choices with an item index (-1: none).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    // Takes the radio buttons placed in the group as its items, in the order they were made.
    void gatherItems();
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

    const std::unique_ptr<Ui::Tfrm_sysconf> ui;
};

extern QPointer<Tfrm_sysconf> frm_sysconf;
