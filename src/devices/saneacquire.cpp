/*
 * Drives a SANE scanner for the program. The SANE session starts lazily on first use and belongs
 * to the thread that started it. Calls from any other thread are refused or ignored. sourceNames
 * builds two index-aligned lists, display names and device names, from syscfg.ini aliases and the
 * devices found; selection picks from them. acquire opens the selected device, applies m_settings,
 * then reads pages through SanePageReads into QImages for onPage. It stops when the feeder is
 * empty, on a refusal, a device error or a cancel, or after one page without a feeder. m_pageOpen
 * tracks a started but unfinished page, so a stop can tell the device.
 */
#include "saneacquire.h"

#include <sane/sane.h>

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "inifile.h"
#include "sanestop.h"

namespace devices {

namespace {

// Jams, an open cover and lack of memory get their own text. Any other status gets a generic text
// with SANE's own status string in parentheses.
QString statusText(SANE_Status status) {
    switch (status) {
        case SANE_STATUS_JAMMED:
            return QStringLiteral("扫描仪卡纸");
        case SANE_STATUS_COVER_OPEN:
            return QStringLiteral("扫描仪盖板未合上");
        case SANE_STATUS_NO_MEM:
            return QStringLiteral("扫描时内存不足");
        default:
            return QStringLiteral("扫描仪读写错误") + QStringLiteral(" (") +
                   QString::fromLocal8Bit(sane_strstatus(status)) + QLatin1Char(')');
    }
}

}  // namespace

// syscfg.ini is appended directly to m_appPath, so the path must end with a separator.
SaneAcquisition::SaneAcquisition(QString appPath) : m_appPath(std::move(appPath)) {}

SaneAcquisition::~SaneAcquisition() {
    close();
}

bool SaneAcquisition::onOwnThread() const {
    // Before any session exists every thread counts as the owner; afterwards only the thread that
    // ran sane_init does.
    return !m_initialised || m_thread == std::this_thread::get_id();
}

bool SaneAcquisition::ensureSession() {
    // A session started on another thread is reported as failure, not reused. sane_init runs at
    // most once per session, and the reported version is not checked.
    if (m_initialised) return onOwnThread();
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) return false;
    m_initialised = true;
    m_thread = std::this_thread::get_id();
    return true;
}

void SaneAcquisition::close() {
    // From a foreign thread nothing is released. An open device is stopped first, told whether a
    // page was mid-read, then closed before sane_exit. The source lists are dropped with the
    // session; m_selected is kept.
    if (!m_initialised || !onOwnThread()) return;
    if (m_handle) {
        stopSaneScan(static_cast<SANE_Handle>(m_handle), m_pageOpen ? SanePage::Unfinished : SanePage::None);
        sane_close(static_cast<SANE_Handle>(m_handle));
    }
    m_handle = nullptr;
    m_pageOpen = false;
    sane_exit();
    m_initialised = false;
    m_names.clear();
    m_devices.clear();
}

QStringList SaneAcquisition::sourceNames() {
    // Lists are rebuilt on every call, so earlier indexes for selectSource no longer hold once
    // this runs. SANE_FALSE asks for network devices too.
    m_names.clear();
    m_devices.clear();
    if (!ensureSession()) return {};
    const SANE_Device** list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return {};
    QStringList present;
    QStringList ownNames;
    for (const SANE_Device** d = list; *d; ++d) {
        present << QString::fromLocal8Bit((*d)->name);
        ownNames << (QString::fromLocal8Bit((*d)->vendor) + QLatin1Char(' ') + QString::fromLocal8Bit((*d)->model));
    }
    const IniFile ini(m_appPath + QStringLiteral("syscfg.ini"));
    const QString section = QStringLiteral("TwainSources");
    QSet<QString> aliased;
    // Aliases come first, in the ini key order, and only for devices present now. Two aliases of
    // one device both appear, and that device is then left out of the plain list below.
    for (const QString& product : ini.keys(section)) {
        const QString device = ini.readString(section, product).trimmed();
        if (!present.contains(device)) continue;
        m_names << product;
        m_devices << device;
        aliased.insert(device);
    }
    // ownNames and present were filled together, so index i names the same device in both.
    for (int i = 0; i < present.size(); ++i) {
        if (aliased.contains(present[i])) continue;
        m_names << ownNames[i];
        m_devices << present[i];
    }
    return m_names;
}

