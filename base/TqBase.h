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
#include <stdio.h>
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
typedef struct TqStreamRec* TqStream;         /* an in-memory byte stream (see Buffers, streams and voices) */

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

/* ------------------------------------------------------------------------ */
/* Application object and fonts                                              */
/* ------------------------------------------------------------------------ */
/* For callers with no Qt of their own: objects that report events need an
 * event loop on the thread that creates them. Results beyond the common
 * checks: 1 when there is no application object, 6 when the call belongs on
 * the application's thread. */

/* Creates the application object on the calling thread unless the process
 * has one (with the offscreen platform when there is no display). Counted:
 * the matching TqDestroyApplication calls release it. */
TQAPI TqResult TqCreateApplication(void);
/* Destroys the application object made by TqCreateApplication once every
 * create is matched; one the program made itself is left alone. 6: not the
 * application's thread. */
TQAPI TqResult TqDestroyApplication(void);
/* Runs the event loop until TqQuitEventLoop; exitCode (optional) receives
 * the code given there. 6: not the application's thread. */
TQAPI TqResult TqRunEventLoop(int32_t* exitCode);
/* Ends TqRunEventLoop with exitCode. Any thread. */
TQAPI TqResult TqQuitEventLoop(int32_t exitCode);
/* Handles the calling thread's events for timeoutMs milliseconds (0: only
 * those already waiting). 3: negative time. */
TQAPI TqResult TqProcessEvents(int32_t timeoutMs);

/* New font description, a copy of info (the face name is cut to 31
 * characters). Faces that are not installed are substituted when the font is
 * used. 3: null info or font. */
TQAPI TqResult TqCreateFont(const TqFontInfo* info, TqFont* font);
TQAPI TqResult TqDestroyFont(TqFont font);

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

/* Writes one log line "[0x<pid>] [yyyy-mm-dd hh:mm:ss.mmm] [<channel>]
 * <text>\r\n" (UTF-8; channel right-aligned in 11 characters) to standard
 * output when the channel is listed in key ConsoleName of section Sdk of
 * TqBase.ini, and appends it to the file named by LogPathName when listed in
 * LogName (lists separated by ',', compared exactly, case included). format
 * follows the C library's wide printf (%ls for a wide string). Lines of all
 * processes are written one at a time. 3: null channel or format; 0 also
 * when no channel matches. */
TQAPI TqResult TqWriteSdkMsg(const wchar_t* channel, const wchar_t* format, ...);
/* Writes a new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38
 * characters, upper case, terminated; the buffer holds at least 39) and,
 * when length is not null, 39. 3: null buffer. */
TQAPI TqResult TqGetGuidStr(wchar_t* buffer, int32_t* length);
/* Writes the temporary folder (ending with '/') followed by a new GUID text
 * as TqGetGuidStr makes it, and when length is not null the characters
 * written with the terminator. The buffer holds at least 512 characters.
 * 3: null buffer; 15: the name would not fit in 512 characters. */
TQAPI TqResult TqGetTempName(wchar_t* buffer, int32_t* length);
/* Creates the folder and every missing parent. 0 also when it exists;
 * 3: null, empty, relative or unusable path name; 15: any other failure
 * (a file in the way, no permission). */
TQAPI TqResult TqCreateDir(const wchar_t* path);
/* Removes an empty folder (never its contents, never what a link points
 * to). 3: null, empty or relative path; 12: nothing there; 15: not empty,
 * not a folder, or not removable. */
TQAPI TqResult TqDeleteDir(const wchar_t* path);
/* Placement of text drawn with the font's escapement: the drawing origin
 * (outX, outY) that puts the bounding box of the turned text with its
 * top-left corner at (x, y), and the box's size (outWidth, outHeight). Each
 * output is optional. 3: null or empty text, null font; 1: no application
 * object to measure with (see TqCreateApplication). */
TQAPI TqResult TqGetStrLocation(int32_t x, int32_t y, const wchar_t* text, TqFont font, int32_t* outX,
                                int32_t* outY, int32_t* outWidth, int32_t* outHeight);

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

/* ------------------------------------------------------------------------ */
/* Image files                                                               */
/* ------------------------------------------------------------------------ */
/* Loading decodes BMP, JPEG, PNG, TIFF and GIF, told apart by their content
 * (the first page of a multi-page file). `type` is 0 for automatic (grey for
 * 8-bit grey pictures and 8-bit palettes of exactly the 256 greys, and for
 * 1-bit pictures of black then white; colour otherwise), 1 colour or 2 grey
 * (Y = (76 R + 150 G + 30 B) >> 8). Transparent parts come out black in
 * colour and grey images. The file's resolution is kept (96 x 96 DPI when
 * it has none); resolutions
 * stored per metre are rounded to whole dots per inch, fractional dots per
 * inch are truncated. Saving writes the whole image (the ROI is ignored)
 * with its type and resolution: grey stays 8-bit one channel. Quality
 * 0..100 (0 = 75) matters to JPEG only. A file is replaced only once it was
 * written whole; a failed save leaves the old file as it was.
 * Null images, streams and paths are arguments (3). Results beyond the
 * common checks: 3 null output, bad type, quality or format, no encoder for
 * the extension; 5 not decodable (also a file that cannot be read or is
 * not a regular file of at most 2 GiB); 7 no memory; 15 encoding or writing
 * failed. */

