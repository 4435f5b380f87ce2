#pragma once

// Call contracts of the Zuvudur library Qvscan and of ScanCtrl: entry points and the result codes
// the program reacts to. Texts are zero-terminated GBK paths; every result is a 32-bit integer.

#include <stdint.h>

#include "mscan.h"

#ifdef __cplusplus
extern "C" {
#endif

// Qvscan
typedef int32_t (*FzScannerInit_t)(ScanWindowHandle window, int32_t a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6,
                                   int32_t a7, int32_t a8, int32_t a9, int32_t a10, int32_t a11);
typedef int32_t (*FzScanAndRecog_t)(const char* tifPath, const char* textPath);
typedef int32_t (*FzTerminate_t)(void);
typedef int32_t (*FzSelectSource_t)(ScanWindowHandle window);
typedef int32_t (*FzPictureRecog_t)(const char* bmpPath, const char* tifPath, const char* textPath);

// ScanCtrl
typedef int32_t (*InitScanner_t)(void);
typedef int32_t (*ScanCtrlScan_t)(const char* bmpPath);
typedef int32_t (*ScanCtrlRec_t)(const char* bmpPath, const char* textPath);
typedef int32_t (*CheckPaper_t)(void);
// Only the stand-in has it: lets go of its SANE device.
typedef int32_t (*ReleaseScanner_t)(void);

#ifdef __cplusplus
}
#endif

// The FzScanAndRecog answers our stand-in gives (the reactions to all codes are the program's).
enum {
    FZ_OK = 0,
    FZ_UNREADABLE = -1,     // the sheet was scanned, its code could not be read
    FZ_SCAN_FAILED = -8,    // the device stopped (jam, cover open, I/O): no image
    FZ_NOT_CONNECTED = -9,  // no scanner: FzScannerInit
    FZ_NO_PAPER = -10,      // the feeder is empty: no image
};

enum {
    SCANCTRL_OK = 1,
    SCANCTRL_BUSY = 1175,  // the scanner asks to be called again
    SCANCTRL_FAILED = -1,
    SCANCTRL_NO_PAPER = 0,
};
