#pragma once

#include <QString>
#include <QStringList>
#include <thread>

#include "twainacquire.h"

// TWAIN acquisition over SANE. The sources are the SANE devices, each under the product name a
// TWAIN source of that scanner would report, as the alias table of the program folder's
// syscfg.ini says:
//   [TwainSources]   <product name>=<SANE device>, e.g. "AV710=test:0"; an alias naming a device
//                    that is not there is left out of the list
//   [Twain] Default= the device of the default source (else the first device)
// Devices without an alias are listed as "<vendor> <model>".
//
// SANE is initialised on the first call of a run and closed by close(); every call stays on the
// thread that initialised it (a call from another thread fails rather than reach the backend).
namespace devices {

class SanePageReads;

class SaneAcquisition : public TwainAcquisition {
public:
    // Largest page side taken, in pixels: a page beyond it is refused before it is read.
    static constexpr int defaultMaxPageSide = 14000;

    explicit SaneAcquisition(QString appPath);
    ~SaneAcquisition() override;
    SaneAcquisition(const SaneAcquisition&) = delete;
    SaneAcquisition& operator=(const SaneAcquisition&) = delete;

    QStringList sourceNames() override;
    bool selectSource(int index) override;
    void selectDefaultSource() override;
    void setSettings(const AcquireSettings& settings) override { m_settings = settings; }
    AcquireResult acquire(const std::function<bool(const QImage& page)>& onPage) override;
    void close() override;

    // The SANE device of the selected source; empty when none.
    QString selectedDevice() const { return m_selected; }
    // The options the last acquisition set, as "name=value" read back from the device.
    QStringList appliedOptions() const { return m_applied; }
    void setMaxPageSide(int pixels) { m_maxPageSide = pixels; }
    // Sets a string option of the open device (only while acquire() runs, from its handler).
    bool setOption(const char* name, const char* value);

private:
    bool ensureSession();
    bool onOwnThread() const;
    void applySettings();
    bool setStringFrom(const char* name, std::initializer_list<const char*> candidates);
    void setNumber(const char* name, double value, bool scaled, double from, double to);
    // Notes the value the device took for option index.
    void record(int index);
    // One page into page; the SANE status that ended it.
    int readPage(SanePageReads& reads, QImage& page, QString& refusal);
    // Why a page of these parameters is too large to take; empty when it is not.
    QString sizeRefusal(int pixelsPerLine, int lines) const;

    QString m_appPath;
    AcquireSettings m_settings;
    QStringList m_names;
    QStringList m_devices;  // parallel to m_names
    QString m_selected;
    QStringList m_applied;
    bool m_initialised = false;
    std::thread::id m_thread;
    void* m_handle = nullptr;
    bool m_pageOpen = false;  // a page was started and not read to its end
    int m_maxPageSide = defaultMaxPageSide;
};

}  // namespace devices
