#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

// Where the scanner stand-ins take their pages from, as their own configuration file says:
// syscfg.ini beside the library, section [Source]:
//   Kind=sheets   pages are the image files of Folder (a folder of the program), in name order;
//                 the folder is the feeder's stack, taken again once it has run empty
//   Kind=sane     pages come from the SANE device Device (e.g. "test:0")
// and the model code each library reports, [MScan] Model=... and [MScanV3] Model=....
namespace standin {

// The folder the library calling this was loaded from, with a trailing '/'.
QString libraryFolder(const void* anyAddressInLibrary);

struct PageRequest {
    int dpi = 300;
    QRect area;  // in pixels at dpi; empty: the whole page
    bool feeder = false;
};

class PageSource {
public:
    virtual ~PageSource() = default;
    // 0 when ready, negative when no scanner could be reached.
    virtual int open() = 0;
    // One page into page: MSCAN_OK, MSCAN_END_OF_PAPER or an error code of the result table.
    virtual int scan(const PageRequest& request, QImage& page) = 0;
    virtual void close() = 0;
    // Open on a device that close() has to let go of.
    virtual bool holdsDevice() const { return false; }
    // The last scan failed on a paper jam (its result is then MSCAN_SCAN_FAILED), for the
    // libraries that tell a jam apart.
    bool jammed() const { return m_jammed; }

protected:
    bool m_jammed = false;
};

// The page source a library keeps between its calls, in a static of the library. That static is
// destroyed when the library is unloaded or after main has returned, and by then libsane may be
// ended: it is one per process, another user's sane_exit leaves this library's handle dangling, and
// at exit libsane's own backends may be gone before us. So its destruction never calls into the
// device: a source that still holds one is left as it is, for the process's end to take. The
// program lets go of the devices through the libraries' calls while it runs.
class KeptSource : public std::unique_ptr<PageSource> {
public:
    using std::unique_ptr<PageSource>::operator=;
    KeptSource() = default;
    KeptSource(const KeptSource&) = delete;
    KeptSource& operator=(const KeptSource&) = delete;
    ~KeptSource();
};

// The source syscfg.ini in folder names; null when the configuration names none we know.
std::unique_ptr<PageSource> makePageSource(const QString& folder);
// [section] Model of syscfg.ini in folder, or fallback.
int configuredModel(const QString& folder, const QString& section, int fallback);
// The common InitializeScanner of the stand-ins: makes and opens the page source of the library's
// folder (once), then answers the model code of [section], or -1 as an unconnected scanner does.
// Never throws.
int initializeScanner(std::unique_ptr<PageSource>& source, const void* anyAddressInLibrary, const QString& section,
                      int fallbackModel) noexcept;

// The page written as an 8-bit grey BMP to the GBK path of a parameter block. False when the path
// is empty or the file cannot be written.
bool writePage(const QImage& page, const char* gbkPath, size_t capacity);

}  // namespace standin
