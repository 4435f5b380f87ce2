#pragma once

#include <dirent.h>
#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

// How a SANE scan is ended, shared by the program's acquisition and the scanner stand-ins.
//
// Some backends (SANE's test backend among them) produce a page in a reader thread of their own
// and stop it with an asynchronous thread cancel. A reader caught while it allocates (as its page
// starts, or as it ends and frees its buffers) dies holding the allocator's lock, and sane_cancel
// then waits for it for ever. So the program never stops a page it can still finish: it refuses a
// page from its parameters before sane_start, and reads a page it refuses to its end. Only where
// the device itself broke the page off (a jam, an I/O error, a page that ended before its first
// byte) is the reader stopped; it is first given a moment to finish what it can on its own. A
// reader still waiting to hand over a large page is stopped all the same: that race is the
// backend's.
namespace devices {

// How far the page under way has come when the scan ends.
enum class SanePage {
    None,       // no page started, or the last one was read to its end
    Unfinished  // started and not read to its end: the backend may still be producing it
};

inline void stopSaneScan(SANE_Handle handle, SanePage page) {
    if (!handle) return;
    if (page == SanePage::Unfinished) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sane_cancel(handle);
}

// The threads of this process, as the kernel lists them; empty where that cannot be read.
inline std::vector<long> processThreadIds() {
    std::vector<long> ids;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return ids;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0') ids.push_back(id);
    }
    closedir(tasks);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The reads of one page. The same backends also end a page's reader thread, with the same
// asynchronous cancel, inside the very read that hands over the page's last bytes, while that
// thread may still be freeing its buffers on its way out. So where the page's length is known, its
// last byte is asked for alone, and only once the threads the device started for the page have
// ended (half a second at most: a device's thread that outlives its page is no reader).
class SanePageReads {
public:
    SANE_Status start(SANE_Handle handle) {
        m_handle = handle;
        m_left = -1;
        const std::vector<long> before = processThreadIds();
        const SANE_Status status = sane_start(handle);
        const std::vector<long> after = processThreadIds();
        m_readers.clear();
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(m_readers));
        return status;
    }

    // After the start: the page's length, where the device knows it (lines > 0).
    void expect(const SANE_Parameters& params) {
        m_left = params.lines > 0 && params.bytes_per_line > 0
                     ? static_cast<long long>(params.lines) * params.bytes_per_line
                     : -1;
    }

    SANE_Status read(SANE_Byte* data, SANE_Int maxLength, SANE_Int* length) {
        SANE_Int ask = maxLength;
        if (m_left > 1) {
            ask = static_cast<SANE_Int>(std::min<long long>(maxLength, m_left - 1));
        } else if (m_left == 1) {
            awaitReaders();
            ask = 1;
        }
        const SANE_Status status = sane_read(m_handle, data, ask, length);
        if (status == SANE_STATUS_GOOD && m_left > 0) m_left -= *length;
        return status;
    }

    // Reads what is left of the page and drops it, so that the backend finishes the page by
    // itself; between the reads, while the device still scans, whatever the caller serves. The
    // status that ended it: SANE_STATUS_EOF when it was read to its end.
    SANE_Status drain(const std::function<void()>& between = {}) {
        std::vector<SANE_Byte> buffer(64 * 1024);
        for (;;) {
            SANE_Int got = 0;
            const SANE_Status status = read(buffer.data(), SANE_Int(buffer.size()), &got);
            if (status != SANE_STATUS_GOOD) return status;
            if (between) between();
        }
    }

private:
    void awaitReaders() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<long> now = processThreadIds();
            const bool running = std::any_of(m_readers.begin(), m_readers.end(),
                                             [&](long id) { return std::binary_search(now.begin(), now.end(), id); });
            if (!running) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    SANE_Handle m_handle = nullptr;
    long long m_left = -1;  // bytes of the page not yet read; -1 unknown
    std::vector<long> m_readers;
};

}  // namespace devices
