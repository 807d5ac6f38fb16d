/*
 * TqBase: the document-camera SDK.
 *
 * One flat C interface. Every function returns a TqResult (see the table
 * below) unless its comment says otherwise, and checks its arguments in this
 * fixed order before doing any work:
 *   1. the SDK is initialised (else TQ_E_NOT_INITIALISED; TqInitSdk,
 *      TqDeinitSdk and TqGetSdkCfgInfo make no such test);
 *   2. a handle argument is not null (else TQ_E_NULL_HANDLE);
 *   3. output pointers are not null, required inputs are present, sizes,
 *      types and indices are in range (else TQ_E_BAD_ARGUMENT);
 *   4. objects that report events are used on the thread that created them
 *      (else TQ_E_WRONG_THREAD).
 * Outputs are written only on success. Objects are opaque handles created by
 * a TqCreate... function and freed by the matching TqDestroy...; the caller
 * owns a handle until it destroys it.
 *
 * Text: wide text is wchar_t (UTF-32 on Linux); 8-bit text is UTF-8. Counts
 * given in characters count wchar_t. Paths use '/'.
 *
 * Images are device-independent bitmaps stored bottom-up: the first row in
 * memory is the bottom row of the picture, and picture row y (from the top)
 * starts at bits + (height - 1 - y) * widthStep.
 */
#ifndef TQBASE_H
#define TQBASE_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TQAPI __attribute__((visibility("default")))

/* ------------------------------------------------------------------------ */
/* Result codes                                                              */
/* ------------------------------------------------------------------------ */

typedef int32_t TqResult;

enum {
  TQ_OK = 0,                  /* success */
  TQ_E_FAILED = 1,            /* operation failed, device absent or not answering */
  TQ_E_NOT_SUPPORTED = 2,     /* not supported by this back-end */
  TQ_E_BAD_ARGUMENT = 3,      /* bad argument or null output pointer */
  TQ_E_NULL_HANDLE = 4,       /* null handle */
  TQ_E_NOT_DECODABLE = 5,     /* image data not decodable */
  TQ_E_WRONG_THREAD = 6,      /* called on a thread other than the object's own */
  TQ_E_NO_MEMORY = 7,         /* memory, bitmap, stream or PDF context not created */
  TQ_E_NOT_OPEN = 9,          /* not open */
  TQ_E_CHILDREN_OPEN = 10,    /* child objects still open */
  TQ_E_NO_SUCH_ITEM = 11,     /* no such connection or watermark */
  TQ_E_FILE_NOT_FOUND = 12,   /* file not found */
  TQ_E_DEVICE = 13,           /* device or vendor call failed */
  TQ_E_BUSY = 14,             /* already open or running */
  TQ_E_IO = 15,               /* file, folder, resource, network or print failure */
  TQ_E_NOT_FOUND = 16,        /* nothing found */
  TQ_E_NOT_READY = 17,        /* nothing available yet */
  TQ_E_NO_LIBRARY = 18,       /* vendor library or entry point missing */
  TQ_E_NOT_INITIALISED = 19,  /* SDK not initialised */
  TQ_E_CANCELLED = 20         /* print dialog cancelled */
};

/* ------------------------------------------------------------------------ */
/* Shared types                                                              */
/* ------------------------------------------------------------------------ */

/* Image types. As a load argument, TQ_IMAGE_AUTO keeps the file's own. */
typedef int32_t TqImageType;
enum { TQ_IMAGE_AUTO = 0, TQ_IMAGE_COLOR = 1, TQ_IMAGE_GRAY = 2 };

/* Row order of caller pixel data. */
enum { TQ_ROWS_TOP_DOWN = 1, TQ_ROWS_BOTTOM_UP = 2 };

/* Region of interest: pixels from the top-left corner; right and bottom are
 * exclusive. Valid for an image when 0 <= left < right <= width and
 * 0 <= top < bottom <= height. */
typedef struct ImageROI {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} ImageROI;

/* SDK flags word: bit 0 set while the SDK is initialised. */
typedef uint32_t TqSdkCfgInfo;

typedef struct TqImageRec* TqImage;           /* 24-bit colour or 8-bit grey image */
typedef struct TqAlphaImageRec* TqAlphaImage; /* 32-bit B, G, R, A image */
typedef struct TqBitmapRec* TqBitmap;         /* a pixel section (the image's bitmap) */
typedef struct TqFontRec* TqFont;             /* a font description */

