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
        static const bool configured = [] {
            QTemporaryDir& config = configFolder();
            QFile conf(config.path() + QStringLiteral("/dll.conf"));
            const bool written = config.isValid() && conf.open(QIODevice::WriteOnly) && conf.write("test\n") > 0;
            qputenv("SANE_CONFIG_DIR", QFile::encodeName(config.path()));
            return written;
        }();
        m_ok = configured && m_dir.isValid();
    }

    // The test backend's own configuration (test.conf, e.g. "read-status-code SANE_STATUS_JAMMED")
    // for every device initialised from now on in this process; empty text leaves its defaults.
    void configureDevices(const QByteArray& text) const {
        const QString path = configFolder().path() + QStringLiteral("/test.conf");
        QFile::remove(path);
        QFile conf(path);
        if (!text.isEmpty() && conf.open(QIODevice::WriteOnly)) conf.write(text);
    }

    bool isValid() const { return m_ok; }
    // The folder syscfg.ini lies in, with a trailing '/'.
    QString appPath() const { return m_dir.path() + QLatin1Char('/'); }
    void writeSyscfg(const QByteArray& text) const {
        QFile file(appPath() + QStringLiteral("syscfg.ini"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
    }

private:
    static QTemporaryDir& configFolder() {
        static QTemporaryDir config;
        return config;
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};