/* Stream format codes of the stream encoders. */
enum { TQ_STREAM_BMP = 1, TQ_STREAM_JPEG = 2, TQ_STREAM_PNG = 3, TQ_STREAM_TIFF = 4, TQ_STREAM_GIF = 5 };

TQAPI TqResult TqLoadImage(const wchar_t* path, int32_t type, TqImage* image);
/* Into a 32-bit image with straight alpha (opaque where the file has none). */
TQAPI TqResult TqLoadAlphaImage(const wchar_t* path, TqAlphaImage* image);
/* Decodes from offset 0 whatever the stream's position; the position stays. */
TQAPI TqResult TqLoadImageFromStream(TqStream stream, int32_t type, TqImage* image);
TQAPI TqResult TqLoadAlphaImageFromStream(TqStream stream, TqAlphaImage* image);
/* A picture compiled into a module, by the module's name (null: TqBase) and
 * id (low 16 bits); resourceType is accepted for callers that name one and
 * not needed to find the picture. 3: no such resource; 15: the resource
 * cannot be read or decoded. */
TQAPI TqResult TqLoadImageFromResource(const char* module, uint32_t id, const wchar_t* resourceType, int32_t type,
                                       TqImage* image);
TQAPI TqResult TqLoadAlphaImageFromResource(const char* module, uint32_t id, const wchar_t* resourceType,
                                            TqAlphaImage* image);
/* Format by the extension of the file name, any case: .bmp .dib .rle,
 * .jpg .jpeg .jpe .jfif, .png, .tif .tiff, .gif; .pdf writes a one-page PDF.
 * 3: no extension or none of these. */
TQAPI TqResult TqSaveImage(TqImage image, const wchar_t* path, int32_t quality);
/* As TqSaveImage; alpha is kept by PNG, TIFF, BMP (32-bit) and GIF (as
 * transparency where alpha < 128), dropped by JPEG. */
TQAPI TqResult TqSaveAlphaImage(TqAlphaImage image, const wchar_t* path, int32_t quality);
/* Empties the stream, then writes the encoded image (format TQ_STREAM_...);
 * the position ends after it. */
TQAPI TqResult TqSaveImageToStream(TqImage image, TqStream stream, int32_t format, int32_t quality);
TQAPI TqResult TqSaveAlphaImageToStream(TqAlphaImage image, TqStream stream, int32_t format, int32_t quality);

/* @@SECTION imagefile */

/* ------------------------------------------------------------------------ */
/* Pixel operations                                                          */
/* ------------------------------------------------------------------------ */
/* Each reads the source's ROI and writes the destination's ROI and touches
 * no pixel outside them; ROI pixel (x, y) is image pixel (left + x,
 * top + y), W x H the ROI's size. Those that take "destination or null" work
 * in place on the source's ROI when it is null or the source itself; with a
 * distinct destination the source is left unchanged. Images are checked as
 * arguments, in this order, the first fault giving 3 with nothing written: a
 * null image; the same image where two are needed; different types (except
 * the converting copies); different ROI sizes. Results beyond: the codes of
 * TqCreateImage when a temporary image cannot be made. */

/* Copies the ROI, converting colour to grey (Y = (76 R + 150 G + 30 B) >> 8)
 * or grey to colour (B = G = R) as the types need. */
TQAPI TqResult TqCopyImage(TqImage source, TqImage destination);
/* Copies B, G, R (a grey value to all three) with alpha 0 where the red byte
 * (the grey value) equals key, 255 elsewhere; colours are not multiplied. */
TQAPI TqResult TqCopyImageToAlphaImage(TqImage source, TqAlphaImage destination, int32_t key);
/* Draws text with the font (turned by its escapement), its bounding box's
 * top-left corner at ROI point (x, y), clipped to the ROI. colour is
 * 0x00BBGGRR (its grey value on grey images). Only the low byte of opacity
 * counts: 0 draws nothing, 255 solid, others blend every byte as
 * dst + (((text - dst) x opacity x 257) >> 16). 3: null image, null or
 * empty text, null font; 1: no GUI application to measure fonts with. */
TQAPI TqResult TqDrawImageString(TqImage image, int32_t x, int32_t y, const wchar_t* text, TqFont font,
                                 uint32_t colour, int32_t opacity);
/* dst + (((src - dst) x opacity x 257) >> 16) per byte (low byte of opacity;
 * 0 leaves the destination, 255 copies). Same type and ROI size. */
