#include "pathutil.h"

namespace pathutil {

QString childPath(const QString& folder, const QString& name) {
    // No folder (a temp folder already removed, a setting never read) must not turn into the root.
    if (folder.isEmpty()) return {};
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
    // A backslash is refused too: names often come from Windows-made files, where it separates folders.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.isNull()) return {};
    }
    return withSlash(folder) + name;
}

QString withSlash(const QString& folder) {
    QString result = folder;
    while (result.endsWith(QLatin1Char('/'))) result.chop(1);
    return result + QLatin1Char('/');
}

}  // namespace pathutil
