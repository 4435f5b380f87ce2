#pragma once

#include <QString>

// The program once had to run with administrator rights on Windows 7 (NT 6.1). The rule is kept in
// one place; on any other system, Linux included, it never stops the start.
namespace adminrights {
// True on Windows NT whose major.minor version, read as a number, is 6.1.
bool needsAdministrator(const QString& kernelType, const QString& kernelVersion);
// Whether this process runs with administrator rights (effective user root here).
bool IsAdminUser();
// The start may go on: no administrator needed here, or the process has the rights.
bool startAllowed();
inline const QString refusalText = QStringLiteral("为了程序能正常工作，在Win7系统下请以管理员身份运行程序！谢谢！");
}  // namespace adminrights