bool SaneAcquisition::selectSource(int index) {
    // The index refers to the last sourceNames list; an out-of-range index leaves the selection
    // unchanged.
    if (index < 0 || index >= m_devices.size()) return false;
    m_selected = m_devices[index];
    return true;
}

void SaneAcquisition::selectDefaultSource() {
    const QString configured = IniFile(m_appPath + QStringLiteral("syscfg.ini"))
                                   .readString(QStringLiteral("Twain"), QStringLiteral("Default"));
    // A configured device wins even if it is not present now; acquire then reports OpenFailed.
    if (!configured.trimmed().isEmpty()) {
        m_selected = configured.trimmed();
        return;
    }
    if (m_devices.isEmpty()) sourceNames();
    // With no devices found, value(0) gives an empty name, which acquire also reports as
    // OpenFailed.
    m_selected = m_devices.value(0);
}

namespace {

// The index of a settable, active option of that name, or -1: an option the device lacks (or
// does not offer in its present mode) is skipped.
int findOption(void* handle, const char* name, const SANE_Option_Descriptor** found) {
    // Option 0 of a SANE device is the option count, so names start at 1. The first option of the
    // name decides, and the walk ends at the first null descriptor.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (!d) return -1;
        if (d->name && std::strcmp(d->name, name) == 0) {
            if (!SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) return -1;
            *found = d;
            return i;
        }
    }
}

}  // namespace

