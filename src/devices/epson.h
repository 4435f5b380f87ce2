#pragma once

// Call contracts of the Epson scanner's two libraries in the program's folder Epson: EPTwain scans
// every sheet and calls the program back once per page with the page image's path; EPTax1
// recognizes one page image into a recognition record, the goods record and the barcode's cipher.
// Plain C layouts, little-endian.

#include <stddef.h>
#include <stdint.h>

#include "fptext.h"

#ifdef __cplusplus
extern "C" {
#endif

// Text fields are GBK, read up to their first zero byte or their full width. The program zeroes
// the fields it reads before the call.
typedef struct THZTaxRecoRecord {
    char cipher[112];  // the printed cipher
    char reserved1[8];
    char code[16];
    char number[16];
    char date[8];  // YYMMDD in the first six characters
    char buyerId[22];
    char sellerId[22];
    char amount[32];
    char reserved2[16];
    char tax[32];
    char reserved3[32];
    char imagePath[256];  // input: zero-terminated GBK
    char reserved4[256];  // not set by the program
    int32_t barcodeKind;  // 1 or 2: a barcode invoice
} THZTaxRecoRecord;

#define EPSON_CIPHER_BUFFER 781
#define EPSON_PATH_BUFFER 260

// The page callback: the zero-terminated (GBK) path of one page's image. A non-zero answer asks
// the library to stop feeding further sheets.
typedef int32_t (*EpsonPageCallback_t)(const char* imagePath);

typedef int32_t (*EpsonScan_t)(int32_t first, int32_t resolution, int32_t brightness, int32_t contrast,
                               int32_t reserved5, int32_t reserved6, int32_t areaWidth, int32_t areaHeight,
                               char* firstImagePath, int32_t rotation, int32_t reserved11, int32_t reserved12,
                               int32_t feeder, EpsonPageCallback_t callback);
typedef int32_t (*HZTaxReco_t)(THZTaxRecoRecord* record, TFpTextRecord* text, char* cipher);

// Results of EpsonScan.
enum {
    EPSON_SCAN_OK = 1,
    EPSON_SCAN_CANCELLED = -11,
    // Ours: no source of pages, and a feeder found empty.
    EPSON_SCAN_NO_SCANNER = -1,
    EPSON_SCAN_NO_PAPER = 2,
    EPSON_SCAN_FAILED = 3,
};

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(THZTaxRecoRecord) == 832);
static_assert(offsetof(THZTaxRecoRecord, code) == 120);
static_assert(offsetof(THZTaxRecoRecord, number) == 136);
static_assert(offsetof(THZTaxRecoRecord, date) == 152);
static_assert(offsetof(THZTaxRecoRecord, buyerId) == 160);
static_assert(offsetof(THZTaxRecoRecord, sellerId) == 182);
static_assert(offsetof(THZTaxRecoRecord, amount) == 204);
static_assert(offsetof(THZTaxRecoRecord, tax) == 252);
static_assert(offsetof(THZTaxRecoRecord, imagePath) == 316);
static_assert(offsetof(THZTaxRecoRecord, barcodeKind) == 828);
#endif
