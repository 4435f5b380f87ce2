/*
 * Decides whether the program may start: only Windows NT 6.1 asks for administrator rights, which
 * are taken here as an effective user id of zero.
 */
#include "adminrights.h"

#include <unistd.h>

#include <QStringList>
#include <QSysInfo>

namespace adminrights {

bool needsAdministrator(const QString& kernelType, const QString& kernelVersion) {
    if (kernelType != QLatin1String("winnt")) return false;
    const QStringList parts = kernelVersion.split(QLatin1Char('.'));
    if (parts.size() < 2) return false;
    bool ok = false;
    // For example, "6.1.7601" gives 6.1 and so true, while "10.0.19045" gives 10.0 and so false.
    const double version = (parts[0] + QLatin1Char('.') + parts[1]).toDouble(&ok);
    return ok && version == 6.1;
}

bool IsAdminUser() {
    return geteuid() == 0;
}

bool startAllowed() {
    return !needsAdministrator(QSysInfo::kernelType(), QSysInfo::kernelVersion()) || IsAdminUser();
}

}  // namespace adminrights
