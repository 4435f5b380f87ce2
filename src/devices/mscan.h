#pragma once

// Call contracts of the two scanner libraries MScan and MScanV3: their parameter blocks, entry
// points and result codes. Both libraries export the same entry names, so the program binds each
// by its own handle (scannerlibrary.h) rather than through the link, where one library's
// InitializeScanner would hide the other's. Plain C layouts: the blocks cross the library boundary
// byte for byte, little-endian.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Parameter block of MScan, handed over by value (73 consecutive 32-bit words).
typedef struct TMScanParams {
    int32_t first;       // 2
    int32_t resolution;  // dots per inch
    int32_t brightness;
    int32_t contrast;
    int32_t threshold;
    int16_t areaLeft;
    int16_t areaTop;
    int16_t areaRight;
    int16_t areaBottom;
    char imagePath[260];  // zero-terminated GBK
    int32_t last;         // 0
} TMScanParams;

// Parameter block of MScanV3, handed over by address.
typedef struct TMScanV3Params {
    int32_t size;  // 292
    int32_t reserved1;
    int32_t second;  // 2
    int32_t resolution;
    int32_t brightness;  // signed
    int32_t contrast;
    int32_t threshold;
    int16_t areaLeft;
    int16_t areaTop;
    int16_t areaRight;
    int16_t areaBottom;
    int32_t reserved2;
    int32_t feeder;       // 1: scan through the document feeder
    char statusText[80];  // zero-terminated GBK
    char imagePath[264];  // zero-terminated GBK
} TMScanV3Params;

// The window handle the calls take; the libraries only use it to own their own dialogs.
typedef uintptr_t ScanWindowHandle;

// MScan
typedef int32_t (*MScan_InitializeScanner_t)(void);
typedef int32_t (*MScan_MScan_t)(TMScanParams params);
typedef int32_t (*MScan_EndScan_t)(void);

// MScanV3
typedef int32_t (*MScanV3_InitializeScanner_t)(void);
typedef int32_t (*MScanV3_MScan_t)(ScanWindowHandle window, TMScanV3Params* params);
typedef int32_t (*MScanV3_ADFScan_t)(ScanWindowHandle window, TMScanV3Params* params, int32_t mode);
typedef int32_t (*MScanV3_EndScan_t)(void);

// Result codes of MScan and ADFScan.
enum {
    MSCAN_OK = 1,
    MSCAN_CONNECT_FAILED = -61,
    MSCAN_INFO_FAILED = -62,
    MSCAN_INIT_FAILED = -63,
    MSCAN_CAPABILITY_FAILED = -64,
    MSCAN_ATTRIBUTE_FAILED = -66,
    MSCAN_AREA_TOO_LARGE = -67,
    MSCAN_SCAN_FAILED = -68,
    MSCAN_IMAGE_DATA_FAILED = -69,
    MSCAN_SAVE_FAILED = -71,
    MSCAN_UNSUPPORTED_FORMAT = -72,
    MSCAN_END_OF_PAPER = -80,
};

// The mode argument of ADFScan.
enum { MSCANV3_ADF_MODE = 2 };

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(TMScanParams) == 292);
static_assert(offsetof(TMScanParams, resolution) == 4);
static_assert(offsetof(TMScanParams, threshold) == 16);
static_assert(offsetof(TMScanParams, areaLeft) == 20);
static_assert(offsetof(TMScanParams, areaBottom) == 26);
static_assert(offsetof(TMScanParams, imagePath) == 28);
static_assert(offsetof(TMScanParams, last) == 288);

static_assert(sizeof(TMScanV3Params) == 388);
static_assert(offsetof(TMScanV3Params, second) == 8);
static_assert(offsetof(TMScanV3Params, brightness) == 16);
static_assert(offsetof(TMScanV3Params, threshold) == 24);
static_assert(offsetof(TMScanV3Params, areaLeft) == 28);
static_assert(offsetof(TMScanV3Params, areaBottom) == 34);
static_assert(offsetof(TMScanV3Params, feeder) == 40);
static_assert(offsetof(TMScanV3Params, statusText) == 44);
static_assert(offsetof(TMScanV3Params, imagePath) == 124);
#endif