TQAPI TqResult TqBlendImage(TqImage source, TqImage destination, int32_t opacity);
/* Scales the source ROI to the destination ROI (bilinear; equal sizes copy
 * exactly). Same type. */
TQAPI TqResult TqResizeImage(TqImage source, TqImage destination);
/* Every byte b becomes 255 - b. Destination or null. */
TQAPI TqResult TqReverseImage(TqImage source, TqImage destination);
/* Left-right mirror: destination (x, y) = source (W - 1 - x, y). */
TQAPI TqResult TqRotateImageMirror(TqImage source, TqImage destination);
/* Upside down: destination (x, y) = source (x, H - 1 - y). */
TQAPI TqResult TqRotateImageFlip(TqImage source, TqImage destination);
/* Half turn: destination (x, y) = source (W - 1 - x, H - 1 - y). */
TQAPI TqResult TqRotateImage180(TqImage source, TqImage destination);
/* Quarter turns into a distinct image of the same type whose ROI is H wide
 * and W high; source (x, y) goes to destination (y, W - 1 - x) (left, counter-
 * clockwise), (H - 1 - y, x) (right), (H - 1 - y, W - 1 - x) (left, then
 * mirrored) or (y, x) (right, then mirrored). */
TQAPI TqResult TqRotateImageLeft(TqImage source, TqImage destination);
TQAPI TqResult TqRotateImageRight(TqImage source, TqImage destination);
TQAPI TqResult TqRotateImageLeftMirror(TqImage source, TqImage destination);
TQAPI TqResult TqRotateImageRightMirror(TqImage source, TqImage destination);
/* Colour pixels become (Y, Y, Y); a grey ROI stays as it is (or is copied).
 * The type never changes here: TqCopyImage converts. Destination or null. */
TQAPI TqResult TqGrayScaleImage(TqImage source, TqImage destination);
/* Black and white: a pixel turns white when above the mean of its 13 x 13
 * neighbourhood minus 15; the dark lines this leaves along the outline of the
 * paper and of other large bright areas are whitened. Colour images come out
 * black or white in all three bytes. Destination or null. */
TQAPI TqResult TqBinarizationImage(TqImage source, TqImage destination);
/* Keeps the pixels that binarisation leaves black and makes every other
 * pixel white. Destination or null. */
TQAPI TqResult TqClearImageBkgnd(TqImage source, TqImage destination);
/* 3 x 3 Gaussian smoothing, edges of the ROI replicated. Destination or null. */
TQAPI TqResult TqDenoisingImage(TqImage source, TqImage destination);
/* New image (width + 40) x (height + 40) of the source's type, 96 DPI, with
 * the source in the middle (its ROI is (20, 20, width + 20, height + 20))
 * and every dark pixel (channels 0..80) connected to the border turned white
 * together with the border. The caller destroys it. 3: null argument, or a
 * source whose ROI is not the whole image. */
TQAPI TqResult TqCreateWhiteBkgndImage(TqImage source, TqImage* image);

/* @@SECTION imageops */

/* ------------------------------------------------------------------------ */
/* Image analysis and document detection                                     */
/* ------------------------------------------------------------------------ */
/* Every function reads the ROI of its image(s); a null image, region or
 * output pointer gives 3 (not 4). Coordinates are pixels from the top-left
 * corner of the analysed image's ROI. Failures to make working copies give
 * 3 or 7 as image creation does. */

/* A quadrilateral: four corners, each x then y. */
typedef struct TqRegionPoint {
  int32_t x;
  int32_t y;
} TqRegionPoint;
typedef struct TqRegionPos {
  TqRegionPoint points[4];
} TqRegionPos;

/* The straightened rectangle of a quadrilateral. */
typedef struct TqRegionInfo {
  int32_t width;
  int32_t height;
  double angle;      /* skew in degrees, within [-45, 45); positive when the
                        edges descend to the right on the screen */
  int32_t x, y;      /* top-left corner of the rectangle, turned back into the
                        quadrilateral's coordinates */
  int32_t centreX, centreY;
} TqRegionInfo;

/* Most quadrilaterals the multiple-document detection reports. */
#define TQ_MAX_REGIONS 64

/* Size, skew angle, corner and centre of a quadrilateral's straightened
 * rectangle; uses no image. 3: null argument, or a quadrilateral (or its
 * straightened rectangle) without width or height. */
TQAPI TqResult TqGetImageRegionInfo(const TqRegionPos* region, TqRegionInfo* info);
/* Cuts the quadrilateral out of the source ROI, turns it upright and centres
 * it in the destination ROI (of any size; typically the width and height from
 * TqGetImageRegionInfo); destination pixels that come from outside the
 * quadrilateral's bounding box (cut at the ROI's edges) are black. 3: null
 * argument, same image, types differ, quadrilateral wholly outside the
 * source ROI. */
