#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program folder for the SANE test backend (test:0 and test:1). SANE reads SANE_CONFIG_DIR once
// per process, so the configuration that enables only the test backend lives in one folder for
// the whole test program; each fixture gets its own program folder for syscfg.ini.
class SaneTestBackend {
public:
    SaneTestBackend() {
        static QTemporaryDir config;
        static const bool configured = [] {
            QFile conf(config.path() + QStringLiteral("/dll.conf"));
            const bool written = config.isValid() && conf.open(QIODevice::WriteOnly) && conf.write("test\n") > 0;
            qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
            return written;
        }();
        m_ok = configured && m_dir.isValid();
    }

    bool isValid() const { return m_ok; }
    // The folder syscfg.ini lies in, with a trailing '/'.
    QString appPath() const { return m_dir.path() + QLatin1Char('/'); }
    void writeSyscfg(const QByteArray& text) const {
        QFile file(appPath() + QStringLiteral("syscfg.ini"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