/* A font description (created with TqCreateFont). */
typedef struct TqFontInfo {
  int32_t height;       /* < 0: character height in pixels; > 0: cell height; 0: default */
  int32_t width;        /* average character width, 0 for the default */
  int32_t escapement;   /* angle of the text line, tenths of a degree counter-clockwise */
  int32_t orientation;  /* angle of each character, tenths of a degree */
  int32_t weight;       /* 0 default, 100 to 900 (400 normal, 700 bold) */
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  wchar_t faceName[32]; /* face name, terminated */
} TqFontInfo;

/* @@SECTION platform */

/* ------------------------------------------------------------------------ */
/* SDK life cycle, log and utilities                                         */
/* ------------------------------------------------------------------------ */

/* Starts the SDK. Counted: only the first call does the work. Always 0. */
TQAPI TqResult TqInitSdk(void);
/* Ends the SDK when the count of TqInitSdk calls returns to 0. Always 0. */
TQAPI TqResult TqDeinitSdk(void);
/* Copies the flags word (bit 0: initialised). Works before TqInitSdk.
 * 3: null pointer. */
TQAPI TqResult TqGetSdkCfgInfo(TqSdkCfgInfo* flags);

/* @@SECTION sdk */

/* ------------------------------------------------------------------------ */
/* Images                                                                    */
/* ------------------------------------------------------------------------ */
/* An image owns a pixel section (TqBitmap) unless it wraps caller memory.
 * Its pixel memory, size, stride and type never change; the resolution and
 * the ROI change only through their setters. Results beyond the common
 * checks: 3 for a size of 0 or less, a type other than 1 or 2, a stride
 * shorter than a row, a row order other than 1 or 2, or a null source of a
 * clone; 7 when pixel memory cannot be had. */

/* New zero-filled image, 96 x 96 DPI, ROI whole. The stride is the row's
 * bytes rounded up to a multiple of 4. */
TQAPI TqResult TqCreateImage(int32_t width, int32_t height, int32_t type, TqImage* image);
/* Wraps caller pixels without copying; rows in memory order (the first row
 * in memory is the bottom of the picture). The caller keeps the memory alive
 * and at least stride x height bytes long until the image is destroyed. */
TQAPI TqResult TqCreateImageWithRawData(void* bits, int32_t width, int32_t height, int32_t stride, int32_t type,
                                        TqImage* image);
/* New image with the caller's pixels copied. rowOrder TQ_ROWS_TOP_DOWN: the
 * first row of data is the top of the picture; TQ_ROWS_BOTTOM_UP: the bottom. */
TQAPI TqResult TqCreateImageFromRawData(const void* data, int32_t width, int32_t height, int32_t stride,
                                        int32_t type, int32_t rowOrder, TqImage* image);
/* Deep copy: size, type, resolution and ROI kept. */
TQAPI TqResult TqCloneImage(TqImage source, TqImage* image);
/* New image holding the source's ROI; its own ROI is whole. */
TQAPI TqResult TqCloneImageEx(TqImage source, TqImage* image);
TQAPI TqResult TqDestroyImage(TqImage image);
/* Hands the pixel section to the caller, who frees it with TqDeleteBitmap.
 * The image keeps pointing at the pixels (keep the section alive while the
 * image is used). A second call gives null. */
TQAPI TqResult TqDetachHBITMAPOfImage(TqImage image, TqBitmap* bitmap);
/* The pixel section; null for wrapped memory. The image keeps ownership. */
TQAPI TqResult TqGetHBITMAPOfImage(TqImage image, TqBitmap* bitmap);
TQAPI TqResult TqGetImageBits(TqImage image, unsigned char** bits);
TQAPI TqResult TqGetImageWidth(TqImage image, int32_t* width);
TQAPI TqResult TqGetImageHeight(TqImage image, int32_t* height);
TQAPI TqResult TqGetImageWidthStep(TqImage image, int32_t* widthStep);
TQAPI TqResult TqGetImageType(TqImage image, int32_t* type);
TQAPI TqResult TqGetImageXDPI(TqImage image, int32_t* dpi);
TQAPI TqResult TqGetImageYDPI(TqImage image, int32_t* dpi);
/* Any value is stored, 0 and negative ones included. */
TQAPI TqResult TqSetImageXDPI(TqImage image, int32_t dpi);
TQAPI TqResult TqSetImageYDPI(TqImage image, int32_t dpi);
/* 3: null or not valid for the image (the old ROI stays). */
TQAPI TqResult TqSetImageROI(TqImage image, const ImageROI* roi);
TQAPI TqResult TqResetImageROI(TqImage image);
TQAPI TqResult TqGetImageROI(TqImage image, ImageROI* roi);