TQAPI TqResult TqSplitImageRegion(TqImage source, TqImage destination, const TqRegionPos* region);
/* Likeness of two pictures, both binarised and reduced to at most 640 pixels
 * on the long side: -10 log10 of the share of pixels that differ (10 when a
 * tenth differs, 20 for a hundredth; larger is more alike). Identical
 * pictures give 0. Pictures that differ give at least 1, so a picture that
 * changed completely never reads as unchanged. 3: null argument, same image,
 * types differ, ROI sizes differ. */
TQAPI TqResult TqGetImageDiversity(TqImage first, TqImage second, double* diversity);
/* The quadrilateral of the main document (a bright sheet on a darker desk).
 * 16: none found. */
TQAPI TqResult TqGetImageObjectRegionPos(TqImage image, TqRegionPos* region);
/* Up to TQ_MAX_REGIONS document quadrilaterals. `regions` must have room for
 * TQ_MAX_REGIONS entries; no more than that are ever written. *count
 * receives how many were found; 0 found is still result 0. */
TQAPI TqResult TqGetImageMultiObjectRegionPos(TqImage image, TqRegionPos* regions, int32_t* count);
/* Sharpness: standard deviation of the Laplacian of the grey picture, 0 to
 * 127.5; sharper is larger. */
TQAPI TqResult TqGetImageClarity(TqImage image, double* clarity);
/* Noise: PSNR in dB between the grey picture and its 3 x 3 Gaussian
 * smoothing; 0 when smoothing changes nothing (a uniform picture), larger
 * when it changes less. */
TQAPI TqResult TqGetImageNoise(TqImage image, double* noise);
/* Offset of the crossing of a rectangular frame of lines from the ROI's
 * centre (x to the right, y upwards) and the frame's angle in degrees
 * (counter-clockwise on the screen). 16: no frame found (outputs untouched). */
TQAPI TqResult TqGetImageDeviation(TqImage image, double* xOffset, double* yOffset, double* angle);

/* @@SECTION analysis */

/* ------------------------------------------------------------------------ */
/* Multi-page image writer and reader                                        */
/* ------------------------------------------------------------------------ */
/* A writer composes a PDF or multi-page TIFF document, one page per image;
 * a reader opens a picture file page by page (TIFF pages, GIF frames; other
 * formats have one page). A null writer or reader gives 4; null images,
 * paths and streams give 3.
 *
 * PDF pages hold the image as a JPEG of the given quality (0..100, 0 = 75),
 * on a page of width x 72 / xDpi by height x 72 / yDpi points. TIFF pages
 * keep the image's type (colour or grey) and resolution; the quality is only
 * range-checked for them. A document written to a file goes to a temporary
 * file first and replaces the target only once it is complete, so a failed
 * document never replaces a good file. */

typedef struct TqImageWriterRec* TqImageWriter;
typedef struct TqImageReaderRec* TqImageReader;

/* Starts a document on `path` with `image` as page 1: a PDF when the name
 * ends in ".pdf" (any case), a TIFF for ".tif" and ".tiff". The caller owns
 * the writer and ends it with TqDestroyImageWriter. 3: null argument,
 * quality not 0..100, any other extension; 7: no memory; 15: the folder
 * cannot take the document; the page codes of TqSaveImageToImageWriter. */
TQAPI TqResult TqCreateImageWriter(const wchar_t* path, TqImage image, int32_t quality, TqImageWriter* writer);
/* Starts a multi-page TIFF in `stream` (emptied first) with `image` as
 * page 1; pages are written into the stream as they come, so the stream must
 * outlive the writer. 3: null argument, format not 4 (TIFF), quality not
 * 0..100; 7; 15 page not written. */
TQAPI TqResult TqCreateImageWriterWithStream(TqStream stream, int32_t format, TqImage image, int32_t quality,
                                             TqImageWriter* writer);
/* Appends `image` as the next page. 3: null image, quality not 0..100 (the
 * document keeps its pages and stays usable); 7: no memory; 15: the page
 * could not be written (the document can then no longer be completed, and
 * TqDestroyImageWriter reports 15). */
TQAPI TqResult TqSaveImageToImageWriter(TqImageWriter writer, TqImage image, int32_t quality);
/* Completes the document, moves it into place and frees the writer (freed in
 * every case). 0: the document is complete; 15: it could not be completed
 * (an earlier page failed, or writing or moving it failed) and the target
 * file, if one existed, is left as it was. */
TQAPI TqResult TqDestroyImageWriter(TqImageWriter writer);

/* Opens a picture file for reading page by page; the caller closes the
 * reader with TqCloseImageReader. 3: null argument; 5: not a decodable
 * picture (a PDF included). */
TQAPI TqResult TqOpenImageReader(const wchar_t* path, TqImageReader* reader);
/* The same for the contents of a stream, read from offset 0; the reader
 * keeps its own copy, so the stream may change or go afterwards. */
