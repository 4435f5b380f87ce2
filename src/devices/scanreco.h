#pragma once

// Call contract of the recognition library scanreco (variants ZJMain, other and dll1, each in its
// own folder of the program): the page record and its two entry points.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The program writes only imagePath; the library fills the rest. Text fields are single-byte
// (GBK) arrays, read up to the first zero byte or their full width.
typedef struct TFpPageRecord {
    char head[32];  // not read by the program; our libraries put their variant name here
    char reserved1[8];
    char code[16];
    char number[16];
    char date[8];  // YYMMDD in the first six characters
    char reserved2[16];
    char buyerId[22];
    char sellerId[22];
    char reserved3[32];
    char amount[32];
    char tax[32];
    char cipher[112];
    char imagePath[273];  // zero-terminated, at most 272 characters
} TFpPageRecord;

typedef int32_t (*FpScannerInitialize_t)(void);
typedef int32_t (*FpScanNewPage_t)(TFpPageRecord* record);

// Results of FpScanNewPage.
enum {
    FPRECO_OK = 0,
    FPRECO_NO_SCANNER = 1,
    FPRECO_NO_NEW_INVOICE = 2,
    FPRECO_PAPER_JAM = 4,
    FPRECO_UNREADABLE = 16,
    FPRECO_OK_17 = 17,
    FPRECO_OK_18 = 18,
    FPRECO_OK_1000 = 1000,
    // Ours: any other value counts as a failed recognition.
    FPRECO_FAILED = 3,
    // Ours: the call itself failed (where the vendor's library raised an error).
    FPRECO_CALL_FAILED = -1,
};

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(TFpPageRecord) == 621);
static_assert(offsetof(TFpPageRecord, code) == 40);
static_assert(offsetof(TFpPageRecord, number) == 56);
static_assert(offsetof(TFpPageRecord, date) == 72);
static_assert(offsetof(TFpPageRecord, buyerId) == 96);
static_assert(offsetof(TFpPageRecord, sellerId) == 118);
static_assert(offsetof(TFpPageRecord, amount) == 172);
static_assert(offsetof(TFpPageRecord, tax) == 204);
static_assert(offsetof(TFpPageRecord, cipher) == 236);
static_assert(offsetof(TFpPageRecord, imagePath) == 348);
#endif