void SaneAcquisition::record(int index) {
    // Reads back the value the device actually took, which may differ from the one asked after
    // rounding or snapping. It is stored as one "name=value" entry in m_applied.
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(static_cast<SANE_Handle>(m_handle), index);
    if (!d || !d->name) return;
    // At least one word plus a trailing zero, so the word copy below stays in bounds and a string
    // value is always terminated.
    std::vector<char> value(size_t(std::max<SANE_Int>(d->size, SANE_Int(sizeof(SANE_Word)))) + 1, '\0');
    if (sane_control_option(static_cast<SANE_Handle>(m_handle), index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return;
    QString text;
    SANE_Word word = 0;
    std::memcpy(&word, value.data(), sizeof word);
    // Integer and boolean options show as numbers; for an array option only its first word is
    // shown.
    switch (d->type) {
        case SANE_TYPE_STRING:
            text = QString::fromLocal8Bit(value.data());
            break;
        case SANE_TYPE_FIXED:
            text = QString::number(SANE_UNFIX(word), 'g', 6);
            break;
        default:
            text = QString::number(word);
            break;
    }
    const QString entry = QString::fromLatin1(d->name) + QLatin1Char('=');
    // An earlier entry for the same option is removed, so each option appears once, with its last
    // value.
    m_applied.erase(
        std::remove_if(m_applied.begin(), m_applied.end(), [&](const QString& s) { return s.startsWith(entry); }),
        m_applied.end());
    m_applied << entry + text;
}

bool SaneAcquisition::setStringFrom(const char* name, std::initializer_list<const char*> candidates) {
    const SANE_Option_Descriptor* d = nullptr;
    const int i = findOption(m_handle, name, &d);
    if (i < 0 || d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return false;
    // Candidates are a priority list: the first one the device lists, compared without case, is
    // set. A device that rejects it ends the search with false, without trying later candidates.
    for (const char* wanted : candidates) {
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
            if (strcasecmp(*s, wanted) != 0) continue;
            std::vector<char> value(size_t(d->size) + 1, '\0');
            // The value buffer is the option's declared size plus a zero, so a longer listed
            // string is cut to the size.
            std::strncpy(value.data(), *s, size_t(d->size));
            if (sane_control_option(static_cast<SANE_Handle>(m_handle), i, SANE_ACTION_SET_VALUE, value.data(),
                                    nullptr) != SANE_STATUS_GOOD)
                return false;
            record(i);
            return true;
        }
    }
    return false;
}

bool SaneAcquisition::setOption(const char* name, const char* value) {
    // Only usable while acquire has a device open, and only from the session's thread, for example
    // from within the page handler.
    if (!m_handle || !onOwnThread()) return false;
    return setStringFrom(name, {value});
}

void SaneAcquisition::setNumber(const char* name, double value, bool scaled, double from, double to) {
    const SANE_Option_Descriptor* d = nullptr;
    const int i = findOption(m_handle, name, &d);
    // Only single-word integer or fixed-point options are set; any other option is skipped without
    // notice.
    if (i < 0 || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)) return;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const auto toDouble = [&](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
    double wanted = value;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const double lo = toDouble(d->constraint.range->min);
        const double hi = toDouble(d->constraint.range->max);
        // A TWAIN value is moved onto the device's own scale; a plain value is only kept inside it.
        if (scaled && to > from) wanted = lo + (value - from) * (hi - lo) / (to - from);
        wanted = std::clamp(wanted, lo, hi);
        const double quant = toDouble(d->constraint.range->quant);
        // Snapping counts steps from lo, so it can pass hi. Range 0..255 with quant 10 and 255
        // asked gives round(25.5) * 10 = 260, which the second clamp brings back to 255.
        if (quant > 0) wanted = lo + std::round((wanted - lo) / quant) * quant;
        wanted = std::clamp(wanted, lo, hi);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // The nearest value the device offers.
        const SANE_Word* list = d->constraint.word_list;
        double best = wanted;
        double distance = -1;
        // list[0] holds the count. Ties keep the earlier entry because the test is strict, and an
        // empty list leaves the asked value.
        for (SANE_Word k = 1; k <= list[0]; ++k) {
            const double v = toDouble(list[k]);
            if (distance < 0 || std::abs(v - wanted) < distance) {
                distance = std::abs(v - wanted);
                best = v;
            }
        }
        wanted = best;
    } else if (scaled) {
        return;  // no scale to move a TWAIN value onto
    }
    // A failed set is silent and leaves no m_applied entry.
    SANE_Word word = fixed ? SANE_FIX(wanted) : SANE_Word(std::lround(wanted));
    if (sane_control_option(static_cast<SANE_Handle>(m_handle), i, SANE_ACTION_SET_VALUE, &word, nullptr) ==
        SANE_STATUS_GOOD)
        record(i);
}

void SaneAcquisition::applySettings() {
    // m_applied is cleared so that it lists only what this batch set.
    m_applied.clear();
    const AcquireSettings& s = m_settings;
    // The source first: it decides the geometry the device can do. A device without a feeder or
    // without the option scans what it has.
    if (s.feeder)
        setStringFrom("source", {"Automatic Document Feeder", "ADF", "ADF Front", "Feeder", "Document Feeder"});
    else
        setStringFrom("source", {"Flatbed", "FlatBed", "Normal"});
    if (s.pixelType == PixelType::BlackWhite) {
        // Without a line-art mode, grey at depth 1 is tried; a device that refuses depth 1 keeps
        // its grey depth.
        if (!setStringFrom("mode", {"Lineart", "Binary", "Black & White", "Halftone"})) {
            setStringFrom("mode", {"Gray", "Grey"});
            setNumber("depth", 1, false, 0, 0);
        }
    } else {
        setStringFrom("mode", {"Gray", "Grey"});
        setNumber("depth", 8, false, 0, 0);
    }
    setNumber("resolution", s.dpi, false, 0, 0);
    if (!s.frameInches.isEmpty()) {
        const QRectF& f = s.frameInches;
        // SANE geometry options are in millimetres, so inches are multiplied by 25.4; 8.5 in
        // becomes 215.9 mm.
        setNumber("tl-x", f.left() * 25.4, false, 0, 0);
        setNumber("tl-y", f.top() * 25.4, false, 0, 0);
        setNumber("br-x", f.right() * 25.4, false, 0, 0);
        setNumber("br-y", f.bottom() * 25.4, false, 0, 0);
    }
    // Brightness and contrast come on a -1000..1000 scale and threshold on 0..255, each moved onto
    // the device's own range. An unset value leaves the device's current one.
    if (s.brightness) setNumber("brightness", *s.brightness, true, -1000, 1000);
    if (s.contrast) setNumber("contrast", *s.contrast, true, -1000, 1000);
    if (s.threshold) setNumber("threshold", *s.threshold, true, 0, 255);
}

namespace {

// A page the program has no memory for is refused like one too large, before anything is written.
int outOfMemory(QString& refusal) {
    refusal = QStringLiteral("扫描时内存不足");
    return SANE_STATUS_NO_MEM;
}

}  // namespace

QString SaneAcquisition::sizeRefusal(int pixelsPerLine, int lines) const {
    // A length of -1, unknown in advance, passes here because it is below the limit; readPage then
    // bounds it by bytes.
    if (pixelsPerLine > m_maxPageSide || lines > m_maxPageSide)
        return QStringLiteral("扫描图像过大(%1 x %2)，无法处理").arg(pixelsPerLine).arg(lines);
    return {};
}

int SaneAcquisition::readPage(SanePageReads& reads, QImage& page, QString& refusal) {
    auto* handle = static_cast<SANE_Handle>(m_handle);
    // A page refused from here on is still read to its end: the device finishes it by itself.
    const auto refuse = [&](const QString& why, SANE_Status status) {
        // When the drain reaches the page's end the page is closed. Otherwise m_pageOpen stays
        // set, so the batch end cancels it as unfinished.
        refusal = why;
        if (reads.drain([this] { idle(); }) == SANE_STATUS_EOF) m_pageOpen = false;
        return int(status);
    };
    SANE_Parameters p{};
    SANE_Status status = sane_get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD) return status;
    // The reader is told the frame parameters before the first read.
    reads.expect(p);
    const bool grey = p.format == SANE_FRAME_GRAY;
    const bool rgb = p.format == SANE_FRAME_RGB;
    // Only grey at 1, 8 or 16 bits and RGB at 8 or 16 bits are taken. Any other frame, such as
    // separate colour planes, is refused.
    if (!(grey && (p.depth == 1 || p.depth == 8 || p.depth == 16)) && !(rgb && (p.depth == 8 || p.depth == 16)))
        return refuse(QStringLiteral("扫描仪送来的图像格式无法处理"), SANE_STATUS_UNSUPPORTED);
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return refuse(QStringLiteral("扫描仪送来的图像为空"), SANE_STATUS_INVAL);
    if (const QString tooLarge = sizeRefusal(p.pixels_per_line, p.lines); !tooLarge.isEmpty())
        return refuse(tooLarge, SANE_STATUS_INVAL);
    // A device that does not know the length a priori (lines -1) is read up to the largest page.
    const qsizetype limit = qsizetype(m_maxPageSide) * p.bytes_per_line;
    QByteArray data;
    if (p.lines > 0) data.reserve(qsizetype(p.lines) * p.bytes_per_line);
    std::vector<SANE_Byte> buffer(256 * 1024);
    for (;;) {
        SANE_Int got = 0;
        status = reads.read(buffer.data(), SANE_Int(buffer.size()), &got);
        if (status == SANE_STATUS_EOF) break;
        // Any other read status goes back as is with an empty refusal, which acquire reports as a
        // device error; the page stays open.
        if (status != SANE_STATUS_GOOD) return status;
        data.append(reinterpret_cast<const char*>(buffer.data()), got);
        idle();
        if (data.size() > limit) {
            data.clear();
            return refuse(QStringLiteral("扫描图像过大，无法处理"), SANE_STATUS_INVAL);
        }
    }
    // A page that ended before its first byte was broken off by the device, which may still be at
    // work on it; a page with its bytes is over.
    if (!data.isEmpty()) m_pageOpen = false;
    // A trailing partial line is dropped: 10 000 bytes at 2550 a line give 3 lines.
    const int lines = int(data.size() / p.bytes_per_line);
    if (lines <= 0) {
        refusal = QStringLiteral("扫描仪送来的图像为空");
        return SANE_STATUS_INVAL;
    }
    const int width = p.pixels_per_line;
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    if (rgb && p.depth == 8) {
        page = QImage(width, lines, QImage::Format_RGB888);
        if (page.isNull()) return outOfMemory(refusal);
        for (int y = 0; y < lines; ++y)
            std::memcpy(page.scanLine(y), bytes + qsizetype(y) * p.bytes_per_line, size_t(width) * 3);
        return SANE_STATUS_GOOD;
    }
    if (grey && p.depth == 8) {
        page = QImage(width, lines, QImage::Format_Grayscale8);
        if (page.isNull()) return outOfMemory(refusal);
        for (int y = 0; y < lines; ++y)
            std::memcpy(page.scanLine(y), bytes + qsizetype(y) * p.bytes_per_line, size_t(width));
        return SANE_STATUS_GOOD;
    }
    if (grey && p.depth == 1) {
        // Line art: a set bit is black.
        page = QImage(width, lines, QImage::Format_Mono);
        if (page.isNull()) return outOfMemory(refusal);
        // SANE line art sends the first pixel in the high bit and 1 for black. Format_Mono uses
        // the same bit order, so index 1 is black.
        page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const int rowBytes = (width + 7) / 8;
        for (int y = 0; y < lines; ++y)
            std::memcpy(page.scanLine(y), bytes + qsizetype(y) * p.bytes_per_line, size_t(rowBytes));
        return SANE_STATUS_GOOD;
    }
    // 16 bits a sample, in the host's byte order: the high byte is enough for a page of text.
    const int channels = rgb ? 3 : 1;
    page = QImage(width, lines, rgb ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    if (page.isNull()) return outOfMemory(refusal);
    for (int y = 0; y < lines; ++y) {
        const auto* src = reinterpret_cast<const quint16*>(bytes + qsizetype(y) * p.bytes_per_line);
        uchar* dst = page.scanLine(y);
        // Worked sample: 0xABCD becomes 0xAB. Each RGB pixel takes three samples, so x runs to
        // width * channels.
        for (int x = 0; x < width * channels; ++x) dst[x] = uchar(src[x] >> 8);
    }
    return SANE_STATUS_GOOD;
}

AcquireResult SaneAcquisition::acquire(const std::function<bool(const QImage& page)>& onPage) {
    AcquireResult result;
    // No session or no selected device ends before any device is opened.
    if (!ensureSession() || m_selected.isEmpty()) {
        result.end = AcquireResult::End::OpenFailed;
        return result;
    }
    SANE_Handle handle = nullptr;
    if (sane_open(m_selected.toLocal8Bit().constData(), &handle) != SANE_STATUS_GOOD || !handle) {
        result.end = AcquireResult::End::OpenFailed;
        return result;
    }
    // m_handle is set before the guard exists, so the guard always has this handle to stop and
    // close.
    m_handle = handle;
    // However the batch ends, also by an exception out of the page handler, the device is told it
    // is over and closed.
    struct EndOfBatch {
        SaneAcquisition& self;
        // The device is closed but the SANE session stays, so the next batch reuses it; a page
        // mid-read is reported as unfinished.
        ~EndOfBatch() {
            auto* h = static_cast<SANE_Handle>(self.m_handle);
            stopSaneScan(h, self.m_pageOpen ? SanePage::Unfinished : SanePage::None);
            sane_close(h);
            self.m_handle = nullptr;
            self.m_pageOpen = false;
        }
    } endOfBatch{*this};
    applySettings();
    for (;;) {
        // A page too large to take is refused from what the device expects of it, before it starts.
        SANE_Parameters expected{};
        // When the device cannot give parameters in advance, the check is skipped and readPage
        // applies it.
        if (sane_get_parameters(handle, &expected) == SANE_STATUS_GOOD) {
            if (const QString tooLarge = sizeRefusal(expected.pixels_per_line, expected.lines); !tooLarge.isEmpty()) {
                result.end = AcquireResult::End::Refused;
                result.errorText = tooLarge;
                break;
            }
        }
        SanePageReads reads;
        SANE_Status status = reads.start(handle);
        // An empty feeder ends the batch normally, leaving result.end as initialised.
        if (status == SANE_STATUS_NO_DOCS) break;  // the feeder is empty
        QImage page;
        QString refusal;
        if (status == SANE_STATUS_GOOD) {
            // Set before reading, so a throw or a break leaves the guard told that a page is in
            // progress.
            m_pageOpen = true;
            try {
                status = SANE_Status(readPage(reads, page, refusal));
            } catch (const std::bad_alloc&) {
                // Allocation failure while the page bytes grow becomes a refusal, not a device
                // error.
                status = SANE_Status(outOfMemory(refusal));
            }
        }
        // Some devices only find the feeder empty when the first bytes are asked for.
        if (status == SANE_STATUS_NO_DOCS) break;
        if (status != SANE_STATUS_GOOD) {
            // A refusal text means the program declined the page; no text means SANE reported the
            // failure, described by statusText.
            result.end = refusal.isEmpty() ? AcquireResult::End::DeviceError : AcquireResult::End::Refused;
            result.errorText = refusal.isEmpty() ? statusText(status) : refusal;
            break;
        }
        // Counted before the handler runs, so a page the handler cancels still counts.
        ++result.pages;
        if (!onPage(page)) {
            result.end = AcquireResult::End::Cancelled;
            break;
        }
        // Without a feeder exactly one page is taken; with one, the loop asks for the next until
        // the feeder is empty.
        if (!m_settings.feeder) break;
        idle();
    }
    return result;
}

}  // namespace devices