TQAPI TqResult TqOpenImageReaderWithStream(TqStream stream, TqImageReader* reader);
TQAPI TqResult TqCloseImageReader(TqImageReader reader);
/* Number of pages. 3: null output. */
TQAPI TqResult TqGetImageReaderPageCount(TqImageReader reader, int32_t* count);
/* Decodes page `index` (0-based) into a new image the caller owns; `type` as
 * for TqLoadImage (0 automatic, 1 colour, 2 grey). 3: null output, index not
 * below the page count, bad type; 5: page damaged; 7: no memory. */
TQAPI TqResult TqLoadImageFromImageReader(TqImageReader reader, int32_t index, int32_t type, TqImage* image);

/* @@SECTION document */

/* ------------------------------------------------------------------------ */
/* Buffers, streams and voices                                               */
/* ------------------------------------------------------------------------ */
/* A buffer is a block of bytes; a voice a block of interleaved PCM samples
 * (two channels: left, right, left, ...). Both either own their memory
 * (created empty or cloned) or wrap the caller's, which must outlive them
 * and is left alone when they are destroyed. A stream is a growable
 * in-memory byte stream with a 64-bit seek position; clones share its
 * contents, each with a position of its own, and the contents go with the
 * last of them. Results beyond the common checks: 7 when memory cannot be
 * had. */

typedef struct TqBufferRec* TqBuffer;
typedef struct TqVoiceRec* TqVoice;

/* New owned buffer of `size` bytes, contents not initialised. 3: size 0. */
TQAPI TqResult TqCreateBuffer(uint32_t size, TqBuffer* buffer);
/* Wraps `size` caller bytes without copying. 3: null data or size 0. */
TQAPI TqResult TqCreateBufferWithRawData(void* data, uint32_t size, TqBuffer* buffer);
/* Owned copy of the source's bytes. 3: null source. */
TQAPI TqResult TqCloneBuffer(TqBuffer source, TqBuffer* buffer);
TQAPI TqResult TqDestroyBuffer(TqBuffer buffer);
TQAPI TqResult TqGetBufferBits(TqBuffer buffer, unsigned char** bits);
TQAPI TqResult TqGetBufferSize(TqBuffer buffer, uint32_t* size);

/* New empty stream (size 0, position 0). */
TQAPI TqResult TqCreateStream(TqStream* stream);
/* A second stream on the same contents, starting at the source's position.
 * 3: null source. */
TQAPI TqResult TqCloneStream(TqStream source, TqStream* stream);
/* Frees the stream; its contents go with the last stream on them. */
TQAPI TqResult TqDestroyStream(TqStream stream);
/* The stream as a stdio FILE (unbuffered; reads, writes and seeks act on
 * the stream itself). It belongs to the stream and is closed with it: never
 * fclose it. 7: it cannot be made. */
TQAPI TqResult TqGetIStreamOfStream(TqStream stream, FILE** file);
/* Grows (zero-filled) or cuts the contents; the position does not change. */
TQAPI TqResult TqSetStreamSize(TqStream stream, uint64_t size);
/* The size; the position does not change. */
TQAPI TqResult TqGetStreamSize(TqStream stream, uint64_t* size);
/* 3: position beyond the end (equal to the size is allowed); the position
 * then stays. */
TQAPI TqResult TqSetStreamPointer(TqStream stream, uint64_t position);
TQAPI TqResult TqGetStreamPointer(TqStream stream, uint64_t* position);
/* Writes at the position, growing the stream, and advances it. `written`
 * may be null. 3: null data or length 0; 7: refused (nothing written). */
TQAPI TqResult TqWriteStream(TqStream stream, const void* data, uint32_t length, uint32_t* written);
/* Reads up to `length` bytes from the position and advances it; at or
 * beyond the end it reads 0 bytes and succeeds. `read` may be null.
 * 3: null buffer or length 0. */
TQAPI TqResult TqReadStream(TqStream stream, void* buffer, uint32_t length, uint32_t* read);

/* New owned voice of samplesPerChannel x channels x bitsPerSample / 8
 * bytes, contents not initialised. 3: no samples, channels not 1 or 2,
 * bits not 8 or 16, or a byte size above 4 GiB - 1. */
TQAPI TqResult TqCreateVoice(uint32_t samplesPerChannel, int32_t channels, int32_t bitsPerSample, TqVoice* voice);
/* Wraps caller samples without copying. 3: null data or the checks above. */
TQAPI TqResult TqCreateVoiceWithRawData(void* data, uint32_t samplesPerChannel, int32_t channels,
                                        int32_t bitsPerSample, TqVoice* voice);
