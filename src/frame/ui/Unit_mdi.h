#pragma once

#include <QDate>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "sqlcondition.h"
#include "tempfolder.h"

struct ChildWindowEntry;

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolButton;
class QAction;

namespace Ui {
class Tfrm_mdi;
}

// The main window: an MDI frame with the tool panel, the month statistics, the status bar and the
// state the function windows share. Signs the operator in when first shown.
class Tfrm_mdi : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_mdi(QWidget* parent = nullptr);
    ~Tfrm_mdi() override;

    // The modal sign-in run by the first show; it fills DataModule1's login context and LoginOk.
    // The default shows the login window.
    void setLoginProcedure(std::function<void()> procedure) { m_loginProcedure = std::move(procedure); }
    // What the scan button does (the scan run), and what ends the scanner library at exit.
    void setScanAction(std::function<void()> action) { m_scanAction = std::move(action); }
    void setEndScanAction(std::function<void()> action) { m_endScanAction = std::move(action); }
    // True while a scan run is going on: the program does not end in the middle of one.
    void setScanRunningCheck(std::function<bool()> running) { m_scanRunning = std::move(running); }
    // Whether the manual entry window holds typed data that a close would lose; capture answers it.
    void setTypedDataCheck(std::function<bool(QWidget*)> check) { m_holdsTypedData = std::move(check); }
    // Set-up other areas attach to every main window when it is created, under a name (a second
    // hook of the same name replaces the first).
    static void setCreationHook(const QString& name, std::function<void(Tfrm_mdi&)> hook);

    QMdiArea* mdiArea() const { return m_mdiArea; }
    // The MDI child window of that name, or nullptr.
    QWidget* childWindow(const QString& name) const;
    // The current MDI child's widget, or nullptr.
    QWidget* activeChild() const;
    // Adds a widget as an MDI child: frameless, at the top left, as large as the client area less the margins.
    QMdiSubWindow* addChild(QWidget* window, int marginWidth = 106, int marginHeight = 88);
    // Adds a widget as its registry entry asks: with the entry's margins, or filling the MDI area.
    QMdiSubWindow* addChild(QWidget* window, const ChildWindowEntry& entry);
    // Makes an MDI child the active one, in front, with the keyboard focus inside it (addChild does
    // this for a new window).
    void bringToFront(QWidget* window);

    // Handlers.
    void FormCreate();
    void FormShow();
    // The part of the first show after a successful sign-in (the tests start here).
    void afterSignIn();
    bool FormClose();  // false when the operator keeps the program running
    void FormDestroy();
    void Timer1Timer();
    void Timer3Timer();
    void ShowActiveChild();
    void Refresh_sum();
    void CheckSdlr();
    void UpdateDktemp();
    // Reads the key certificate file into KeyCertId, KeyValidFrom and KeyValidTo; throws
    // KeyCertError (a std::runtime_error) when the file cannot be read or holds no certificate,
    // leaving the three as they were.
    void ReadKeyCert(const QString& path);
    // Scales a review window laid out for a 1440 x 900 screen to the screen it shows on (or to the
    // given screen size): fonts by the font factor, placed controls and grid columns by the
    // vertical and horizontal factors. Controls managed by a layout follow their layout.
    void ScaleScanForm(QWidget* form, QSize screen = {});
    static bool HasFontProp(const QObject* component, const char* propertyName);
    static QFont GetFontProp(const QObject* component, const char* propertyName);

    // A status bar panel's text (0: operator, 1: tax id, 2: enterprise or store progress, 4: today's
    // count, 5: scan progress), drawn at once: runs in progress show it between their steps.
    void setStatusText(int panel, const QString& text);
    // The enterprise's name in the status bar and the title panel, after a rename.
    void showEnterpriseName(const QString& name);
    // The tool panel: disabled while a scan run goes on.
    void setToolPanelEnabled(bool enabled);

    // Click of a tool button or menu item by its name ("Sbtn_query", "N12", ...).
    void buttonClick(const QString& name);
    // The child-window rule, then the window of that name unless it exists.
    void openChildWindow(const QString& windowName, bool manualEntryButton = false);

    // Shared state read and written by the function windows.
    QString MainTitle;
    int ScanStoredCount = 0;
    int ManualStoredCount = 0;
    int TaxPeriodIndex = 1;
    // The query window's condition, left here when it closes (the print preview's invoice list reads
    // it), and the whole statement of its last query.
    SqlCondition QueryCondition;
    SqlCondition LastQuerySql;
    QString QuerySum, QueryJe, QuerySe;
    QString ExportDateFrom, ExportDateTo;
    bool ExportOnlyNew = false;
    QString KeyCertId;
    QDate KeyValidFrom, KeyValidTo;
    QString EnterpriseName;
    int FirstRunChecked = 0;

    // State of the scan run that the main window resets at sign-in and reads at exit.
    int NextImageNo = 1;
    // Epson pages since sign-in; they name the Epson review windows.
    int ScanSheetNo = 1;
    int ClosedScanCount = 0;
    int RecoOpenMode = 0;
    QString LastOpenedImage = QStringLiteral("0");
    int AdfMode = 1;
    int PreScanFlag = 0;
    int ScanFormsActive = 1;

    QString tempPath() const { return m_temp.path(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* statusPanel(int panel) const;
    void applyRights();
    void placeMarker(const char* buttonName);
    void showContactDetails();
    void terminate();

    const std::unique_ptr<Ui::Tfrm_mdi> ui;
    QMdiArea* m_mdiArea;
    QMenu* m_popupMenu;
    QTimer* m_timer1;
    QTimer* m_timer2;
    QTimer* m_timer3;
    QHash<QString, QToolButton*> m_buttons;
    RunTempFolder m_temp;
    bool m_shown = false;
    bool m_terminating = false;
    std::function<void()> m_loginProcedure;
    std::function<void()> m_scanAction;
    std::function<void()> m_endScanAction;
    std::function<bool()> m_scanRunning;
    std::function<bool(QWidget*)> m_holdsTypedData;
};

extern QPointer<Tfrm_mdi> frm_mdi;
