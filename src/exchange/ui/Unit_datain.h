#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "importreader.h"

namespace Ui {
class Tfrm_DataIn;
}

// The import window: reads a certification-result package into the staging table, applies what
// needs no one's look, and shows each staged row beside the stored invoice it belongs to, for the
// operator to correct and confirm.
class Tfrm_DataIn : public QWidget {
    Q_OBJECT
    // The data module's coupling clears it each time it shows a staged row.
    Q_PROPERTY(bool RowEdited MEMBER RowEdited)
public:
    explicit Tfrm_DataIn(QWidget* parent = nullptr);
    ~Tfrm_DataIn() override;

    void FormCreate();
    void FormShow();
    void RzRadioGroup1Click();
    void RzBitBtn1Click();
    void SpeedButton1Click();
    void DataIn102();
    void RzBitBtn_okClick();
    void RzBitBtn_delClick();
    void FormKeyDown();
    void RzBitBtn_closeClick();
    void Edit_mw1Change();

    QString importZipPath() const { return ImportZipPath; }

public slots:
    void Refresh_data();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void importPackage(importreader::Format format);
    void showStagedRows();
    int formatIndex() const;

    QString ImportZipPath;
    bool RowEdited = false;
    bool m_exitCheckShowing = false;
    int SellerIdFailCount = 0;
    const std::unique_ptr<Ui::Tfrm_DataIn> ui;
};

extern QPointer<Tfrm_DataIn> frm_DataIn;