/* Owned copy with the same shape and samples. 3: null source. */
TQAPI TqResult TqCloneVoice(TqVoice source, TqVoice* voice);
TQAPI TqResult TqDestroyVoice(TqVoice voice);
TQAPI TqResult TqGetVoiceBits(TqVoice voice, unsigned char** bits);
TQAPI TqResult TqGetVoiceSamples(TqVoice voice, uint32_t* samplesPerChannel);
TQAPI TqResult TqGetVoiceChannels(TqVoice voice, int32_t* channels);
TQAPI TqResult TqGetVoiceBitsPerSample(TqVoice voice, int32_t* bitsPerSample);

/* @@SECTION objects */

/* ------------------------------------------------------------------------ */
/* Codecs: Base64, DES and MD5                                              */
/* ------------------------------------------------------------------------ */

/* Stateless byte codecs on caller memory; any thread. Results beyond the
 * common checks: 3 as stated for each. */

/* Base64 text (standard alphabet, "=" padding, no line breaks, no
 * terminator) of `length` bytes: 4 characters per started group of 3. The
 * text goes into `text` when it is given (it must hold the whole text), its
 * length into `textLength` when given; call with a null text first to learn
 * the size. 3: null data, length 0, or a text longer than 4 GiB - 1. */
TQAPI TqResult TqBase64Encode(const void* data, uint32_t length, char* text, uint32_t* textLength);
/* Decodes Base64 text into `data` when it is given and writes the byte count
 * to `dataLength` when given (ask with null data first). Missing padding is
 * accepted (2 or 3 characters in the last group give 1 or 2 bytes); the
 * text is not validated: characters outside the alphabet give undefined
 * bytes, and the count depends only on the "=" in the last group.
 * 3: null text or length 0. */
TQAPI TqResult TqBase64Decode(const char* text, uint32_t textLength, void* data, uint32_t* dataLength);
/* Single DES, ECB, in place, block by block (no padding, no chaining), with
 * an 8-byte key. Bit 1 of key and data is the least significant bit of the
 * first byte: the result equals standard DES with the bits of every key,
 * data and result byte reversed. 3: null buffer or key, length 0 or not a
 * multiple of 8 (the buffer is left unchanged). */
TQAPI TqResult TqDesEncrypt(void* buffer, uint32_t length, const void* key);
/* Reverses TqDesEncrypt with the same key. 3: as for TqDesEncrypt. */
TQAPI TqResult TqDesDecrypt(void* buffer, uint32_t length, const void* key);
/* The MD5 digest of the data into 16 bytes. 3: null data or digest,
 * length 0. */
TQAPI TqResult TqGenerateMd5(const void* data, uint32_t length, uint8_t* digest);

/* @@SECTION codecs */

/* ------------------------------------------------------------------------ */
/* Printer                                                                  */
/* ------------------------------------------------------------------------ */

/* Printing images one per page at their physical size (from the image's
 * resolution), centred on the printable area and shrunk to it, keeping the
 * aspect ratio, when larger. Only the image's ROI is printed. The printer
 * functions belong to the application's thread and need a GUI application
 * object (see TqCreateApplication): 1 without one. */
#ifndef TQ_WND_DEFINED
#define TQ_WND_DEFINED
typedef struct TqWndRec* TqWnd; /* a window: an opaque handle to a QWidget */
#endif
typedef struct TqPrinterRec* TqPrinter;

/* Shows the print dialog over owner (may be null; the dialog is centred on
 * it, else on the screen's work area) and starts a job on the chosen printer
 * with the chosen settings. 20: cancelled; 15: the job could not be
 * started. */
TQAPI TqResult TqOpenPrinter(TqWnd owner, TqPrinter* printer);
/* Starts a job on the named printer without a dialog. 3: null name;
 * 13: no printer of that name; 15: the job could not be started. */
TQAPI TqResult TqOpenPrinterWithName(const wchar_t* name, TqPrinter* printer);
/* Adds a page with the image's ROI. 3: null image; 15: the page could not
 * be started or drawn (the job stays open for further pages). */
TQAPI TqResult TqWriteImageToPrinter(TqPrinter printer, TqImage image);
/* Ends the job and frees the printer, also when it fails. A job without
 * pages is cancelled (nothing is printed). 15: the job could not be
 * finished (its last page may be lost). */
TQAPI TqResult TqClosePrinter(TqPrinter printer);

/* @@SECTION printer */

/* ------------------------------------------------------------------------ */
/* HTTP and FTP transfers; framed TCP client and server                     */
/* ------------------------------------------------------------------------ */

/* HTTP and FTP transfers (http, https and ftp only, redirects included).
 * Every call blocks its thread until the transfer is over; a TqFtp or TqHttp
 * is used by one thread at a time. 15 for any failure: no connection or
 * login, an HTTP status of 400 or more, a transfer cut short, a local file
 * that cannot be read or written. A download reaches its file only whole
 * (written beside it and renamed into place), so a failed one leaves the
 * file as it was; a stream is left empty. */
typedef struct TqFtpRec* TqFtp;
typedef struct TqHttpRec* TqHttp;