/* A pixel section as the caller sees it. */
typedef struct TqBitmapInfo {
  int32_t width;
  int32_t height;
  int32_t bitCount;       /* 8, 24 or 32 */
  int32_t stride;         /* bytes per row */
  int32_t xPelsPerMeter;  /* resolution the section was created with */
  int32_t yPelsPerMeter;
  unsigned char* bits;    /* bottom row first */
} TqBitmapInfo;

TQAPI TqResult TqGetBitmapInfo(TqBitmap bitmap, TqBitmapInfo* info);
/* Frees a section handed over by a TqDetachHBITMAPOf... export. */
TQAPI TqResult TqDeleteBitmap(TqBitmap bitmap);

/* @@SECTION image */

/* ------------------------------------------------------------------------ */
/* Alpha images                                                              */
/* ------------------------------------------------------------------------ */
/* 32-bit images, 4 bytes per pixel in B, G, R, A order. Alpha is straight
 * (colour not multiplied by alpha) in storage; blending converts where it
 * needs premultiplied values. Same rules as images. */

/* New image, every byte 0 (alpha 0). */
TQAPI TqResult TqCreateAlphaImage(int32_t width, int32_t height, TqAlphaImage* image);
/* 3: null bits, size 0 or less, or stride < 4 x width. */
TQAPI TqResult TqCreateAlphaImageWithRawData(void* bits, int32_t width, int32_t height, int32_t stride,
                                             TqAlphaImage* image);
TQAPI TqResult TqCreateAlphaImageFromRawData(const void* data, int32_t width, int32_t height, int32_t stride,
                                             int32_t rowOrder, TqAlphaImage* image);
TQAPI TqResult TqCloneAlphaImage(TqAlphaImage source, TqAlphaImage* image);
TQAPI TqResult TqCloneAlphaImageEx(TqAlphaImage source, TqAlphaImage* image);
TQAPI TqResult TqDestroyAlphaImage(TqAlphaImage image);
TQAPI TqResult TqDetachHBITMAPOfAlphaImage(TqAlphaImage image, TqBitmap* bitmap);
TQAPI TqResult TqGetHBITMAPOfAlphaImage(TqAlphaImage image, TqBitmap* bitmap);
TQAPI TqResult TqGetAlphaImageBits(TqAlphaImage image, unsigned char** bits);
TQAPI TqResult TqGetAlphaImageWidth(TqAlphaImage image, int32_t* width);
TQAPI TqResult TqGetAlphaImageHeight(TqAlphaImage image, int32_t* height);
TQAPI TqResult TqGetAlphaImageWidthStep(TqAlphaImage image, int32_t* widthStep);
TQAPI TqResult TqGetAlphaImageXDPI(TqAlphaImage image, int32_t* dpi);
TQAPI TqResult TqGetAlphaImageYDPI(TqAlphaImage image, int32_t* dpi);
TQAPI TqResult TqSetAlphaImageXDPI(TqAlphaImage image, int32_t dpi);
TQAPI TqResult TqSetAlphaImageYDPI(TqAlphaImage image, int32_t dpi);
TQAPI TqResult TqSetAlphaImageROI(TqAlphaImage image, const ImageROI* roi);
TQAPI TqResult TqResetAlphaImageROI(TqAlphaImage image);
TQAPI TqResult TqGetAlphaImageROI(TqAlphaImage image, ImageROI* roi);

/* @@SECTION alphaimage */

/* @@SECTION imagefile */

/* @@SECTION imageops */

/* @@SECTION analysis */

/* @@SECTION document */

/* @@SECTION objects */

#ifdef __cplusplus
}
#endif

#endif /* TQBASE_H */
