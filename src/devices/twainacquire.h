#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The program's TWAIN acquisition: the list of sources with their product names, the choice of a
// source, the settings made before each acquisition and the page loop that hands every delivered
// page to a handler on the caller's thread while the acquisition runs. SANE serves it
// (saneacquire.h); tests put a double in its place.
namespace devices {

enum class PixelType { BlackWhite = 0, Grey = 1 };

// What is set before an acquisition, in the terms of the TWAIN capabilities the scan paths use.
struct AcquireSettings {
    bool feeder = false;  // CAP_FEEDERENABLED
    bool duplex = false;  // CAP_DUPLEXENABLED
    PixelType pixelType = PixelType::Grey;
    int dpi = 300;       // ICAP_XRESOLUTION and ICAP_YRESOLUTION
    QRectF frameInches;  // the acquire frame (left, top, right, bottom); empty: the whole bed
    // TWAIN ranges: brightness and contrast -1000..1000, threshold 0..255; none: left as they are.
    std::optional<int> brightness;
    std::optional<int> contrast;
    std::optional<int> threshold;
    bool showSourceDialog = false;

    bool operator==(const AcquireSettings&) const = default;
};

// How an acquisition ended.
struct AcquireResult {
    enum class End {
        FeederEmpty,  // every page the source had was delivered (also: a flatbed's one page)
        OpenFailed,   // the source could not be reached: no page
        DeviceError,  // the device stopped in the middle (jam, cover, I/O, gone); pages before it stand
        Refused,      // a page the program will not take (empty, or too large); pages before it stand
        Cancelled,    // the handler asked to stop
    };
    End end = End::FeederEmpty;
    int pages = 0;  // pages handed to the handler
    QString errorText;

    bool succeeded() const { return end == End::FeederEmpty || end == End::Cancelled; }
};

class TwainAcquisition {
public:
    virtual ~TwainAcquisition() = default;
    // The product names of the sources, in the list's order.
    virtual QStringList sourceNames() = 0;
    // Selects a source by its index in sourceNames(); false when there is none.
    virtual bool selectSource(int index) = 0;
    // Selects the default source of the source manager.
    virtual void selectDefaultSource() = 0;
    virtual void setSettings(const AcquireSettings& settings) = 0;
    // Takes every page the selected source delivers, calling onPage for each on this thread, in
    // order. onPage answers false to stop the batch.
    virtual AcquireResult acquire(const std::function<bool(const QImage& page)>& onPage) = 0;
    // Ends the run's use of the source manager (closes the device and the session).
    virtual void close() = 0;
    // Called on this thread while the acquisition waits for the device (between the parts of a
    // page and between pages), so the program can serve its windows; none: nothing is called.
    void setIdle(std::function<void()> idle) { m_idle = std::move(idle); }

protected:
    void idle() const {
        if (m_idle) m_idle();
    }

private:
    std::function<void()> m_idle;
};

// The index a list of product names leaves selected when every name that matches is selected in
// turn: the last match; none when nothing matches.
std::optional<int> lastMatch(const QStringList& names, const std::function<bool(const QString&)>& matches);

}  // namespace devices