/* Fetches the URL (through the proxy the environment names, if any) into
 * the file, replacing it. 3: null URL or path. */
TQAPI TqResult TqDownloadUrlFile(const wchar_t* url, const wchar_t* path);
/* Empties the stream and fetches the URL into it from position 0; the
 * position ends after the body. 3: null URL or stream. */
TQAPI TqResult TqDownloadUrlFileToStream(const wchar_t* url, TqStream stream);

/* Connects and logs in to ftp://[user[:password]@]host[:port][/path]
 * (anonymous without a user; the path is not used: remote names are
 * relative to the login folder). Transfers are binary, in active mode.
 * 3: null URL or not an ftp URL; 15: no connection or login refused. */
TQAPI TqResult TqCreateFtp(const wchar_t* url, TqFtp* ftp);
TQAPI TqResult TqDestroyFtp(TqFtp ftp);
/* Stores the local file as the remote file (replaced when it exists).
 * 3: a null or empty name, or a remote name with control characters. */
TQAPI TqResult TqFtpUpload(TqFtp ftp, const wchar_t* localPath, const wchar_t* remoteName);
/* Stores the whole stream, from its start whatever its position. 3: null
 * stream or a name as for TqFtpUpload. */
TQAPI TqResult TqFtpUploadFromStream(TqFtp ftp, TqStream stream, const wchar_t* remoteName);
/* Fetches the remote file into the local file, replacing it. 3: as for
 * TqFtpUpload. */
TQAPI TqResult TqFtpDownload(TqFtp ftp, const wchar_t* remoteName, const wchar_t* localPath);
/* Empties the stream and fetches the remote file into it from position 0.
 * 3: as for TqFtpUploadFromStream. */
TQAPI TqResult TqFtpDownloadToStream(TqFtp ftp, const wchar_t* remoteName, TqStream stream);

/* A target for uploads: every upload posts to this http or https URL, path
 * and query included. Connects only when posting. 3: null URL, or not an
 * http or https URL. */
TQAPI TqResult TqCreateHttp(const wchar_t* url, TqHttp* http);
TQAPI TqResult TqDestroyHttp(TqHttp http);
/* Posts the file as multipart/form-data: a part "filedata" with the given
 * file name (UTF-8; a quote, CR or LF is sent percent-encoded) and the file's
 * bytes, then a part "submitted" with the text "submit". The boundary is
 * "---------------------------8f47e588b935c2" unless the file holds that
 * text, when another is chosen that it does not hold. When reply is not
 * null it receives the reply body up to its first zero byte as wide text,
 * allocated with malloc (the caller frees it with free), or null when the
 * body is empty. 3: null path or name; 15: see above. */
TQAPI TqResult TqHttpUpload(TqHttp http, const wchar_t* localPath, const wchar_t* name, wchar_t** reply);
/* Posts the whole stream, from its start, the same way. 3: null stream or
 * name. */
TQAPI TqResult TqHttpUploadFromStream(TqHttp http, TqStream stream, const wchar_t* name, wchar_t** reply);

/* Framed TCP messages over IPv4. On the wire each message is 0x5A 0x5A, the
 * payload length n as a big-endian 32-bit number, then n bytes; a receiver
 * accepts 1 <= n <= 4194304 (4 MiB). A length outside that range or a wrong
 * magic byte ends that connection (logged), never the server or client.
 *
 * Threads: status callbacks run on the thread that created the client or
 * server, which must run a Qt event loop (or TqProcessEvents); check and data
 * callbacks run on the connection's own receive thread, one message at a
 * time, and the payload is valid only during them. Callbacks may send on any
 * connection and close connections. Sends go out whole: messages from
 * several threads never interleave. */
typedef struct TqClientRec* TqClient;
typedef struct TqServerRec* TqServer;
/* A server's connection. Handles are never reused: one kept after its
 * connection closed gives 11. */
typedef struct TqConnectRec* TqConnect;

enum { TQ_NET_CONNECTED = 1, TQ_NET_DISCONNECTED = 2 };

typedef void (*TqClientStatusCallback)(TqClient client, int32_t status, void* user);
typedef void (*TqServerStatusCallback)(TqServer server, TqConnect connection, int32_t status, void* user);
/* Check callbacks return 0 to refuse the message: the connection is closed
 * and the data callback is not called for it. */
typedef int32_t (*TqClientCheckCallback)(TqClient client, const uint8_t* payload, uint32_t length, void* user);
typedef void (*TqClientDataCallback)(TqClient client, const uint8_t* payload, uint32_t length, void* user);
typedef int32_t (*TqServerCheckCallback)(TqServer server, TqConnect connection, const uint8_t* payload,
                                         uint32_t length, void* user);
typedef void (*TqServerDataCallback)(TqServer server, TqConnect connection, const uint8_t* payload,
                                     uint32_t length, void* user);

