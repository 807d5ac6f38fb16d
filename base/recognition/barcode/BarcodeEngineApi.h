#pragma once
// Entry points of the packed barcode engine, as the barcode manager calls
// them and as every engine library (the shipped one and the test fake)
// defines them.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Pixel format of DBR_DecodeBufferEx: 8-bit grey, rows top-down.
#define DBR_PIXEL_GREY_TOP_DOWN 2

// Format bits of a result.
enum {
  DBR_FORMAT_CODE39 = 0x1,
  DBR_FORMAT_CODE128 = 0x2,
  DBR_FORMAT_CODE93 = 0x4,
  DBR_FORMAT_CODABAR = 0x8,
  DBR_FORMAT_EAN13 = 0x20,
  DBR_FORMAT_EAN8 = 0x40,
  DBR_FORMAT_UPCA = 0x80,
  DBR_FORMAT_ITF = 0x200,
  DBR_FORMAT_PDF417 = 0x2000000,
  DBR_FORMAT_QRCODE = 0x4000000
};

// One barcode: its format bit, its NUL-terminated UTF-8 text and its
// bounding rectangle in pixels of the buffer that was decoded.
typedef struct BarcodeEngineResult {
  int32_t format;
  const char* text;
  int32_t reserved;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
} BarcodeEngineResult;

typedef struct BarcodeEngineResultList {
  int32_t count;
  BarcodeEngineResult** results;
} BarcodeEngineResultList;

// A new engine instance, null when the engine cannot start.
typedef void* (*DBR_CreateInstanceFn)(void);
typedef int32_t (*DBR_SetBarcodeFormatsFn)(void* instance, int32_t formats);  // 0: every format
typedef int32_t (*DBR_SetMaxBarcodesNumPerPageFn)(void* instance, int32_t maximum);
// What DBR_DecodeBufferEx returns when memory ran out while it decoded.
#define DBR_ERROR_NO_MEMORY (-7)

// Decodes `pixels`; *results is a new list when barcodes were found, else
// left null. DBR_ERROR_NO_MEMORY (and no list) when memory ran out on the
// way, which is no answer about the picture; any other value carries no
// meaning for the caller.
typedef int32_t (*DBR_DecodeBufferExFn)(void* instance, const unsigned char* pixels, int32_t width, int32_t height,
                                        int32_t stride, int32_t pixelFormat, BarcodeEngineResultList** results);
// Frees a list and sets *results to null.
typedef void (*DBR_FreeBarcodeResultsFn)(BarcodeEngineResultList** results);
typedef void (*DBR_DestroyInstanceFn)(void* instance);

#ifdef __cplusplus
}
#endif
