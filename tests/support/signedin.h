#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class QWidget;
class TDataModule1;
class Tfrm_mdi;
class TestProgramFolder;

// An enterprise as a sign-in leaves it, for the tests of the windows behind the sign-in: its data
// and log files copied from the templates, its row in Mfcqv.dll, the clock fixed at 2026-12-12
// 10:30, and a data module connected to it with the login context filled (operator admin). Tests
// change the context fields they care about.
namespace signedin {

inline const QString taxId = QStringLiteral("110101123456789");
inline const QString enterpriseName = QStringLiteral("测试企业");

QString dataFile(const TestProgramFolder& folder, const QString& id = taxId);
QString logFile(const TestProgramFolder& folder, const QString& id = taxId);
// The enterprise's files only; false when a copy fails.
bool copyEnterpriseFiles(const TestProgramFolder& folder, const QString& id = taxId);
// Files, row, fixed clock and the connected data module, for the enterprise of that tax id.
std::unique_ptr<TDataModule1> signIn(const TestProgramFolder& folder, const QString& id = taxId);

// A main window shown and made the active window; its first show runs the steps after the sign-in.
std::unique_ptr<Tfrm_mdi> showMainWindow();

// A stand-in for a review window a scan run left open: a child of the main window with a field that
// can take the focus. The main window's rules go by the name, so to them it is a review window.
QWidget* addReviewWindow(Tfrm_mdi& mw, const QString& name = QStringLiteral("frm_scan0001"));

}  // namespace signedin
