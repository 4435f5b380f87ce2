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
    // for every device initialised from now on in this process; empty text: its defaults. The
    // backend keeps a number it read until it reads another, so the defaults of those a test may
    // change come first.
    void configureDevices(const QByteArray& text) const {
        QFile conf(configFolder().path() + QStringLiteral("/test.conf"));
        if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            conf.write("resolution_max 1200.0\nbr_x 80.0\nbr_y 100.0\nhand-scanner false\nread-limit false\n" + text);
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
