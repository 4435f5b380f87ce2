#pragma once

#include <QFile>
#include <QList>
#include <QSize>
#include <QTemporaryDir>

// Gives the offscreen platform screens of these sizes, side by side from the left, each named
// "screen<width>x<height>". The platform reads them before the application object exists; folder
// holds their description and has to outlive the application. False when it could not be written.
inline bool useOffscreenScreens(const QTemporaryDir& folder, const QList<QSize>& sizes) {
    QByteArray list;
    int x = 0;
    for (const QSize& size : sizes) {
        if (!list.isEmpty()) list += ", ";
        list +=
            QStringLiteral(R"({"name": "screen%1x%2", "x": %3, "y": 0, "width": %1, "height": %2, "logicalDpi": 96})")
                .arg(size.width())
                .arg(size.height())
                .arg(x)
                .toUtf8();
        x += size.width();
    }
    const QString path = folder.filePath(QStringLiteral("screens.json"));
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly) || config.write(R"({"screens": [)" + list + "]}") < 0) return false;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path));
    return true;
}
