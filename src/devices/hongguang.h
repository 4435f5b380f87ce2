#pragma once

// Call contract of the AW500 scanner's recognition library (scanreco in the program's folder
// HongGuang): one sheet per call, read into a head record and a goods record. Plain C layouts,
// little-endian, byte for byte as they cross the library boundary.

#include <stddef.h>
#include <stdint.h>

#include "fptext.h"

#ifdef __cplusplus
extern "C" {
#endif

// Text fields are GBK, read up to their first zero byte or their full width.
typedef struct TFpHeadRecord {
    char head[258];  // not read by the program
    char code[20];
    char number[20];
    char printCode[20];
    char printNumber[20];
    char reserved1[10];
    char date[20];  // YYMMDD in the first six characters
    char reserved2[10];
    char buyerId[30];
    char sellerId[30];
    char reserved3[40];
    char amount[40];
    char tax[40];
    char cipher[1024];  // the printed cipher, or the barcode's cipher for a barcode invoice
    char machineNo[17];
} TFpHeadRecord;

// The value the program hands FpGetVersion to be let in, and the version it works with.
#define FP_ACCESS_VALUE 0x48475357u
#define FP_VERSION_ARGUMENT 36
#define FP_LIBRARY_VERSION 710
// Ours: FpGetVersion's answer when the call itself failed (where the vendor's library raised an
// error), as opposed to a version the program does not work with.
#define FP_VERSION_CALL_FAILED (-1)

typedef int32_t (*FpGetVersion_t)(uint32_t access, int32_t what);
typedef int32_t (*HgScannerInitialize_t)(void);
typedef int32_t (*HgScanNewPage_t)(TFpHeadRecord* head, TFpTextRecord* text, int32_t* barcodeKind, int32_t reserved);
typedef int32_t (*FpScannerTerminate_t)(int32_t reserved);

// Results of FpScannerInitialize.
enum {
    HGINIT_READY = 0,
    HGINIT_NO_SCANNER = 1,
    HGINIT_PAPER_JAM = 4,
    HGINIT_NO_DRIVER = 10,
    HGINIT_OCR_FILES_MISSING = 20,
};

// Results of FpScanNewPage.
enum {
    HGSCAN_OK = 0,
    HGSCAN_NO_SCANNER = 1,
    HGSCAN_NO_NEW_INVOICE = 2,
    HGSCAN_PAPER_JAM = 4,
    HGSCAN_COPY = 5,
    HGSCAN_BLANK = 7,
    HGSCAN_UNREADABLE = 10,
    // Ours: the page could not be written or read at all.
    HGSCAN_FAILED = 3,
};

#ifdef __cplusplus
}  // extern "C"

// Where the library leaves the page image of its last sheet, below its own folder.
inline constexpr const char* hongGuangPageImage = "FpImage/temp1.tif";

static_assert(sizeof(TFpHeadRecord) == 1599);
static_assert(offsetof(TFpHeadRecord, code) == 258);
static_assert(offsetof(TFpHeadRecord, number) == 278);
static_assert(offsetof(TFpHeadRecord, printCode) == 298);
static_assert(offsetof(TFpHeadRecord, printNumber) == 318);
static_assert(offsetof(TFpHeadRecord, date) == 348);
static_assert(offsetof(TFpHeadRecord, buyerId) == 378);
static_assert(offsetof(TFpHeadRecord, sellerId) == 408);
static_assert(offsetof(TFpHeadRecord, amount) == 478);
static_assert(offsetof(TFpHeadRecord, tax) == 518);
static_assert(offsetof(TFpHeadRecord, cipher) == 558);
static_assert(offsetof(TFpHeadRecord, machineNo) == 1582);
#endif
