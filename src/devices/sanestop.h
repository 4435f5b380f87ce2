#pragma once

#include <sane/sane.h>

#include <chrono>
#include <functional>
#include <thread>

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

// Reads what is left of the page under way and drops it, so that the backend finishes the page
// by itself; between the reads, while the device still scans, whatever the caller serves. The
// status that ended it: SANE_STATUS_EOF when it was read to its end.
inline SANE_Status drainSanePage(SANE_Handle handle, const std::function<void()>& between = {}) {
    SANE_Byte buffer[64 * 1024];
    for (;;) {
        SANE_Int got = 0;
        const SANE_Status status = sane_read(handle, buffer, SANE_Int(sizeof buffer), &got);
        if (status != SANE_STATUS_GOOD) return status;
        if (between) between();
    }
}

}  // namespace devices
