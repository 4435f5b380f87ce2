#pragma once

// The goods record both the AW500 and the Epson recognizers fill for a barcode invoice: the two
// names and up to eight goods lines. The names are UTF-16 (little-endian) arrays ending at their
// first zero character or their full width; the count and the quantities are GBK.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TFpGoodsLine {
    uint16_t name[128];
    uint16_t unit[32];
    char quantity[24];
} TFpGoodsLine;

#define FP_GOODS_LINES 8

typedef struct TFpTextRecord {
    uint16_t buyerName[128];
    uint16_t sellerName[128];
    char goodsCount[4];  // decimal digits
    TFpGoodsLine goods[FP_GOODS_LINES];
} TFpTextRecord;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(TFpGoodsLine) == 344);
static_assert(offsetof(TFpGoodsLine, unit) == 256);
static_assert(offsetof(TFpGoodsLine, quantity) == 320);
static_assert(sizeof(TFpTextRecord) == 3268);
static_assert(offsetof(TFpTextRecord, sellerName) == 256);
static_assert(offsetof(TFpTextRecord, goodsCount) == 512);
static_assert(offsetof(TFpTextRecord, goods) == 516);
#endif
