/*
 * Builds and runs the page sources the scanner libraries take pages from. makePageSource reads
 * [Source] of syscfg.ini in a folder and gives either a folder of image files or a SANE device,
 * and initializeScanner wraps that with open and the Model lookup. A library keeps the source in a
 * KeptSource and calls open, then scan once per page, then close; writePage stores a scanned page
 * as a grey 300 dpi BMP. On destruction, KeptSource deletes a source unless it still holds a SANE
 * device; such a source is parked in abandonedSource without being closed.
 */
#include "pagesource.h"

#include <dlfcn.h>
#include <sane/sane.h>

#include <QDir>
#include <QFileInfo>
#include <cstring>
#include <vector>

#include "gbk.h"
#include "inifile.h"
#include "mscan.h"
#include "pathutil.h"
#include "recordfields.h"
#include "sanestop.h"

namespace standin {

// dladdr names the shared object that contains the address, so a library that passes one of its
// own functions gets its own folder; an address it cannot place gives an empty result.
QString libraryFolder(const void* anyAddressInLibrary) {
    Dl_info info{};
    if (dladdr(anyAddressInLibrary, &info) == 0 || info.dli_fname == nullptr) return {};
    return pathutil::withSlash(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
}

QString programFolderOf(const QString& libraryFolder) {
    QDir folder(libraryFolder);
    // The parent of the library folder: …/prog/lib/ gives …/prog/. At the filesystem root cdUp
    // fails and the folder is left as it was.
    folder.cdUp();
    return pathutil::withSlash(folder.absolutePath());
}

namespace {

// --- a folder of prepared sheets ------------------------------------------------------------------

class SheetStack : public PageSource {
public:
    explicit SheetStack(QString folder) : m_folder(std::move(folder)) {}

    int open() override {
        if (m_folder.isEmpty() || !QDir(m_folder).exists()) return -1;
        // The stack is put back once the feeder has run empty, as an operator refills it.
        if (m_next >= m_files.size()) {
            // Files are matched by extension only and sorted by name, ignoring case. A reopen
            // while files remain keeps the list and the position.
            m_files = QDir(m_folder).entryList(
                {QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.tif"), QStringLiteral("*.tiff")},
                QDir::Files, QDir::Name | QDir::IgnoreCase);
            m_next = 0;
        }
        return 0;
    }

    // The request is ignored: each sheet comes back as stored, whatever dpi, area or feeder is
    // asked for.
    int scan(const PageRequest&, QImage& page) override {
        if (m_next >= m_files.size()) return MSCAN_END_OF_PAPER;
        // The index advances even when loading fails, so an unreadable file costs one
        // MSCAN_IMAGE_DATA_FAILED and the next call takes the next file.
        page = QImage(QDir(m_folder).filePath(m_files[m_next++]));
        return page.isNull() ? MSCAN_IMAGE_DATA_FAILED : MSCAN_OK;
    }

    void close() override {}

private:
    QString m_folder;
    QStringList m_files;
    qsizetype m_next = 0;
};

// --- a SANE device ---------------------------------------------------------------------------------

class SaneScanner : public PageSource {
public:
    explicit SaneScanner(QByteArray device) : m_device(std::move(device)) {}
    ~SaneScanner() override { close(); }

    int open() override {
        if (m_handle) return 0;
        SANE_Int version = 0;
        if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return -1;
        // Set before sane_open, so that close still calls sane_exit to undo this sane_init when
        // sane_open fails.
        m_initialized = true;
        if (sane_open(m_device.constData(), &m_handle) != SANE_STATUS_GOOD) {
            m_handle = nullptr;
            close();
            return -1;
        }
        return 0;
    }

    int scan(const PageRequest& request, QImage& page) override {
        // Cleared on each call, so jammed() describes only this scan.
        m_jammed = false;
        if (!m_handle) return MSCAN_CONNECT_FAILED;
        // Options are set on every scan because each request may differ; an option that is
        // missing, inactive or read-only is skipped.
        setWord("resolution", request.dpi);
        setString("mode", {"Gray"});
        setString("source", request.feeder ? std::vector<const char*>{"Automatic Document Feeder", "ADF", "Feeder"}
                                           : std::vector<const char*>{"Flatbed"});
        if (!request.area.isEmpty()) {
            // Pixels at the request's dpi, converted to millimetres: 300 pixels at 300 dpi are
            // 25.4 mm.
            const auto mm = [&](int pixels) { return pixels * 25.4 / request.dpi; };
            setMillimetres("tl-x", mm(request.area.left()));
            setMillimetres("tl-y", mm(request.area.top()));
            setMillimetres("br-x", mm(request.area.left() + request.area.width()));
            setMillimetres("br-y", mm(request.area.top() + request.area.height()));
        }
        // A page this source cannot take is refused before it starts, so no page is ever left
        // half read.
        SANE_Parameters expected{};
        // If the parameters cannot be read here, the scan goes ahead and readFrame checks them
        // again after the start.
        if (sane_get_parameters(m_handle, &expected) == SANE_STATUS_GOOD && !takes(expected))
            return MSCAN_UNSUPPORTED_FORMAT;
        devices::SanePageReads reads;
        const SANE_Status started = reads.start(m_handle);
        // An empty feeder counts as end of paper, not as an error.
        if (started == SANE_STATUS_NO_DOCS) return MSCAN_END_OF_PAPER;
        if (started != SANE_STATUS_GOOD) {
            devices::stopSaneScan(m_handle, devices::SanePage::None);
            m_jammed = started == SANE_STATUS_JAMMED;
            return MSCAN_SCAN_FAILED;
        }
        bool ended = false;
        const int result = readFrame(reads, page, ended);
        // Every jam or error return from readFrame leaves ended false, so those pages are stopped
        // as unfinished.
        devices::stopSaneScan(m_handle, ended ? devices::SanePage::None : devices::SanePage::Unfinished);
        return result;
    }

    void close() override {
        if (m_handle) sane_close(m_handle);
        m_handle = nullptr;
        if (m_initialized) sane_exit();
        m_initialized = false;
    }

    // True from a successful sane_init until close; KeptSource's destructor tests this before it
    // deletes a source.
    bool holdsDevice() const override { return m_initialized; }

private:
    static bool takes(const SANE_Parameters& params) {
        const bool grey = params.format == SANE_FRAME_GRAY;
        const bool rgb = params.format == SANE_FRAME_RGB;
        // Accepted frames are 8-bit grey, 1-bit line art and 8-bit RGB in a single frame; other
        // depths and formats are refused.
        return (grey && (params.depth == 8 || params.depth == 1)) || (rgb && params.depth == 8);
    }

    // ended: the page was read to its end.
    int readFrame(devices::SanePageReads& reads, QImage& page, bool& ended) {
        SANE_Parameters params{};
        if (sane_get_parameters(m_handle, &params) != SANE_STATUS_GOOD) return MSCAN_INFO_FAILED;
        reads.expect(params);
        if (!takes(params)) {
            // The refused page is still read through, and it counts as ended only if that read
            // reaches EOF.
            ended = reads.drain() == SANE_STATUS_EOF;
            return MSCAN_UNSUPPORTED_FORMAT;
        }
        const bool rgb = params.format == SANE_FRAME_RGB;
        QByteArray data;
        std::vector<SANE_Byte> buffer(64 * 1024);
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status status = reads.read(buffer.data(), SANE_Int(buffer.size()), &got);
            if (status == SANE_STATUS_EOF) break;
            if (status == SANE_STATUS_JAMMED) {
                m_jammed = true;
                return MSCAN_SCAN_FAILED;
            }
            if (status != SANE_STATUS_GOOD) return MSCAN_IMAGE_DATA_FAILED;
            data.append(reinterpret_cast<const char*>(buffer.data()), got);
        }
        // A page that ended before its first byte was broken off by the device.
        ended = !data.isEmpty();
        const int bytesPerLine = params.bytes_per_line;
        if (bytesPerLine <= 0) return MSCAN_IMAGE_DATA_FAILED;
        // Only whole lines are kept: 10000 bytes at 2480 bytes per line make 4 lines, and the last
        // 80 bytes are dropped.
        const int lines = int(data.size() / bytesPerLine);
        if (lines <= 0) return MSCAN_IMAGE_DATA_FAILED;
        const int width = params.pixels_per_line;
        page = QImage(width, lines, QImage::Format_Grayscale8);
        for (int y = 0; y < lines; ++y) {
            const auto* src = reinterpret_cast<const uchar*>(data.constData()) + qsizetype(y) * bytesPerLine;
            uchar* dst = page.scanLine(y);
            for (int x = 0; x < width; ++x) {
                if (rgb) {
                    // Integer weights of 11, 16 and 5 out of 32. They sum to 32, so white
                    // 255,255,255 stays 255.
                    dst[x] = uchar((src[3 * x] * 11 + src[3 * x + 1] * 16 + src[3 * x + 2] * 5) / 32);
                } else if (params.depth == 8) {
                    dst[x] = src[x];
                } else {
                    // Line art: a set bit is black.
                    dst[x] = (src[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
                }
            }
        }
        return MSCAN_OK;
    }

    // Index and descriptor of a named option, or -1.
    int option(const char* name, const SANE_Option_Descriptor** found) {
        // In SANE, option 0 holds the option count, so the search starts at 1 and ends at the
        // first index that has no descriptor.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(m_handle, i);
            if (!d) return -1;
            if (d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_SETTABLE(d->cap) &&
                SANE_OPTION_IS_ACTIVE(d->cap)) {
                *found = d;
                return i;
            }
        }
    }

    void setWord(const char* name, int value) {
        const SANE_Option_Descriptor* d = nullptr;
        const int i = option(name, &d);
        if (i < 0) return;
        // A fixed-point option gets its value through SANE_FIX. Options of any type other than
        // fixed or int are left untouched.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value;
        if (d->type == SANE_TYPE_FIXED || d->type == SANE_TYPE_INT)
            sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
    }

    void setMillimetres(const char* name, double value) {
        const SANE_Option_Descriptor* d = nullptr;
        const int i = option(name, &d);
        if (i < 0) return;
        // An integer option receives the millimetres truncated, so 25.9 becomes 25.
        SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(value);
        // Out-of-range values are clamped by the backend to what the device can do.
        sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
    }

    // Sets the first of candidates that the option's list offers.
    void setString(const char* name, const std::vector<const char*>& candidates) {
        const SANE_Option_Descriptor* d = nullptr;
        const int i = option(name, &d);
        if (i < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return;
        // Candidates are tried in their own order: if a device offers both ADF and Feeder, ADF is
        // taken, whatever order the device lists them in.
        for (const char* wanted : candidates) {
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
                if (std::strcmp(*s, wanted) != 0) continue;
                // The buffer is zero-filled and one byte longer than the option's size, so the
                // copy stays terminated even when the string fills that size.
                std::vector<char> value(size_t(d->size) + 1, '\0');
                std::strncpy(value.data(), *s, size_t(d->size));
                sane_control_option(m_handle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                return;
            }
        }
    }

    QByteArray m_device;
    SANE_Handle m_handle = nullptr;
    bool m_initialized = false;
};

// A source still holding its device when its library's statics went: deliberately never closed nor
// freed, and kept here, where a leak checker finds it still referenced.
PageSource* abandonedSource = nullptr;

}  // namespace

KeptSource::~KeptSource() {
    // release empties the base pointer first, so the unique_ptr destructor that runs after this
    // body has nothing left to delete.
    PageSource* source = release();
    // A closed SANE scanner and a folder of sheets hold no device and are deleted normally.
    if (source && source->holdsDevice()) {
        abandonedSource = source;
        return;
    }
    delete source;
}

std::unique_ptr<PageSource> makePageSource(const QString& folder) {
    const IniFile ini(folder + QStringLiteral("syscfg.ini"));
    // Kind is matched ignoring case; a missing Kind, or any value other than sheets or sane, gives
    // null.
    const QString kind = ini.readString(QStringLiteral("Source"), QStringLiteral("Kind")).toLower();
    if (kind == QLatin1String("sheets")) {
        const QString sub =
            ini.readString(QStringLiteral("Source"), QStringLiteral("Folder"), QStringLiteral("sheets"));
        // The sheets stay inside the program folder, whatever the file says.
        return std::make_unique<SheetStack>(pathutil::childPath(folder, sub));
    }
    if (kind == QLatin1String("sane")) {
        return std::make_unique<SaneScanner>(
            ini.readString(QStringLiteral("Source"), QStringLiteral("Device")).toLocal8Bit());
    }
    return nullptr;
}

int configuredModel(const QString& folder, const QString& section, int fallback) {
    return IniFile(folder + QStringLiteral("syscfg.ini")).readInteger(section, QStringLiteral("Model"), fallback);
}

int initializeScanner(std::unique_ptr<PageSource>& source, const void* anyAddressInLibrary, const QString& section,
                      int fallbackModel) noexcept {
    try {
        const QString folder = libraryFolder(anyAddressInLibrary);
        // The source is built once but opened on each call. A failed open drops it, so the next
        // call rereads syscfg.ini and builds it again.
        if (!source) source = makePageSource(folder);
        if (source && source->open() != 0) source.reset();
        // Without a source scan calls answer as an unconnected scanner does.
        if (!source) return -1;
        // The Model is read only after a source has opened, so a configured model never hides a
        // missing scanner.
        return configuredModel(folder, section, fallbackModel);
    } catch (...) {
        return -1;
    }
}

bool writePage(const QImage& page, const char* gbkPath, size_t capacity) {
    const size_t length = strnlen(gbkPath, capacity);
    // A length equal to capacity means the block holds no terminator, so the path is refused
    // instead of being read past its end.
    if (length == 0 || length == capacity) return false;
    const QString path = gbk::decode(QByteArray(gbkPath, qsizetype(length)));
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    // 300 dpi rounds to 11811 dots per metre; the file is tagged 300 dpi whatever dpi the page was
    // scanned at.
    const int dotsPerMeter = qRound(300 / 0.0254);
    grey.setDotsPerMeterX(dotsPerMeter);
    grey.setDotsPerMeterY(dotsPerMeter);
    return grey.save(path, "BMP");
}

}  // namespace standin