/* A client that keeps connecting to address:port (dotted IPv4 text, no name
 * lookup) on its own thread, each attempt waiting at most 1 second, and
 * after a failed attempt or a lost connection waits reconnectMs before the
 * next. Reports TQ_NET_CONNECTED and TQ_NET_DISCONNECTED to the status
 * callback; the status and check callbacks are optional, the data callback
 * is required. Returns at once. 3: null or not dotted-IPv4 address, port 0,
 * null data callback. */
TQAPI TqResult TqCreateClient(const wchar_t* address, uint16_t port, uint32_t reconnectMs,
                              TqClientStatusCallback status, void* statusUser, TqClientCheckCallback check,
                              void* checkUser, TqClientDataCallback data, void* dataUser, TqClient* client);
/* Stops connecting, closes the connection (no status callback) and frees
 * the client; callbacks still queued are dropped. 6: not the creating
 * thread (nothing changes). */
TQAPI TqResult TqDestroyClient(TqClient client);
/* Sends one message. 3: null data or length 0; 15: not connected, or the
 * connection failed while sending. */
TQAPI TqResult TqSendClientData(TqClient client, const void* data, uint32_t length);

/* A server listening on every interface at the port. Each accepted
 * connection is reported with TQ_NET_CONNECTED and, when it ends by itself
 * (peer closed, error, broken framing, refusal), TQ_NET_DISCONNECTED, after
 * which its handle is gone. 3: port 0 or null data callback; 15: the port
 * cannot be bound or listened on. */
TQAPI TqResult TqCreateServer(uint16_t port, TqServerStatusCallback status, void* statusUser,
                              TqServerCheckCallback check, void* checkUser, TqServerDataCallback data,
                              void* dataUser, TqServer* server);
/* Stops listening, closes every connection (no status callbacks) and frees
 * the server. 6: not the creating thread. */
TQAPI TqResult TqDestroyServer(TqServer server);
/* Closes the connection; no status callback follows for it. Any thread,
 * callbacks included. 11: no such connection (already closed). */
TQAPI TqResult TqDestroyConnect(TqConnect connection);
/* The peer's dotted IPv4 address, terminated (at most 16 characters: the
 * buffer must hold 16). 11: no such connection. */
TQAPI TqResult TqGetConnectIpAddr(TqConnect connection, wchar_t* address);
/* The peer's port. 11: no such connection. */
TQAPI TqResult TqGetConnectPort(TqConnect connection, uint16_t* port);
/* Sends one message on the connection. 11: no such connection (checked
 * first); 3: null data or length 0; 15: the connection failed while
 * sending. A peer that stops reading blocks only this call. */
TQAPI TqResult TqSendConnectData(TqConnect connection, const void* data, uint32_t length);

/* @@SECTION network */

/* ------------------------------------------------------------------------ */
/* Device manager                                                           */
/* ------------------------------------------------------------------------ */

/* @@SECTION devices */

/* ------------------------------------------------------------------------ */
/* Cameras: stream, frames, stills, formats and properties                  */
/* ------------------------------------------------------------------------ */

/* @@SECTION camera */

/* ------------------------------------------------------------------------ */
/* Microphone, speaker, media manager and recorder; fill light and camera dialogs */
/* ------------------------------------------------------------------------ */

/* @@SECTION media */

/* ------------------------------------------------------------------------ */
/* Recognition engines: managers, barcode, certificates, OCR, face, fingerprint matchers */
/* ------------------------------------------------------------------------ */

/* @@SECTION recognition */

/* ------------------------------------------------------------------------ */
/* Viewer window                                                            */
/* ------------------------------------------------------------------------ */

/* @@SECTION viewer */

/* ------------------------------------------------------------------------ */
/* Viewer input, capture from the viewer and detection                      */
/* ------------------------------------------------------------------------ */

/* @@SECTION viewerinput */

/* ------------------------------------------------------------------------ */
/* Show window                                                              */
/* ------------------------------------------------------------------------ */

/* @@SECTION show */

/* ------------------------------------------------------------------------ */
/* Thumbnail strip                                                          */
/* ------------------------------------------------------------------------ */

/* @@SECTION thumbnail */

/* ------------------------------------------------------------------------ */
/* ID-info record and ID card readers                                       */
/* ------------------------------------------------------------------------ */

/* @@SECTION idcard */

/* ------------------------------------------------------------------------ */
/* Certificate reader and certificate records                               */
/* ------------------------------------------------------------------------ */

/* @@SECTION certreader */

/* ------------------------------------------------------------------------ */
/* Fingerprint collectors                                                   */
/* ------------------------------------------------------------------------ */

/* @@SECTION fpcollector */

/* ------------------------------------------------------------------------ */
/* Sign pad, peripheral and sign screen                                     */
/* ------------------------------------------------------------------------ */

/* @@SECTION signpad */

#ifdef __cplusplus
}
#endif

#endif /* TQBASE_H */
