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
 * A thread cancelled with pthread_cancel (deferred, as by default) inside a
 * function ends cancelled, and the process and its other threads go on:
 * functions are no cancellation points while they work, so a cancel pending
 * or coming meanwhile acts at the thread's next cancellation point after
 * the call returns; only a wait that may last, for a FIFO's reader when a
 * file is saved or for a server in an HTTP or FTP transfer, lets it act, as
 * open() of a FIFO does, and the thread ends in the wait with nothing the
 * call held left locked (the transfer's connection is closed).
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
 *
 * File rules: every export that writes a file at the caller's path
 * (TqSaveImage, TqSaveAlphaImage, TqCreateImageWriter, TqDownloadUrlFile,
 * TqFtpDownload, TqCreateRecorder, TqOcrToFile) writes it the same way. The
 * data goes to a new temporary file in the same folder, which takes the
 * path's name only at the end, so a failed write never leaves part of a
 * file in its place nor touches the file that was there (a recording cut
 * short by a full disk is the one exception: what it holds is kept, as the
 * recorder says). A new file gets the permission bits 0666 less the
 * process's umask (0644 under the usual 022); a file that is replaced keeps
 * its own. Until it takes the name, the temporary file is readable and
 * writable by its owner alone (0600): another user who sees it appear in
 * the folder cannot open it. An existing file the caller may not write is
 * never replaced: 15, and it stays as it was. Only a regular file is
 * replaced: a FIFO, pipe or device the path leads to (also /dev/stdout or
 * /proc/self/fd/N with a pipe behind it) is written into as a shell's
 * `> path` writes it (waiting for a FIFO's reader), a socket or folder
 * gives 15. A file of another user that the caller may write (group, ACL),
 * a file the caller may write in a folder it may not, and a file the
 * process has open behind /dev/stdout or /proc/self/fd/N (deleted or not)
 * are written in place, as `> path` writes them, and stay what they were;
 * the new content is first written whole (in the temporary folder, $TMPDIR
 * or /tmp, where the file's folder takes no file) and its room reserved on
 * the disk (not atomic for readers then). A new file in a folder the
 * caller may not write gives 15. A link planted by another user in a
 * sticky folder such as /tmp is not followed (15), as open() does not
 * follow it; a lease on the file is waited for, as open() waits. A program
 * watching the folder (inotify) is told what a write-then-rename tells it:
 * the new file renamed in, nothing after it.
 *
 * Libraries: every export that loads a library from a folder of TqBase.ini
 * ("LibPath") or from the SDK's own folder loads it by its path, as a plain
 * dlopen of that path does (what the library finds beside itself through
 * dladdr, its "$ORIGIN" run path and LD_LIBRARY_PATH work as they do there).
 * What is not a whole ELF library of this machine (a FIFO, folder, socket,
 * device, a file cut short) is refused first: 18 and a log line. That check
 * guards against a damaged install, not against whoever may write the
 * library folder: a file put in place between the check and the load is
 * loaded unchecked.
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

/* No export lets a C++ exception out to its caller: what fails inside one
 * ends as its result, and memory that cannot be had (an allocation that
 * fails, the address space used up) gives 7, never an abort. */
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

/* Windows. A TqWnd is a window of the SDK's toolkit (a QWidget): the
 * caller's own top-level window (TqCreateTopLevelWindow) or a window handed
 * out by an export such as TqGetViewerHWND. Windows belong to the thread of
 * the GUI application object (see TqCreateApplication). */
typedef struct TqWndRec* TqWnd;

/* A rectangle in pixels; right and bottom are exclusive. */
typedef struct TqRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} TqRect;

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
 * the application's thread. Every export that needs the application object
 * (here and in the other families) sees none until TqCreateApplication has
 * made it whole: calls on other threads meanwhile give the code for "no
 * application object". */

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
/* 3: a font that is not live (destroyed already); it is left alone. */
TQAPI TqResult TqDestroyFont(TqFont font);

/* @@SECTION platform */

/* ------------------------------------------------------------------------ */
/* SDK life cycle, log and utilities                                         */
/* ------------------------------------------------------------------------ */

/* Starts the SDK. Counted: only the first call does the work. Always 0.
 * A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) that the program
 * does not handle itself then writes a crash report to the file named by
 * DumpPathName in section Sdk of TqBase.ini before the process dies by it;
 * signals the program already handles or ignores are left to it. The
 * report is written only into a regular file (a FIFO, socket, device or
 * folder there gets none; the process dies by its signal all the same). The
 * calling thread gets an alternate signal stack of the SDK's, a stack for
 * that thread alone, so that a stack overflow is reported too, only when it
 * has none of its own. Values of TqBase.ini are used whole or not at all:
 * DumpPathName, ConsoleName and LogName hold up to 511 characters,
 * LogPathName and every LibPath up to 259; a longer value is not used (it
 * counts as not set) and a line of the log names it. The file is read as
 * the program's settings file is (UTF-8, UTF-16 or GB18030, an 8-bit file
 * line by line in UTF-8 or GB18030); a value whose bytes are neither UTF-8
 * nor GB18030 is not used either, and the log names it: no file or folder
 * is made or looked in under a name with U+FFFD in it. */
TQAPI TqResult TqInitSdk(void);
/* Ends the SDK when the count of TqInitSdk calls returns to 0 (the fatal
 * signals it took get their default action back; the calling thread loses
 * the SDK's alternate signal stack, never one of the program's; a stack the
 * SDK gave another thread stays with that thread until it ends). Always 0. */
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
 * clone; 7 when pixel memory cannot be had, which includes a size whose
 * pixels (stride x height) exceed 2 GiB - 1 bytes. */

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
 * 0..100 (0 = 75) matters to JPEG only. Files are written under the file
 * rules (at the top).
 * Null images, streams and paths are arguments (3). Results beyond the
 * common checks: 3 null output, bad type, quality or format, no encoder for
 * the extension (a bad type is reported before the file is read); 5 not
 * decodable (also a file that cannot be read or is not a regular file of at
 * most 2 GiB, and a picture of more than 2^28 pixels, refused before its
 * pixels are taken); 7 no memory; 15 encoding or writing failed. */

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
 * transparency where alpha < 128), dropped by JPEG. A PDF page of an alpha
 * image is stored losslessly (compressed, not JPEG) with the alpha as a soft
 * mask; the quality is then only range-checked. */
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
 * range-checked for them. A document written to a file follows the file
 * rules (at the top): it replaces the target only once it is complete. */

typedef struct TqImageWriterRec* TqImageWriter;
typedef struct TqImageReaderRec* TqImageReader;

/* Starts a document on `path` with `image` as page 1: a PDF when the name
 * ends in ".pdf" (any case), a TIFF for ".tif" and ".tiff". The caller owns
 * the writer and ends it with TqDestroyImageWriter. 3: null argument,
 * quality not 0..100, any other extension; 7: no memory; 15: the folder
 * cannot take the document, or an existing file there may not be written
 * (file rules); the page codes of TqSaveImageToImageWriter. */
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
 * aspect ratio, when larger. Only the image's ROI is printed. Opening a
 * printer needs a GUI application object (see TqCreateApplication): 1
 * without one. */
typedef struct TqPrinterRec* TqPrinter;

/* Shows the print dialog over owner (may be null; the dialog is centred on
 * it, else on the screen's work area) and starts a job on the chosen printer
 * with the chosen settings. 3: owner is not a live window; 6: not the GUI
 * application's thread; 20: cancelled; 15: the job could not be started. */
TQAPI TqResult TqOpenPrinter(TqWnd owner, TqPrinter* printer);
/* Starts a job on the named printer without a dialog. 3: null name;
 * 13: no printer of that name; 15: the job could not be started. */
TQAPI TqResult TqOpenPrinterWithName(const wchar_t* name, TqPrinter* printer);
/* Adds a page with the image's ROI. 3: null image; 15: the page could not
 * be started or drawn (the job stays open for further pages). A job that
 * prints into a file writes a temporary file beside it: a write that fails
 * there (a full disk) gives 15 here or from TqClosePrinter. */
TQAPI TqResult TqWriteImageToPrinter(TqPrinter printer, TqImage image);
/* Ends the job and frees the printer, also when it fails. A job without
 * pages is cancelled (nothing is printed, a file is left as it was). 15: the
 * job could not be finished (its last page may be lost); for a job into a
 * file, also when any of its writes failed: then no cut file is left, the
 * file keeps what it held before the job (or does not exist). */
TQAPI TqResult TqClosePrinter(TqPrinter printer);

/* @@SECTION printer */

/* ------------------------------------------------------------------------ */
/* HTTP and FTP transfers; framed TCP client and server                     */
/* ------------------------------------------------------------------------ */

/* HTTP and FTP transfers (http, https and ftp only, redirects included).
 * Every call blocks its thread until the transfer is over; a TqFtp or TqHttp
 * is used by one thread at a time. 15 for any failure: no connection or
 * login, an HTTP status of 400 or more, a transfer cut short, a reply whose
 * Content-Length is not a number or differs from the body that came, a local
 * file that cannot be read or written (also an existing file the caller may
 * not write). A download reaches its file under the file rules (at the
 * top): only whole, so a failed one leaves the file as it was; a stream is
 * left empty.
 *
 * No call waits without end: a connection attempt gives up after
 * TQ_TRANSFER_CONNECT_SECONDS, and a transfer (or an FTP command) that moves
 * less than a byte a second, on average over the last
 * TQ_TRANSFER_IDLE_SECONDS, fails; both with 15. What counts is what the
 * transfer's TCP connections move (for FTP the command connection and each
 * data connection, from the first connection on, redirects included): every
 * byte that arrives, header lines and FTP replies as well as the body, as it
 * arrives, and every byte sent once the peer's system has acknowledged it,
 * not when it enters the send queue. So a peer that reads or sends slowly
 * but steadily finishes, and a server that goes silent and one that
 * trickles a byte now and then both fail within about
 * TQ_TRANSFER_IDLE_SECONDS of the last real traffic. A reader is seen only
 * as its system acknowledges, and once a slow reader's receive buffer is
 * full, TCP acknowledges more only when that buffer is nearly empty again: a
 * reader so slow that this takes longer than TQ_TRANSFER_IDLE_SECONDS counts
 * as stalled (measured with the usual 128 KiB buffer on loopback: about
 * 125 KB must be read per TQ_TRANSFER_IDLE_SECONDS, so a reader taking less
 * than about 2 KB a second fails, one taking 2.5 KB a second or more
 * finishes). An upload is over only once the server has acknowledged all of
 * it, or once the server has answered: an answer that comes before the
 * server has read the whole body (as for a body too large or a login
 * missing) ends the upload with that answer, whatever it did not read;
 * only a server that also closes the connection while a body larger than
 * the connection's buffers is still being sent can reset it before the
 * answer is read (15, no reply; the curl command meets the same). A
 * download into a stream whose body goes past TQ_STREAM_DOWNLOAD_LIMIT bytes
 * (1 GiB) stops with 7; until then the body holds no more memory than that
 * limit, whatever length the server announces. A length announced within
 * the limit readies room for up to 32 MiB of the body at once (where the
 * address space has that room; else the room grows from the start); beyond
 * that the room grows as the body comes, so a length announced but never
 * sent costs at most that room, untouched. Every transfer export gives 18
 * (logged) when the transfer library (libcurl) cannot be loaded.
 *
 * Memory that runs out during a transfer gives 7, whether an allocation of
 * the SDK or one of libcurl's failed, whatever error libcurl then reports:
 * the SDK counts libcurl's failed allocations through the memory functions
 * it hands libcurl as it first loads it. Under a shortage 15 can still come
 * where the SDK cannot see the allocation that failed: in a process that had
 * initialised libcurl itself before the SDK loaded it (libcurl keeps the
 * memory functions it was given first), and in what libcurl calls on its own
 * (the TLS library of an https transfer, the system's name lookup). A
 * transfer that a shortage slows until it moves too little for
 * TQ_TRANSFER_IDLE_SECONDS gives 15, as any stalled one does. */
enum {
  TQ_TRANSFER_CONNECT_SECONDS = 30,
  TQ_TRANSFER_IDLE_SECONDS = 60,
  TQ_STREAM_DOWNLOAD_LIMIT = 1073741824
};
typedef struct TqFtpRec* TqFtp;
typedef struct TqHttpRec* TqHttp;

/* Fetches the URL (through the proxy the environment names, if any) into
 * the file, replacing it. 3: null URL or path; 15: see above, including a
 * server silent for TQ_TRANSFER_IDLE_SECONDS; 18: no libcurl. */
TQAPI TqResult TqDownloadUrlFile(const wchar_t* url, const wchar_t* path);
/* Empties the stream and fetches the URL into it from position 0; the
 * position ends after the body. 3: null URL or stream; 7: the body is larger
 * than TQ_STREAM_DOWNLOAD_LIMIT (the stream is left empty); 15: see above,
 * including a server silent for TQ_TRANSFER_IDLE_SECONDS; 18: no libcurl. */
TQAPI TqResult TqDownloadUrlFileToStream(const wchar_t* url, TqStream stream);

/* Connects and logs in to ftp://[user[:password]@]host[:port][/path]
 * (anonymous without a user; the path is not used: remote names are
 * relative to the login folder). Transfers are binary, in active mode.
 * 3: null URL or not an ftp URL; 15: no connection or login refused, no
 * connection within TQ_TRANSFER_CONNECT_SECONDS or no answer within
 * TQ_TRANSFER_IDLE_SECONDS; 18: no libcurl. */
TQAPI TqResult TqCreateFtp(const wchar_t* url, TqFtp* ftp);
/* Says goodbye to the server (QUIT) and closes the connection. Returns
 * within a few seconds whatever the server does: the reply to the goodbye is
 * awaited for 2 s at most. */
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
 * 3: as for TqFtpUploadFromStream; 7: the file is larger than
 * TQ_STREAM_DOWNLOAD_LIMIT (the stream is left empty). */
TQAPI TqResult TqFtpDownloadToStream(TqFtp ftp, const wchar_t* remoteName, TqStream stream);

/* A target for uploads: every upload posts to this http or https URL, path
 * and query included. Connects to the URL's host and port here to see that
 * the server is reachable; each upload makes its own connection. 3: null URL,
 * or not an http or https URL; 15: the server cannot be reached (no
 * connection within TQ_TRANSFER_CONNECT_SECONDS); 18: no libcurl. */
TQAPI TqResult TqCreateHttp(const wchar_t* url, TqHttp* http);
TQAPI TqResult TqDestroyHttp(TqHttp http);
/* Posts the file as multipart/form-data: a part "filedata" with the given
 * file name (UTF-8; a quote, CR or LF is sent percent-encoded) and the file's
 * bytes, then a part "submitted" with the text "submit". The boundary is
 * "---------------------------8f47e588b935c2" unless the file holds that
 * text, when another is chosen that it does not hold. When reply is not
 * null it receives the reply body up to its first zero byte as wide text,
 * allocated with malloc (the caller frees it with free), or null when the
 * body is empty or no answer came; an answer with a status of 400 or more
 * gives 15 and its body all the same (the server's reason); a reply body
 * over 64 MiB fails the call. 3: null path or name; 15: see above. */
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
 * null data callback; 7: no thread to connect on (the system's thread limit
 * is reached; logged). When no thread is left to receive on a connection
 * made, that connection is closed (logged) and counts as a failed attempt.
 * An attempt that finds no descriptor left is followed by a wait of at
 * least 100 ms, whatever reconnectMs says (logged when it begins and ends). */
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
 * which its handle is gone. A connection accepted when no thread is left to
 * receive on it (the system's thread limit is reached) is closed at once,
 * never reported, and logged; the others are served on. So is one that
 * arrives when the process has no descriptor left (logged once until
 * connections are served again). 3: port 0 or null data callback; 15: the
 * port cannot be bound or listened on, or no descriptor is left for the
 * server; 7: no thread to accept on (logged). */
TQAPI TqResult TqCreateServer(uint16_t port, TqServerStatusCallback status, void* statusUser,
                              TqServerCheckCallback check, void* checkUser, TqServerDataCallback data,
                              void* dataUser, TqServer* server);
/* Stops listening, closes every connection (no status callbacks) and frees
 * the server; returns within a second whatever the peers do or the
 * descriptors left (a callback still running is waited for). 6: not the
 * creating thread. */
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

/* The device manager lists the machine's video capture devices (cameras)
 * and audio capture devices (microphones), follows them as they are plugged
 * in and pulled out, and makes camera handles on them by index. A manager
 * belongs to the thread that creates it, which must run an event loop for
 * hot-plug reports to arrive; its callback always runs on that thread.
 * Reading the lists and creating cameras may happen on any thread.
 *
 * Arrivals are reported one second after the last of a burst of them (a
 * camera brings several device nodes); removals at once.
 *
 * Indices are positions in a list: new devices are appended; a removed
 * device is reported while it still holds its index, then it leaves the list,
 * later devices move down by one, and a camera or microphone open on it reads
 * index -1. The manager never closes an open handle: its creator does.
 *
 * With the environment variable TQ_VIRTUAL_DEVICES=1 a virtual document
 * camera and a virtual microphone are listed after the machine's devices. */

typedef struct TqDeviceMgrRec* TqDeviceMgr;
typedef struct TqCameraRec* TqCamera;

/* Device types and events of DeviceNotifyProc. */
enum { TQ_DEVICE_VIDEO = 1, TQ_DEVICE_AUDIO = 2 };
enum { TQ_DEVICE_ARRIVED = 1, TQ_DEVICE_REMOVED = 2 };

/* Camera roles (a mask). */
enum { TQ_CAMERA_ROLE_DOCUMENT = 1, TQ_CAMERA_ROLE_CUSTOMER = 2, TQ_CAMERA_ROLE_SCENE = 4 };

/* Device texts (names and device paths) are at most this many characters
 * including the terminating NUL: a caller's buffer of this size always
 * holds them. Longer texts from a device are cut to fit. */
#define TQ_DEVICE_TEXT_MAX 256

/* What the known camera model of a device says about it. */
typedef struct CameraCfgInfo {
  uint16_t vendorId;    /* USB vendor id */
  uint16_t productId;   /* USB product id */
  uint32_t role;        /* TQ_CAMERA_ROLE_* mask; 0 for an unknown model */
  uint32_t reserved;    /* never written: the caller's value stays */
  uint32_t modelOption; /* option of the model, 0 for an unknown one */
} CameraCfgInfo;

/* Reports an arrival or removal: type TQ_DEVICE_VIDEO or TQ_DEVICE_AUDIO,
 * the device's index, event TQ_DEVICE_ARRIVED or TQ_DEVICE_REMOVED, and the
 * user value given to TqCreateDeviceMgr. Runs on the manager's thread with
 * no lock held: it may read the lists and create cameras, but must not
 * destroy the manager. */
typedef void (*DeviceNotifyProc)(TqDeviceMgr manager, int32_t type, int32_t index, int32_t event, void* user);

/* New manager on the calling thread. Every device present is reported
 * through notify (which may be null) before this returns and before the
 * handle is written, video devices first: the callback takes the manager from
 * its first argument. 3: null manager; 13: the calling thread has no event
 * loop to follow devices on (no application object). */
TQAPI TqResult TqCreateDeviceMgr(DeviceNotifyProc notify, void* user, TqDeviceMgr* manager);
/* Frees the manager. 6: not its thread; 10: a camera or microphone made
 * from it is not destroyed yet (also one whose device has gone); the manager
 * stays usable in both cases. */
TQAPI TqResult TqDestroyDeviceMgr(TqDeviceMgr manager);
/* Number of listed devices of the type. 3: type not 1 or 2, null count. */
TQAPI TqResult TqGetDeviceCount(TqDeviceMgr manager, int32_t type, int32_t* count);
/* The device's name, copied into name (room for TQ_DEVICE_TEXT_MAX
 * characters; always terminated); length (optional) receives the number of
 * characters plus 1. 3: index not in the list, null buffer; 13: the device
 * gives no name. */
TQAPI TqResult TqGetDeviceCameraName(TqDeviceMgr manager, int32_t index, wchar_t* name, int32_t* length);
/* The device path: the identity of the device, unique per device node and
 * stable while it stays in its USB port, carrying the USB ids as
 * "vid_XXXX&pid_YYYY" (hexadecimal). Copied as TqGetDeviceCameraName copies
 * the name. 3: as there; 13: no path. */
TQAPI TqResult TqGetDeviceCameraSerialNumber(TqDeviceMgr manager, int32_t index, wchar_t* path, int32_t* length);
/* The camera model of the device by its USB ids: ids, role and model option
 * (role and option 0 for an unknown model); the reserved field is left as it
 * was. 3: index not in the list, null info. */
TQAPI TqResult TqGetDeviceCameraCfgInfo(TqDeviceMgr manager, int32_t index, CameraCfgInfo* info);
/* Name and device path of a microphone, as for cameras. */
TQAPI TqResult TqGetDeviceMikeName(TqDeviceMgr manager, int32_t index, wchar_t* name, int32_t* length);
TQAPI TqResult TqGetDeviceMikeSerialNumber(TqDeviceMgr manager, int32_t index, wchar_t* path, int32_t* length);
/* New camera on the video device at index, with the device's current format
 * (Cameras below). The camera must be destroyed before the manager. 3: index
 * not in the list, null camera; 13: the device cannot be opened as a video
 * capture device. */
TQAPI TqResult TqCreateCamera(TqDeviceMgr manager, int32_t index, TqCamera* camera);

/* @@SECTION devices */

/* ------------------------------------------------------------------------ */
/* Cameras: stream, frames, stills, formats and properties                  */
/* ------------------------------------------------------------------------ */

/* A camera streams frames of one video device to the caller's callback, on
 * a streaming thread of its own, as 24-bit colour images (bottom-up rows,
 * B, G, R). The image given to a callback lives only until the callback
 * returns: copy what is kept, never destroy it. The next frame is not
 * delivered before the callback returns, so a slow callback lowers the rate;
 * a callback must not close, pause or destroy its own camera. Frames that
 * arrive damaged or cut short are dropped and the stream goes on.
 *
 * Stills: the camera's own button (a snapshot key on the device) makes the
 * next frame be delivered to the still callback as well.
 *
 * None of the camera exports compares the calling thread. */

/* Frame subtypes of CameraFormat. */
enum { TQ_CAMERA_SUBTYPE_OTHER = 0, TQ_CAMERA_SUBTYPE_YUY2 = 1, TQ_CAMERA_SUBTYPE_MJPG = 2 };

/* A video format: subtype, frames per second (truncated), width and height. */
typedef struct CameraFormat {
  int32_t subtype;
  int32_t frameRate;
  int32_t width;
  int32_t height;
} CameraFormat;

/* Format lists hold at most this many entries. */
#define TQ_CAMERA_FORMAT_MAX 64

/* Properties, 1 to 17. */
enum {
  TQ_CAMERA_BRIGHTNESS = 1,
  TQ_CAMERA_CONTRAST = 2,
  TQ_CAMERA_HUE = 3,
  TQ_CAMERA_SATURATION = 4,
  TQ_CAMERA_SHARPNESS = 5,
  TQ_CAMERA_GAMMA = 6,
  TQ_CAMERA_COLOR_ENABLE = 7,
  TQ_CAMERA_WHITE_BALANCE = 8,
  TQ_CAMERA_BACKLIGHT_COMPENSATION = 9,
  TQ_CAMERA_GAIN = 10,
  TQ_CAMERA_PAN = 11,
  TQ_CAMERA_TILT = 12,
  TQ_CAMERA_ROLL = 13,
  TQ_CAMERA_ZOOM = 14,
  TQ_CAMERA_EXPOSURE = 15,
  TQ_CAMERA_IRIS = 16,
  TQ_CAMERA_FOCUS = 17
};
typedef int32_t CameraProperty;

/* Property flags: automatic, manual (capabilities may have both). */
enum { TQ_CAMERA_PROPERTY_AUTO = 1, TQ_CAMERA_PROPERTY_MANUAL = 2 };

typedef struct CameraPropertyCap {
  int32_t minimum;
  int32_t maximum;
  int32_t step;
  int32_t defaultValue;
  int32_t capsFlags; /* TQ_CAMERA_PROPERTY_AUTO and/or _MANUAL */
} CameraPropertyCap;

typedef struct CameraPropertyValue {
  int32_t value;
  int32_t flags; /* TQ_CAMERA_PROPERTY_AUTO or TQ_CAMERA_PROPERTY_MANUAL */
} CameraPropertyValue;

/* Frame and still callbacks: the camera handle, the frame, the user value
 * given to the open call. */
typedef void (*CameraFrameProc)(TqCamera camera, TqImage image, void* user);
typedef void (*CameraStillProc)(TqCamera camera, TqImage image, void* user);

/* Stops a stream that is open and frees the camera; always 0 after the
 * common checks. */
TQAPI TqResult TqDestroyCamera(TqCamera camera);
/* The camera's device index in its manager's list; -1 once the device has
 * gone. 3: null index. */
TQAPI TqResult TqGetCameraIndex(TqCamera camera, int32_t* index);
/* Name and device path of the camera's device, as TqGetDeviceCameraName and
 * TqGetDeviceCameraSerialNumber give them; they still answer after the
 * device has gone. 3: null buffer; 13: no name or path. */
TQAPI TqResult TqGetCameraName(TqCamera camera, wchar_t* name, int32_t* length);
TQAPI TqResult TqGetCameraSerialNumber(TqCamera camera, wchar_t* path, int32_t* length);
/* The camera's model: ids, role, model option; reserved left as it was.
 * 3: null info. */
TQAPI TqResult TqGetCameraCfgInfo(TqCamera camera, CameraCfgInfo* info);
/* Starts streaming frames to frameProc. Returns once the first frame has
 * come from the device. 3: null callback; 14: a stream is open; 13: the
 * device cannot stream its current format or delivers no frame. */
TQAPI TqResult TqOpenCameraStream(TqCamera camera, CameraFrameProc frameProc, void* user);
/* The same, with stills from the camera's button going to stillProc as well.
 * 3: either callback null (nothing is started); otherwise as above. */
TQAPI TqResult TqOpenCameraStreamEx(TqCamera camera, CameraFrameProc frameProc, void* frameUser,
                                    CameraStillProc stillProc, void* stillUser);
/* Stops the stream and waits for a callback in progress. 0 also when no
 * stream is open; 13: the device refuses to stop (the stream stays). */
TQAPI TqResult TqCloseCameraStream(TqCamera camera);
/* Pauses and resumes the stream; no frames arrive while paused. 9: no
 * stream open; 13: the device refuses. */
TQAPI TqResult TqPauseCameraStream(TqCamera camera);
TQAPI TqResult TqResumeCameraStream(TqCamera camera);

/* The formats of the device (at most TQ_CAMERA_FORMAT_MAX; formats has room
 * for that many), each size at its fastest rate, subtype 0 for formats other
 * than YUY2 and MJPG. For a camera model whose largest size is above the
 * device's, one enlarged entry per subtype comes last (YUY2 first): choosing
 * it sets the device's largest size and scales every frame up on delivery.
 * 3: null formats or count; 13: the device does not answer. */
TQAPI TqResult TqGetCameraFormatCaps(TqCamera camera, CameraFormat* formats, int32_t* count);
/* Sets the format (an enlarged entry as above). A size, subtype or rate
 * that the device would change is refused. 3: null format, subtype not 1 or
 * 2, frame rate not above 0; 14: a stream is open; 13: the device refuses
 * (format and output size stay as they were). */
TQAPI TqResult TqSetCameraFormat(TqCamera camera, const CameraFormat* format);
/* The current format, with the chosen output size. 3: null format; 13: the
 * device does not answer. */
TQAPI TqResult TqGetCameraFormat(TqCamera camera, CameraFormat* format);
/* Range of a property. Properties may be read and set while streaming.
 * 3: property not 1..17, null out; 13: the device has no such control. */
TQAPI TqResult TqGetCameraPropertyCap(TqCamera camera, CameraProperty property, CameraPropertyCap* cap);
/* Sets a property: flags TQ_CAMERA_PROPERTY_AUTO switches its automatic
 * mode on; TQ_CAMERA_PROPERTY_MANUAL switches it off and sets the value.
 * 3: property not 1..17, null value, flags not 1 or 2; 13: no such control
 * or the device refuses. */
TQAPI TqResult TqSetCameraProperty(TqCamera camera, CameraProperty property, const CameraPropertyValue* value);
/* The current value and mode of a property. 3, 13: as above. */
TQAPI TqResult TqGetCameraProperty(TqCamera camera, CameraProperty property, CameraPropertyValue* value);

/* @@SECTION camera */

/* ------------------------------------------------------------------------ */
/* Microphone, speaker, media manager and recorder; fill light and camera dialogs */
/* ------------------------------------------------------------------------ */

/* Microphones. A microphone captures one audio device of a device manager's
 * audio list in 16- or 8-bit PCM and hands every 50 ms of sound to the
 * caller's callback on a capture thread of its own. None of the exports
 * compares the calling thread. */

typedef struct TqMikeRec* TqMike;

/* One PCM format: pcmFlag 1 (PCM), rate in Hz, 1 or 2 channels, 8 or 16
 * bits per sample of one channel. */
typedef struct MikeFormat {
  int32_t pcmFlag;
  int32_t sampleRate;
  int32_t channels;
  int32_t bitsPerSample;
} MikeFormat;

/* Format lists hold at most this many entries. */
#define TQ_MIKE_FORMAT_MAX 64

/* Receives one period of sound: the microphone, a voice wrapping the
 * samples (never null; it lives only until the callback returns: copy what
 * is kept, never destroy it), and the user value given to TqOpenMikeStream.
 * Runs on the capture thread; it must not close or destroy its own
 * microphone. */
typedef void (*MikeVoiceProc)(TqMike mike, TqVoice voice, void* user);

/* New microphone on the audio device at index, in 44100 Hz stereo 16-bit
 * when the device takes it, else its first listed format. It must be
 * destroyed before the manager. 3: index not in the list, null mike; 13: the
 * device cannot be opened for capture. */
TQAPI TqResult TqCreateMike(TqDeviceMgr manager, int32_t index, TqMike* mike);
/* Stops capture and frees the microphone; always 0 after the common checks,
 * also after its device has gone. 13: called from its own callback. */
TQAPI TqResult TqDestroyMike(TqMike mike);
/* The device index in the manager's audio list; -1 once the device has
 * gone. 3: null index. */
TQAPI TqResult TqGetMikeIndex(TqMike mike, int32_t* index);
/* Name and device path of the microphone's device, copied as
 * TqGetDeviceMikeName copies them (room for TQ_DEVICE_TEXT_MAX characters).
 * 3: null buffer; 13: no name or path. */
TQAPI TqResult TqGetMikeName(TqMike mike, wchar_t* name, int32_t* length);
TQAPI TqResult TqGetMikeSerialNumber(TqMike mike, wchar_t* path, int32_t* length);
/* The formats the device captures, out of 8000 to 48000 Hz, 1 or 2
 * channels, 8 or 16 bits, ordered by rate, then channels, then bits
 * (formats has room for TQ_MIKE_FORMAT_MAX). count may be null. 3: null
 * formats. */
TQAPI TqResult TqGetMikeFormatCaps(TqMike mike, MikeFormat* formats, int32_t* count);
/* Chooses the format the next capture uses. 3: null format, pcmFlag not 1,
 * rate not above 0, channels not 1 or 2, bits not 8 or 16; 14: capture is
 * open; 13: the device does not take the format. */
TQAPI TqResult TqSetMikeFormat(TqMike mike, const MikeFormat* format);
/* The chosen format. 3: null format. */
TQAPI TqResult TqGetMikeFormat(TqMike mike, MikeFormat* format);
/* Starts capture to voiceProc. 3: null callback; 14: capture is open (or
 * called from the callback); 13: the device does not start. */
TQAPI TqResult TqOpenMikeStream(TqMike mike, MikeVoiceProc voiceProc, void* user);
/* Stops capture and waits for a callback in progress. 0 also when capture
 * is not open; 13: called from the microphone's own callback. */
TQAPI TqResult TqCloseMikeStream(TqMike mike);

/* Speaker: plays PCM sound through the system's default sound output. A
 * voice's bytes are copied into a ring of 64 blocks of 1024 bytes and played
 * as the speaker's format (the voice's own shape is not compared); sound
 * plays in whole blocks, in order, starting as soon as the first block is
 * full. A write that finds the ring full waits for the device to take a
 * block. One thread at a time may use a speaker; none of the exports
 * compares the calling thread. */

typedef struct TqSpeakerRec* TqSpeaker;

/* New speaker for rate Hz, 1 or 2 channels, 8 or 16 bits. 3: null out,
 * rate not above 0, channels or bits another value, or a format the device
 * refuses; 13: no sound output can be opened. */
TQAPI TqResult TqCreateSpeaker(int32_t sampleRate, int32_t channels, int32_t bitsPerSample, TqSpeaker* speaker);
/* Stops playback and frees the speaker; always 0 after the common checks. */
TQAPI TqResult TqDestroySpeaker(TqSpeaker speaker);
/* Queues the voice's bytes; a block that is not full yet waits for the next
 * write. A block the device refuses is dropped and playback goes on with the
 * next one; the writes are not told. 3: null voice; 13: the device has taken
 * nothing for 3 seconds (the bytes not yet copied are dropped). */
TQAPI TqResult TqWriteVoiceToSpeaker(TqSpeaker speaker, TqVoice voice);
/* Stops playback at once and drops everything queued, also the block being
 * filled; the next write starts a new ring. Always 0 after the common
 * checks. */
TQAPI TqResult TqClearSpeakerVoice(TqSpeaker speaker);

/* Media manager and recorder. The media manager is the process's one
 * loader of FFmpeg (Debian's FFmpeg 5.1 libraries, loaded at run time from
 * the folder set by the key "LibPath" of section "MediaMgr" in TqBase.ini,
 * else by the system's library search). A recorder writes one video file:
 * 24-bit colour frames and 16-bit PCM sound, encoded with the default video
 * and audio codecs of the container that the file name's extension selects
 * (a name FFmpeg does not know is written as an MPEG program stream).
 *
 * Frames are stamped by a monotonic clock, counted (as the sound is) from
 * the recording's first frame or sound block: a frame that would not
 * advance the stamp (elapsed seconds x frame rate, rounded) is dropped with
 * 1. Sound is stamped by its samples, placed on the same clock by when it
 * is given: a voice is taken as the sound up to the moment it is given. It
 * follows on from the sound before while that keeps it within a block (the
 * voice's own length, at least 0.1 s) of that moment; further behind (a
 * microphone that paused, or one that delivers slower than its rate) the
 * gap is filled with silence, further ahead (one faster than its rate) the
 * voice's first samples are dropped, as many as put it ahead, and once
 * sound is being dropped it is dropped until it is at its time again. So
 * the sound in the file has no holes in any container and never drifts from
 * the frames by more than a block. Voices of any length up to 3 s, given up
 * to a second after their last sample, land at their time (see Pauses
 * below). A microphone's backlog given at once after a stall is sound
 * faster than its rate: its first voice is placed as the sound up to the
 * moment it is given (the stall's time before it holds silence), the voices
 * after it within a block of that, and the rest of the backlog is dropped,
 * each of those writes returning 0 all the same (a 10 s stall: about 9.9 s
 * dropped); the SDK log (channel "Description") has a line for each stretch
 * dropped, "Recorder: <seconds> s of sound dropped at <seconds> s into the
 * recording: ...". The file is
 * written under the file rules (at the top): under a hidden temporary name
 * in the given one's folder (".tqrec-" and six characters; in the temporary
 * folder where the file is written in place), and it gets its name (or its
 * content is written in place) when the recorder is destroyed. A recorder refused at creation
 * leaves no file and never touches a file that was there before.
 *
 * A recording cut short by a full disk: room on the disk is reserved ahead
 * of the file for each packet and for the trailer, so the file never ends
 * in part of a packet. The write whose packet finds no room and every later
 * one return 15 and encode nothing more; TqDestroyRecorder returns 15 and
 * keeps every packet written before as a finished file (trailer, index and
 * duration included) under the given name, replacing a file that was
 * there; the encoders' last pictures, held back for their look-ahead, may
 * not have reached it. No file is kept when it would hold no picture (no
 * sound, for a recording without video). With each such 15, errno holds
 * the system's reason (ENOSPC for a full disk, EFBIG past the process's
 * file size limit). Where the file system keeps no
 * reservations and a write fails all the same, the file is cut back to the
 * end of the last complete write instead; MP4 is written in fragments (one
 * from each key frame, every second for sound alone) so that it stays
 * readable then without its trailer.
 *
 * Pauses: a camera or microphone may give nothing for any time and come
 * back; every frame and sound block given before, during and after the
 * pause is in the file at its time, with silence for the sound's pause.
 * Packets go into the file in time order across the streams, so a stream's
 * packets wait in memory while the other stream may still bring earlier
 * ones. A camera given nothing for a second counts as paused: its encoder
 * gives up what it holds (its next frame starts afresh, as a key frame) and
 * the sound no longer waits for it. Sound given nothing for four seconds
 * (the longest voice a microphone is counted on to give, 3 s, given a
 * second late) is carried on with silence by the writes of frames, up to
 * four seconds before the present moment, never over the time of a voice
 * still to come. So while the camera pauses, what waits is at most about
 * two seconds of the sound's packets, and while the sound pauses about five
 * seconds of the frames' (measured with recorder_bench at 1920x1080, 30
 * frames a second and 2.7 Mbit/s, on 1 to 8 CPUs: over a pause of the
 * sound the packets waiting come to at most 1.1 to 1.25 MB, the same over
 * 20 s as over 60 s, and the process holds 1.2 to 1.5 MB more than as the
 * pause began; how much of that stays resident depends on the allocator's
 * pages, and up to about 3 MB has been seen. Over a 60 s pause of the
 * pictures 0.02 MB waits at most and the memory does not grow);
 * while frames come, sound also waits for the frames the video encoder
 * holds back (up to about 60). Without video, or with both streams paused, the silence
 * for a gap is encoded by the write of the sound that ends it (about a
 * second of work for every two to four minutes of gap).
 * The packets of one stream waiting for the other never exceed 32 MiB:
 * beyond that its writes return 7 and take nothing until the other stream
 * catches up. As both streams are placed by the clock, this happens only
 * while the other stream's writer stays inside a write, or where five
 * seconds of packets pass 32 MiB.
 *
 * FFmpeg's own messages at warning level and above go to the SDK log
 * (channel "Description", prefixed "FFmpeg: "); the others are dropped, and
 * nothing is printed on standard error.
 *
 * Images and sound may be written from two threads at once (one writing
 * images, one sound); TqDestroyRecorder must come after both have stopped.
 * None of the exports compares the calling thread. */

typedef struct TqMediaMgrRec* TqMediaMgr;
typedef struct TqRecorderRec* TqRecorder;

typedef struct RecorderVideoParams {
  int32_t bitRate;   /* bits per second, taken as unsigned */
  int32_t frameRate; /* frames per second, above 0; the stamps count in 1 / frameRate */
  int32_t width;     /* every frame's region of interest is exactly this size */
  int32_t height;
  int32_t imageType; /* 1 (24-bit colour); anything else: no video stream */
} RecorderVideoParams;

typedef struct RecorderAudioParams {
  int32_t bitRate;       /* bits per second, taken as unsigned */
  int32_t sampleRate;    /* Hz; sound must come at this rate */
  int32_t channels;      /* 1 or 2; anything else: no audio stream */
  int32_t bitsPerSample; /* 16; anything else: no audio stream */
} RecorderAudioParams;

/* Hands out the media manager, loading FFmpeg at the first call. Each
 * successful call must be matched by one TqDestroyMediaMgr. 3: null out,
 * flags not 0; 18: a library or one of its entry points is missing. */
TQAPI TqResult TqCreateMediaMgr(int32_t flags, TqMediaMgr* manager);
/* Gives back one TqCreateMediaMgr; the last frees FFmpeg once no recorder
 * remains open (each open recorder keeps it loaded). Always 0. */
TQAPI TqResult TqDestroyMediaMgr(TqMediaMgr manager);
/* New recorder writing `path`; video or audio may be null (not both). The
 * handle is written only on 0, and the caller destroys it. 3: null path or
 * out, no container for the name, or neither stream could be set up (bad
 * parameters, or no encoder takes them); 15: the path is a folder or a file
 * the caller may not write (file rules), or the file cannot be created in
 * its folder, its header cannot be written or the disk has no room for its
 * trailer (no file remains); 18: the manager's libraries are not loaded. */
TQAPI TqResult TqCreateRecorder(TqMediaMgr manager, const wchar_t* path, const RecorderVideoParams* video,
                                const RecorderAudioParams* audio, TqRecorder* recorder);
/* Encodes one frame: the image's region of interest, which must have the
 * configured size. 1: no video stream, or the frame comes too early (it is
 * dropped; nothing changes); 3: null image, not 24-bit colour, region of
 * another size (nothing changes); 7: the frames waiting for the sound are
 * at their bound, the sound's writer staying inside a write (see above;
 * the frame is dropped, nothing changes); 15:
 * the file could not be written (a full disk), by this write or an earlier
 * one: the recording has ended there (see above), and TqDestroyRecorder
 * keeps what was written before. */
TQAPI TqResult TqWriteImageToRecorder(TqRecorder recorder, TqImage image);
/* Encodes sound, placed by the moment of the call (see above); samples
 * short of one encoder frame wait for the next voice (those still waiting
 * at the end go as a last, shorter frame). 1: no audio stream; 3: null
 * voice, not 16 bits, another channel count than the recorder's; 7: the
 * sound waiting for the frames is at its bound, the frames' writer staying
 * inside a write (see above; the voice is dropped, nothing changes); 15:
 * the file could not be written, by this write or an earlier one (as for
 * images). */
TQAPI TqResult TqWriteVoiceToRecorder(TqRecorder recorder, TqVoice voice);
/* Finishes the file (the sound carried on with silence to the end of the
 * last frame), gives it its name and frees the recorder (also on
 * failure). 15: the disk had no room or a write failed, while recording or
 * while finishing: the file under the given name holds the recording up to
 * the last packet written and plays (no file when it would hold no picture,
 * or no sound without video; a file that was there before then stays as it
 * was). If even the renaming fails, the recording stays under its temporary
 * name. */
TQAPI TqResult TqDestroyRecorder(TqRecorder recorder);

/* Fill light of the camera models that carry one, switched through the
 * camera chip vendor's library (libSonixCamera.so in the SDK's folder),
 * loaded for each call. Switches are serialised between all threads and
 * processes of the user. Any thread; no stream needs to be open. Results
 * beyond the common checks: 18 the library or one of its entry points is
 * missing (looked for before the model is tested); 1 the camera is not a
 * fill-light model, or its chip does not initialise; 13 a chip register
 * cannot be read (nothing is written). */
TQAPI TqResult TqOpenCameraFillLight(TqCamera camera);
TQAPI TqResult TqCloseCameraFillLight(TqCamera camera);

/* Camera dialogs: modal dialogs of the SDK, run on the calling thread,
 * which must be the GUI thread of the application object, in simplified
 * Chinese (locales zh_CN, zh_SG), traditional Chinese (zh_TW, zh_HK, zh_MO)
 * or English. A camera destroyed while its dialog is open (for instance from
 * a device-removal callback) is left alone from then on; the dialog still
 * closes normally. Results beyond the common checks: 1 there is no
 * application object to show the dialog with; 6 not the GUI thread. What the
 * user chose is read from the camera afterwards (0 after OK and Cancel). */

/* The stream-format dialog: colour space (YUY2 or MJPG) and output size of
 * the camera's stream, set on Apply or OK (a camera that refuses, for
 * instance while streaming, keeps its format). owner may be null. */
TQAPI TqResult TqShowCameraPinDlg(TqCamera camera, TqWnd owner);
/* The property dialog: video proc-amp and camera-control properties,
 * written as the user moves a slider or ticks a box; Apply keeps the values
 * as the point that Cancel returns to (at first the values at opening). */
TQAPI TqResult TqShowCameraFilterDlg(TqCamera camera, TqWnd owner);

/* @@SECTION media */

/* ------------------------------------------------------------------------ */
/* Recognition engines: managers, barcode, certificates, OCR, face, fingerprint matchers */
/* ------------------------------------------------------------------------ */

/* Process-wide managers of the recognition engines. Each family's create
 * function hands out its one manager and counts a reference; the first
 * reference loads the engine, the matching destroy calls release them and
 * the last one unloads it. A manager handle belongs to its family: a handle
 * of another family (or any other pointer) given to an export gives 3, a
 * null one 4. Engines live in the folder named by "LibPath" of the family's
 * section of TqBase.ini (default: the SDK's own folder); packed engines
 * (".tqcdat") are unpacked into a private folder of the user while loaded.
 * Results beyond the common checks of every create: 3 for a null out
 * pointer or an unknown class id; 18 when the engine's library, container
 * or data file is missing; 19 when the engine refused to start. Calls made
 * after the last destroy find no engine: 16 unless stated otherwise. */

typedef struct TqBarcodeMgrRec* TqBarcodeMgr;
typedef struct TqBarcodeInfoRec* TqBarcodeInfo;
typedef struct TqRecognitionMgrRec* TqRecognitionMgr;
typedef struct TqRecognitionInfoRec* TqRecognitionInfo;
typedef struct TqOcrMgrRec* TqOcrMgr;
typedef struct TqOcrInfoRec* TqOcrInfo;
typedef struct TqFaceMgrRec* TqFaceMgr;
typedef struct TqFpMgrRec* TqFpMgr;

/* Class ids, compared exactly (case included). */
#define TQ_CLSID_BARCODE_MGR L"{BA47ECCC-2800-44AC-A074-2CB5EB0CD038}"
#define TQ_CLSID_OCR_MGR_DOCUMENT L"{C471E172-0DB4-44DC-852A-80CBDDB6F8EF}" /* documents to files */
#define TQ_CLSID_OCR_MGR_TEXT L"{74FC10E9-3CFD-4FF0-882E-BD189F6222FF}"     /* text of an image */
#define TQ_CLSID_FACE_MGR L"{5A1E8EF9-1792-4129-A0B7-6C0A21A769E2}"
#define TQ_CLSID_FP_MGR_ID_FPR L"{8C31111C-6849-45E4-87F7-647E350734E2}"
#define TQ_CLSID_FP_MGR_ZKFP L"{C19B738B-7775-4C8A-9515-951E43070BC6}"
#define TQ_CLSID_FP_MGR_OWN L"{07EE3F48-4EA2-46C6-878D-E4B9D266AF80}" /* the zvCapacitiveAlg matcher */

/* Barcode types. */
enum {
  TQ_BARCODE_UNKNOWN = 0,
  TQ_BARCODE_CODE39 = 39,
  TQ_BARCODE_CODE128 = 128,
  TQ_BARCODE_CODE93 = 93,
  TQ_BARCODE_CODABAR = 38,
  TQ_BARCODE_EAN13 = 13,
  TQ_BARCODE_EAN8 = 8,
  TQ_BARCODE_UPCA = 12,
  TQ_BARCODE_ITF = 25, /* 2 of 5 */
  TQ_BARCODE_PDF417 = 57,
  TQ_BARCODE_QRCODE = 64
};

/* Barcodes. classId null or TQ_CLSID_BARCODE_MGR. */
TQAPI TqResult TqCreateBarcodeMgr(const wchar_t* classId, TqBarcodeMgr* mgr);
/* Releases one reference; the last one unloads the engine. 0. */
TQAPI TqResult TqDestroyBarcodeMgr(TqBarcodeMgr mgr);
/* Decodes every barcode (up to 64) in the image's ROI into a new info,
 * which the caller frees with TqDestroyBarcodeInfo. 3: null image or out;
 * 16: no barcode (nothing written); 3 or 7: the work image could not be
 * made; 7 also when the engine ran out of memory while it decoded (the
 * picture was not wholly searched: never 16 then). */
TQAPI TqResult TqCreateBarcodeInfo(TqBarcodeMgr mgr, TqImage image, TqBarcodeInfo* info);
TQAPI TqResult TqDestroyBarcodeInfo(TqBarcodeInfo info);
TQAPI TqResult TqGetBarcodeCount(TqBarcodeInfo info, int32_t* count);
/* Type (TQ_BARCODE_...), text and corners of barcode `index`, in the
 * engine's order. Texts and corners belong to the info and live as long as
 * it does. Corners run clockwise from the top-left one, in pixels of the
 * ROI (origin at its top-left corner). 3: index not below the count, or a
 * null out. */
TQAPI TqResult TqGetBarcodeType(TqBarcodeInfo info, uint32_t index, int32_t* type);
TQAPI TqResult TqGetBarcodeText(TqBarcodeInfo info, uint32_t index, const wchar_t** text);
TQAPI TqResult TqGetBarcodeRegionPos(TqBarcodeInfo info, uint32_t index, const TqRegionPos** region);

/* Certificate kinds. */
enum {
  TQ_RECOGNITION_IDCARD = 1,
  TQ_RECOGNITION_DRIVER_LICENSE = 2,
  TQ_RECOGNITION_VEHICLE_LICENSE = 3,
  TQ_RECOGNITION_BUSINESS_LICENSE = 4
};

/* Certificate recognition of one kind (TQ_RECOGNITION_...). 3: flags not 0
 * or another type. */
TQAPI TqResult TqCreateRecognitionMgr(int32_t type, int32_t flags, TqRecognitionMgr* mgr);
TQAPI TqResult TqDestroyRecognitionMgr(TqRecognitionMgr mgr);
/* Recognises the whole image into a new info of labelled fields (labels in
 * Chinese, values as the engine read them), freed by the caller with
 * TqDestroyRecognitionInfo. 3: null image or out; 15: the image could not
 * be handed over; 16: the engine failed or recognised no known field (an
 * engine tells no reason); 7: memory ran out in the SDK. */
TQAPI TqResult TqCreateRecognitionInfo(TqRecognitionMgr mgr, TqImage image, TqRecognitionInfo* info);
TQAPI TqResult TqDestroyRecognitionInfo(TqRecognitionInfo info);
TQAPI TqResult TqGetRecognitionCount(TqRecognitionInfo info, int32_t* count);
/* Label and value of field `index`; they belong to the info. 3: index not
 * below the count, or a null out. */
TQAPI TqResult TqGetRecognitionTag(TqRecognitionInfo info, uint32_t index, const wchar_t** tag);
TQAPI TqResult TqGetRecognitionText(TqRecognitionInfo info, uint32_t index, const wchar_t** text);

/* Document formats of TqOcrToFile. */
enum {
  TQ_OCR_FORMAT_TEXT = 1,     /* plain UTF-8 text */
  TQ_OCR_FORMAT_HOCR = 2,     /* hOCR (XHTML with the words' boxes) */
  TQ_OCR_FORMAT_PDF = 3,      /* PDF: the picture with a searchable text layer */
  TQ_OCR_FORMAT_PDF_TEXT = 4  /* PDF: the text layer alone */
};

/* OCR. classId TQ_CLSID_OCR_MGR_TEXT (text of an image, TqCreateOcrInfo) or
 * TQ_CLSID_OCR_MGR_DOCUMENT (documents, TqOcrToFile); null tries the
 * document engine first and, when it cannot be loaded, the text engine,
 * returning the text engine's result. Each engine reports 2 for the other's
 * function. */
TQAPI TqResult TqCreateOcrMgr(const wchar_t* classId, TqOcrMgr* mgr);
TQAPI TqResult TqDestroyOcrMgr(TqOcrMgr mgr);
/* Reads the whole image's text into a new info, freed with
 * TqDestroyOcrInfo. 3: null image or out; 15: the image could not be handed
 * over; 16: the engine failed or read no text; 7: memory ran out, in the
 * SDK or in an engine that tells so (the shipped one does; never 16 then). */
TQAPI TqResult TqCreateOcrInfo(TqOcrMgr mgr, TqImage image, TqOcrInfo* info);
TQAPI TqResult TqDestroyOcrInfo(TqOcrInfo info);
/* The whole text (belongs to the info). 3: null out. */
TQAPI TqResult TqGetOcrPlainText(TqOcrInfo info, const wchar_t** text);
/* Always 1: the text is one piece. */
TQAPI TqResult TqGetOcrCount(TqOcrInfo info, int32_t* count);
/* Index 0 gives the whole text; 3 for any other index or a null out. */
TQAPI TqResult TqGetOcrText(TqOcrInfo info, uint32_t index, const wchar_t** text);
/* 2: the text has no region. */
TQAPI TqResult TqGetOcrRegionPos(TqOcrInfo info, uint32_t index, const TqRegionPos** region);
/* Recognises the whole image into a document file at `path` in the format
 * TQ_OCR_FORMAT_..., written under the file rules (at the top). 1: the
 * engine failed (or is not loaded); 3: null image or path, or another
 * format; 15: the image could not be handed over, or the document could not
 * be written at `path` (folder missing, an existing file the caller may not
 * write, a full disk). */
TQAPI TqResult TqOcrToFile(TqOcrMgr mgr, TqImage image, const wchar_t* path, int32_t format);

/* A face box: left, top, right, bottom (the engine's box enlarged by a
 * quarter of its size on every side and cut to the ROI, in pixels of the
 * ROI), then three further engine values. */
typedef struct FaceBox {
  int32_t values[7];
} FaceBox;
/* A face record: the seven values of FaceBox, eight further engine values,
 * -1, -1, one more engine value and 0. */
typedef struct FaceRecord {
  int32_t values[19];
} FaceRecord;

/* Live flag values. */
enum { TQ_FACE_LIVE_NOT_JUDGED = 0, TQ_FACE_NOT_LIVE = 1, TQ_FACE_LIVE = 2 };

/* Faces. classId null or TQ_CLSID_FACE_MGR. */
TQAPI TqResult TqCreateFaceMgr(const wchar_t* classId, TqFaceMgr* mgr);
TQAPI TqResult TqDestroyFaceMgr(TqFaceMgr mgr);
/* Finds the one face in the image's ROI (16 when there is none or more
 * than one; nothing is written then). Every output is optional: the box;
 * a feature buffer for TqGetFaceFeatureSimilarity (the caller frees it with
 * TqDestroyBuffer; null when the engine made none); the live flag, judged
 * with the second image (same ROI size, or null to judge the first alone).
 * 3: null image; 3 or 7: a work image could not be made (the second one's
 * 7 too, rather than a live flag left unjudged); 7 also when a feature
 * buffer could not be made, and no feature is handed over then. */
TQAPI TqResult TqDetectFace(TqFaceMgr mgr, TqImage image, TqImage image2, FaceBox* box, TqBuffer* feature,
                            int32_t* live);
/* As TqDetectFace with full records: found1 and found2 are set to 1 only
 * together with their record; record 2 and feature 2 come from the second
 * image, which is used only when live is asked for. */
TQAPI TqResult TqDetectFaceEx(TqFaceMgr mgr, TqImage image, TqImage image2, FaceRecord* record1, int32_t* found1,
                              FaceRecord* record2, int32_t* found2, TqBuffer* feature1, TqBuffer* feature2,
                              int32_t* live);
/* Several faces: 1 always (the engine finds one face at a time). */
TQAPI TqResult TqDetectMultiFace(TqFaceMgr mgr, TqImage image, TqImage image2, FaceBox* boxes, TqBuffer* features,
                                 int32_t* live, int32_t* count);
TQAPI TqResult TqDetectMultiFaceEx(TqFaceMgr mgr, TqImage image, TqImage image2, FaceRecord* records1,
                                   FaceRecord* records2, TqBuffer* features1, TqBuffer* features2, int32_t* count,
                                   int32_t* live);
/* Similarity in [0, 1] of two features made by this manager. 3: a null
 * argument, or a buffer shorter than the engine's feature; 13: the engine
 * failed; 18: the engine has no comparison. */
TQAPI TqResult TqGetFaceFeatureSimilarity(TqFaceMgr mgr, TqBuffer feature1, TqBuffer feature2, double* similarity);

/* Fingerprint matchers. classId TQ_CLSID_FP_MGR_...; null tries ID_Fpr,
 * then zkfp, then the zvCapacitiveAlg matcher and returns the last result
 * when none loads. Features work only with the matcher that made them. */
TQAPI TqResult TqCreateFpMgr(const wchar_t* classId, TqFpMgr* mgr);
TQAPI TqResult TqDestroyFpMgr(TqFpMgr mgr);
/* Feature of a finger image (the ROI, scaled to the engine's size; the
 * zkfp matcher reads the whole image). quality and feature are optional; the
 * feature buffer belongs to the caller (TqDestroyBuffer) and is null when
 * no feature could be made. 3: null image; 1 (zkfp only): extraction
 * failed. */
TQAPI TqResult TqDetectFp(TqFpMgr mgr, TqImage image, int32_t* quality, TqBuffer* feature);
/* *match = 1 when the features come from one finger at the threshold
 * (0 lax .. 1 strict), else 0. 3: a null argument, threshold outside
 * [0, 1] or a feature of the wrong size; 16 (ID_Fpr) or 1 (zkfp): the
 * engine failed. */
TQAPI TqResult TqCompareFpFeature(TqFpMgr mgr, TqBuffer feature1, TqBuffer feature2, double threshold,
                                  int32_t* match);
/* Similarity in [0, 1]; the zvCapacitiveAlg matcher decides without a score
 * and always gives 0. Results as TqCompareFpFeature. */
TQAPI TqResult TqGetFpFeatureSimilarity(TqFpMgr mgr, TqBuffer feature1, TqBuffer feature2, double* similarity);

/* @@SECTION recognition */

/* ------------------------------------------------------------------------ */
/* Viewer window                                                            */
/* ------------------------------------------------------------------------ */

/* Windows (TqWnd, see the shared types): exports that create, destroy, move
 * or restyle a window give 6 on any thread but the GUI application's. */

/* New plain top-level window of width x height pixels with the title (null:
 * none), shown at once, for programs without a toolkit of their own to
 * parent viewers and show windows to. The caller destroys it with
 * TqDestroyTopLevelWindow. 3: null out pointer, size below 1; 1: no GUI
 * application object; 6: not the GUI thread. */
TQAPI TqResult TqCreateTopLevelWindow(const wchar_t* title, int32_t width, int32_t height, TqWnd* window);
/* Destroys a window made by TqCreateTopLevelWindow with every window still
 * inside it. 3: not such a window (or already destroyed); 6: not the GUI
 * thread. */
TQAPI TqResult TqDestroyTopLevelWindow(TqWnd window);

/* ------------------------------------------------------------------------ */
/* The live viewer: a child window that shows the frames written to it,
 * turned, processed and watermarked, fitted or zoomed, with overlays.
 * Frame writing, clearing, the processing toggles and the watermark exports
 * work from any thread (the camera's streaming thread writes frames); the
 * exports marked "window thread" give 6 on any thread other than the one
 * that created the viewer, before they change anything. A destroyed viewer
 * handle gives 4. Colours are 0x00BBGGRR. */

typedef struct TqViewerRec* TqViewer;
typedef struct TqWatermarkRec* TqWatermark;

/* Events of ViewerNotifyProc. */
enum {
  TQ_VIEWER_EVENT_LAYOUT = 1,     /* layout made again; param 0, or the zoom ratio 0..10000 after a zoom */
  TQ_VIEWER_EVENT_ROI = 2,        /* region of interest set or cleared; param 0 */
  TQ_VIEWER_EVENT_FULLSCREEN = 3  /* full screen entered or left; param 0 */
};

/* Called on the viewer's window thread with no viewer lock held. */
typedef void (*ViewerNotifyProc)(TqViewer viewer, int32_t event, intptr_t param, void* user);

/* Orientation of the displayed frame relative to the written one. */
typedef int32_t ViewerDirection;
enum {
  TQ_VIEWER_DIRECTION_NORMAL = 1,        /* as written */
  TQ_VIEWER_DIRECTION_MIRROR = 2,        /* left-right mirrored */
  TQ_VIEWER_DIRECTION_FLIP = 3,          /* upside down */
  TQ_VIEWER_DIRECTION_LEFT = 4,          /* turned 90 degrees counter-clockwise */
  TQ_VIEWER_DIRECTION_RIGHT = 5,         /* turned 90 degrees clockwise */
  TQ_VIEWER_DIRECTION_LEFT_MIRROR = 6,   /* turned left, then mirrored */
  TQ_VIEWER_DIRECTION_RIGHT_MIRROR = 7,  /* turned right, then mirrored */
  TQ_VIEWER_DIRECTION_180 = 8            /* turned half round */
};

/* Colour modes of TqEnableViewerColorTransform. */
enum { TQ_VIEWER_COLOR_GRAY = 1, TQ_VIEWER_COLOR_BLACK_WHITE = 2 };

/* Region of interest in 1/10000 of the displayed frame's width (left, right)
 * and height (top, bottom). Valid when 0 <= left < right <= 10000 and
 * 0 <= top < bottom <= 10000. */
typedef struct RoiRatio {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} RoiRatio;

/* Watermark kinds, field mask bits and anchors of WatermarkInfo. */
enum { TQ_WATERMARK_IMAGE = 1, TQ_WATERMARK_TEXT = 2 };
enum {
  TQ_WATERMARK_MASK_IMAGE = 0x01,
  TQ_WATERMARK_MASK_TEXT = 0x02,
  TQ_WATERMARK_MASK_FONT = 0x04,
  TQ_WATERMARK_MASK_COLOR = 0x08,
  TQ_WATERMARK_MASK_OPACITY = 0x10,
  TQ_WATERMARK_MASK_POSITION = 0x20, /* position with x and y */
  TQ_WATERMARK_MASK_SIZE = 0x40
};
enum {
  TQ_WATERMARK_CUSTOM = 0,        /* top-left corner from x and y */
  TQ_WATERMARK_TOP_LEFT = 1,
  TQ_WATERMARK_TOP_RIGHT = 2,
  TQ_WATERMARK_BOTTOM_RIGHT = 3,
  TQ_WATERMARK_BOTTOM_LEFT = 4,
  TQ_WATERMARK_LEFT_MIDDLE = 5,
  TQ_WATERMARK_TOP_CENTRE = 6,
  TQ_WATERMARK_RIGHT_MIDDLE = 7,
  TQ_WATERMARK_BOTTOM_CENTRE = 8,
  TQ_WATERMARK_CENTRE = 9
};

#define TQ_WATERMARK_TEXT_CHARS 512

/* A watermark as the caller describes it. Only the fields whose mask bit is
 * set are read (the low 8 bits of mask count). The mark's size is
 * ((W + H) / 2) x size / 10000 pixels (at least 1) for a W x H displayed
 * frame: the width of an image mark (its height keeps the picture's aspect),
 * the font height of a text mark. A custom x of 0 puts the mark just outside
 * the left edge, 10000 just outside the right edge, 5000 centres it
 * (likewise y). Image marks are burnt in before the processing (they are
 * inverted and greyed with the frame), text marks after it (a time stamp
 * keeps its colour); later marks lie over earlier ones. */
typedef struct WatermarkInfo {
  int32_t type;      /* TQ_WATERMARK_IMAGE or TQ_WATERMARK_TEXT */
  int32_t mask;      /* TQ_WATERMARK_MASK_... bits of the fields given */
  TqImage image;     /* picture of an image mark; its ROI is copied */
  wchar_t text[TQ_WATERMARK_TEXT_CHARS]; /* text of a text mark, terminated within the array */
  TqFont font;       /* font of a text mark; copied, so it may be destroyed afterwards;
                        its escapement turns the text */
  uint32_t color;    /* text colour 0x00BBGGRR */
  int32_t opacity;   /* low byte: 0 invisible .. 255 opaque */
  int32_t position;  /* TQ_WATERMARK_CUSTOM or an anchor 1..9 */
  int32_t x;         /* custom place 0..10000 */
  int32_t y;
  int32_t size;      /* 0..10000 */
} WatermarkInfo;

/* Creates a viewer as a child window of parent, 1 x 1 at (-1, -1) until
 * TqSetViewerPosition; notify (optional) receives the viewer's events with
 * user. The viewer belongs to the calling thread, which must be the GUI
 * thread; the caller destroys it with TqDestroyViewer. 3: null out pointer
 * or parent not a window; 6: not the GUI thread; 1: no GUI application
 * object, or the window could not be made. */
TQAPI TqResult TqCreateViewer(TqWnd parent, ViewerNotifyProc notify, void* user, TqViewer* viewer);
/* Window thread. Stops everything the viewer runs, removes its watermarks
 * and frees it; frames being written on other threads meanwhile are dropped
 * safely. After a 6 nothing has been freed. */
TQAPI TqResult TqDestroyViewer(TqViewer viewer);
/* The viewer's window, to parent the caller's own overlay windows to. It
 * belongs to the viewer. Any thread. */
TQAPI TqResult TqGetViewerHWND(TqViewer viewer, TqWnd* window);
/* Shows (non-zero) or hides (0) the window. Any thread (the change is
 * carried to the window thread); always 0. */
TQAPI TqResult TqSetViewerVisible(TqViewer viewer, int32_t visible);
/* Window thread. Moves the window to the rectangle (parent coordinates);
 * the layout follows the new size. In full screen the window stays over
 * the screen and goes back to the last rectangle given. 3: null
 * rectangle, left >= right or top >= bottom (tested before the thread). */
TQAPI TqResult TqSetViewerPosition(TqViewer viewer, const TqRect* rect);
/* Window thread. Colour painted around the picture (default 0xC0AC00). */
TQAPI TqResult TqSetViewerBkColor(TqViewer viewer, uint32_t color);
/* Window thread. Background picture stretched over the whole window in
 * place of the colour: a copy of the image's ROI (null removes it). The old
 * picture goes first, so on a failed copy (7) there is none. */
TQAPI TqResult TqSetViewerBkImage(TqViewer viewer, TqImage image);
/* Window thread. Non-zero: the picture fills the window (aspect not kept);
 * 0: it is fitted. Drops any zoom and sends event 1. */
TQAPI TqResult TqSetViewerStretching(TqViewer viewer, int32_t stretch);
/* Window thread. Foreground picture stretched over the picture with its
 * alpha, or null to remove it; a copy of the image's ROI. 7 as for the
 * background picture. */
TQAPI TqResult TqSetViewerFrImage(TqViewer viewer, TqAlphaImage image);
/* Window thread. Foreground icon at its own size, centred at the top of the
 * picture (a recording badge), or null to remove it. */
TQAPI TqResult TqSetViewerFrIcon(TqViewer viewer, TqAlphaImage icon);
/* Window thread. Yellow text centred at the top of the picture (null or
 * empty removes it). */
TQAPI TqResult TqSetViewerFrText(TqViewer viewer, const wchar_t* text);
/* Any thread. Copies the image's ROI (grey widened to colour) as the new
 * frame, composes it with the viewer's orientation, watermarks, processing
 * and ROI on the calling thread and has the window repaint (repaints asked
 * while one is pending are folded into it). 3: null image; 3 or 7: the copy
 * could not be made (the previous frame stays). */
TQAPI TqResult TqWriteImageToViewer(TqViewer viewer, TqImage image);
/* Any thread. Drops the frames and overlays; the window shows the
 * background alone. Settings, watermarks and ROI stay. Always 0. */
TQAPI TqResult TqClearViewerImage(TqViewer viewer);
/* Any thread. Width, height and type of the displayed frame into those of
 * the outputs that are not null. 17: no frame displayed. */
TQAPI TqResult TqGetImageOfViewer(TqViewer viewer, int32_t* width, int32_t* height, int32_t* type);

/* Orientation. Window thread. Each turn acts on the picture as displayed
 * now; the ROI turns with the picture, the zoom is kept. */
TQAPI TqResult TqRotateViewerMirror(TqViewer viewer);
TQAPI TqResult TqRotateViewerFlip(TqViewer viewer);
TQAPI TqResult TqRotateViewerLeft(TqViewer viewer);
TQAPI TqResult TqRotateViewerRight(TqViewer viewer);
TQAPI TqResult TqRotateViewer180(TqViewer viewer);
/* Sets the orientation directly (ViewerDirection); the ROI follows. 3:
 * outside 1..8 (tested before the thread). */
TQAPI TqResult TqSetViewerDirection(TqViewer viewer, int32_t direction);
/* 3: null output. */
TQAPI TqResult TqGetViewerDirection(TqViewer viewer, int32_t* direction);

/* Processing toggles, any thread; each recomposes the last frame at once.
 * Order of the steps: inversion, denoising, background clearing, colour
 * mode. */
TQAPI TqResult TqEnableViewerReverse(TqViewer viewer);
TQAPI TqResult TqDisableViewerReverse(TqViewer viewer);
TQAPI TqResult TqEnableViewerDenoising(TqViewer viewer);
TQAPI TqResult TqDisableViewerDenoising(TqViewer viewer);
TQAPI TqResult TqEnableViewerClearBkgnd(TqViewer viewer);
TQAPI TqResult TqDisableViewerClearBkgnd(TqViewer viewer);
/* mode TQ_VIEWER_COLOR_GRAY or TQ_VIEWER_COLOR_BLACK_WHITE; 3 otherwise. */
TQAPI TqResult TqEnableViewerColorTransform(TqViewer viewer, int32_t mode);
TQAPI TqResult TqDisableViewerColorTransform(TqViewer viewer);

/* Watermarks, any thread; each recomposes the last frame at once.
 * Adds a watermark at the end of the list. An image mark needs mask bit
 * IMAGE and a non-null image; a text mark needs TEXT, FONT and COLOR, a
 * non-empty text terminated within the array and a live font; both need
 * OPACITY, POSITION and SIZE, a position 0..9 (x and y 0..10000 for 0) and a
 * size up to 10000. The handle belongs to the viewer and lasts until the
 * watermark is removed or cleared or the viewer destroyed. 3: null out
 * pointer or record, or a record that fails these tests (nothing added). */
TQAPI TqResult TqAddViewerWatermark(TqViewer viewer, const WatermarkInfo* info, TqWatermark* watermark);
/* 3: null watermark; 11: not a watermark of this viewer (also one already
 * removed). */
TQAPI TqResult TqRemoveViewerWatermark(TqViewer viewer, TqWatermark watermark);
TQAPI TqResult TqClearViewerWatermark(TqViewer viewer);
/* Changes the fields whose mask bits are set; a value that is not valid is
 * skipped without a result code. 3: null watermark or record, or a type
 * other than the watermark's; 11: not a watermark of this viewer. */
TQAPI TqResult TqUpdateViewerWatermark(TqViewer viewer, TqWatermark watermark, const WatermarkInfo* info);

/* @@SECTION viewer */

/* ------------------------------------------------------------------------ */
/* Viewer input, capture from the viewer and detection                      */
/* ------------------------------------------------------------------------ */

/* Capture from the viewer. Any thread. Each image handed out belongs to the
 * caller (TqDestroyImage). */
enum { TQ_VIEWER_CAPTURE_FLASH = 1, TQ_VIEWER_CAPTURE_SOUND = 2 };

/* A deep copy of the displayed frame (turned, watermarked and processed as
 * shown). 3: null out pointer; 17: no frame displayed; 7: no memory. */
TQAPI TqResult TqCreatePureImageFromViewer(TqViewer viewer, TqImage* image);
/* The same with green corner marks drawn on every region the detection
 * worker shows (a region with two equal neighbouring corners gets none). */
TQAPI TqResult TqCreateImageFromViewer(TqViewer viewer, TqImage* image);
/* The images of one capture into images[0..]: with regions detected, one
 * straightened image per region in the order shown (degenerate regions and
 * cuts that fail are skipped and not counted); without, the ROI of the
 * displayed frame, or the whole frame when no ROI is set. `images` must have
 * TQ_MAX_REGIONS slots; *count receives the number of images made (0 when
 * every region was degenerate). Flags: TQ_VIEWER_CAPTURE_FLASH flashes the
 * window for 100 ms, TQ_VIEWER_CAPTURE_SOUND plays the shutter sound.
 * 3: flags above 3, null array or count; 17: no frame displayed (no flash,
 * no sound); 7: the copy of the frame could not be made. */
TQAPI TqResult TqCreateImageFromViewerEx(TqViewer viewer, uint32_t flags, TqImage* images, int32_t* count);

/* Detection workers and move tracking. The exports are window-thread
 * exports (6 from any other thread, after the argument tests giving 3).
 * Callbacks run on the window thread with no viewer lock held; images,
 * texts and buffers handed to them are valid only during the call. */

/* States of a detection result. */
enum { TQ_VIEWER_DETECT_NO_FRAME = 1, TQ_VIEWER_DETECT_NOTHING = 2, TQ_VIEWER_DETECT_FOUND = 3 };

/* Called once, 2000 ms after the picture stopped moving. */
typedef void (*ViewerMoveTrackProc)(TqViewer viewer, void* user);
/* One decoded barcode: a crop of its box, its text and type (state 3), or
 * state 1 or 2 with null image, empty text and type 0. */
typedef void (*ViewerBarcodeInfoProc)(TqViewer viewer, int32_t state, TqImage image, const wchar_t* text,
                                      int32_t type, void* user);
/* One face: a crop of its box, its centre in 1/10000 of the frame, four
 * values of the engine's face record and its feature (state 3). */
typedef void (*ViewerFaceFeatureProc)(TqViewer viewer, int32_t state, TqImage image, int32_t centreX,
                                      int32_t centreY, int32_t value1, int32_t value2, int32_t value3,
                                      int32_t value4, TqBuffer feature, void* user);
/* The same with the live flag the engine returned with the second image. */
typedef void (*ViewerFaceFeatureExProc)(TqViewer viewer, int32_t state, TqImage image, int32_t centreX,
                                        int32_t centreY, int32_t value1, int32_t value2, int32_t value3,
                                        int32_t value4, TqBuffer feature, int32_t secondResult, void* user);

/* Starts the move-track worker: it compares the whole frame every 500 ms
 * and calls back once the picture has moved and then stood still for 2 s.
 * 3: null callback; 14: already on. */
TQAPI TqResult TqEnableViewerMoveTrack(TqViewer viewer, ViewerMoveTrackProc proc, void* user);
/* Stops and joins it (a pending callback is cancelled); 0 also when off. */
TQAPI TqResult TqDisableViewerMoveTrack(TqViewer viewer);
/* Detection workers: every 50 ms the frame's ROI is searched and what is
 * found is shown as corner marks (and cut out by the capture). One worker per
 * viewer: 14 while one runs (the first keeps running). The managers are
 * those of TqCreateBarcodeMgr and TqCreateFaceMgr, which the caller keeps
 * alive while the worker runs; 3: null manager or callback. */
TQAPI TqResult TqEnableViewerObjectDetect(TqViewer viewer);
TQAPI TqResult TqEnableViewerMultiObjectDetect(TqViewer viewer);
TQAPI TqResult TqEnableViewerBarcodeDetect(TqViewer viewer, TqBarcodeMgr mgr);
TQAPI TqResult TqEnableViewerFaceDetect(TqViewer viewer, TqFaceMgr mgr);
TQAPI TqResult TqEnableViewerMultiFaceDetect(TqViewer viewer, TqFaceMgr mgr);
/* These also hand each barcode or face to the callback, one at a time: the
 * worker waits until the callback of the last one has returned. With no
 * frame a state 1 result comes every pass, with nothing found state 2. */
TQAPI TqResult TqEnableViewerGetBarcodeInfoDetect(TqViewer viewer, TqBarcodeMgr mgr, int32_t showRegions,
                                                  ViewerBarcodeInfoProc proc, void* user);
TQAPI TqResult TqEnableViewerGetFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                  ViewerFaceFeatureProc proc, void* user);
TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetect(TqViewer viewer, TqFaceMgr mgr, int32_t showBoxes,
                                                       ViewerFaceFeatureProc proc, void* user);
/* With a second viewer (or null): its frame is the engine's second image and
 * the face found in it is shown on it. The two stay linked until this
 * viewer's detection is disabled, or the second viewer destroyed. 14 also
 * when either viewer is linked or busy, or second is the viewer itself. */
TQAPI TqResult TqEnableViewerGetFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                    int32_t showBoxes, ViewerFaceFeatureExProc proc, void* user);
TQAPI TqResult TqEnableViewerGetMultiFaceFeatureDetectEx(TqViewer viewer, TqViewer second, TqFaceMgr mgr,
                                                         int32_t showBoxes, ViewerFaceFeatureExProc proc, void* user);
/* Stops and joins the detection worker, whichever it is, and empties the
 * overlays; 0 also when none runs. */
TQAPI TqResult TqDisableViewerDetect(TqViewer viewer);

/* Input. Window-thread exports (6 elsewhere) unless marked. */

/* What a left-button drag does when no ROI is shown. */
enum { TQ_VIEWER_STATUS_PAN = 0, TQ_VIEWER_STATUS_DRAW_ROI = 1 };

/* Called at every expiry of the viewer's periodic timer. */
typedef void (*ViewerTimerProc)(TqViewer viewer, void* user);
/* Called when the left button goes down while drag-out is on: write up to
 * 64 NUL-terminated paths into `paths` (64 x 512 characters, zeroed), their
 * number into *count, and 1 into *deleteAfterDrop to have the files
 * deleted once a target has moved them. */
typedef void (*ViewerDragFilesProc)(TqViewer viewer, wchar_t (*paths)[512], int32_t* count,
                                    int32_t* deleteAfterDrop, void* user);

/* Sets the region of interest (null clears it); event 2. 3: a ratio outside
 * 0 <= left < right <= 10000, 0 <= top < bottom <= 10000. */
TQAPI TqResult TqSetViewerROIRatio(TqViewer viewer, const RoiRatio* ratio);
/* 3: null output; 17: no ROI set. */
TQAPI TqResult TqGetViewerROIRatio(TqViewer viewer, RoiRatio* ratio);
/* TQ_VIEWER_STATUS_...; 3 for any other value. */
TQAPI TqResult TqSetViewerStatus(TqViewer viewer, int32_t status);
TQAPI TqResult TqGetViewerStatus(TqViewer viewer, int32_t* status);
/* Zoom: one frame pixel per screen pixel; 1.2 times in or out (up to 20
 * times the frame, down to the fitted picture); or a ratio 0 (fitted) to
 * 10000 (20 times). Each sends event 1 with the zoom ratio; a zoom already
 * at its limit does nothing. 3: ratio above 10000. */
TQAPI TqResult TqSetViewerOriginal(TqViewer viewer);
TQAPI TqResult TqSetViewerZoomIn(TqViewer viewer);
TQAPI TqResult TqSetViewerZoomOut(TqViewer viewer);
TQAPI TqResult TqSetViewerZoomRatio(TqViewer viewer, int32_t ratio);
/* Full screen: the window becomes a frameless top-level window over its
 * screen, and goes back into its parent; event 3 on each change. Any
 * thread (carried to the window thread). */
TQAPI TqResult TqEnableViewerFullScreen(TqViewer viewer);
TQAPI TqResult TqDisableViewerFullScreen(TqViewer viewer);
/* 3: null output. */
TQAPI TqResult TqIsViewerFullScreen(TqViewer viewer, int32_t* fullScreen);
/* Periodic callback every intervalMs. 3: interval not positive or null
 * callback; 14: already on. */
TQAPI TqResult TqEnableViewerTimer(TqViewer viewer, int32_t intervalMs, ViewerTimerProc proc, void* user);
TQAPI TqResult TqDisableViewerTimer(TqViewer viewer);
/* Drag-out of files: while on, pressing the left button asks the callback
 * for files and drags them out (ROI editing and panning are off). 3: null
 * callback; 14: already on. */
TQAPI TqResult TqEnableViewerDragFiles(TqViewer viewer, ViewerDragFilesProc proc, void* user);
TQAPI TqResult TqDisableViewerDragFiles(TqViewer viewer);

/* @@SECTION viewerinput */

/* ------------------------------------------------------------------------ */
/* Show window                                                              */
/* ------------------------------------------------------------------------ */

/* A simple image display: a child window showing one image scaled down
 * with its aspect kept and centred over a background colour or a stretched
 * background picture. Images may be written, cleared and read from any
 * thread; the exports marked "window thread" give 6 on any other thread.
 * A destroyed show handle gives 4. */
typedef struct TqShowRec* TqShow;

/* Creates the show window as a child of parent, 1 x 1 at (-1, -1) until
 * TqSetShowPosition. It belongs to the calling thread, which must be the
 * GUI thread; the caller destroys it with TqDestroyShow. 3: null out pointer
 * or parent not a window; 6: not the GUI thread; 1: no GUI application
 * object, or the window could not be made. */
TQAPI TqResult TqCreateShow(TqWnd parent, TqShow* show);
/* Window thread. Drops the image and destroys the window and the record. */
TQAPI TqResult TqDestroyShow(TqShow show);
/* Shows (non-zero) or hides (0) the window. Any thread; always 0. */
TQAPI TqResult TqSetShowVisible(TqShow show, int32_t visible);
/* Window thread. 3: null rectangle, left >= right or top >= bottom (tested
 * before the thread). */
TQAPI TqResult TqSetShowPosition(TqShow show, const TqRect* rect);
/* Window thread. Background colour 0x00BBGGRR (default 0xC0AC00). */
TQAPI TqResult TqSetShowBkColor(TqShow show, uint32_t color);
/* Window thread. Background picture (a copy of the image's ROI), or null to
 * remove it. The old picture goes first: on a failed copy (7) there is none. */
TQAPI TqResult TqSetShowBkImage(TqShow show, TqImage image);
/* Any thread. Shows a copy of the image's ROI. 3: null image; the copy's
 * failure (3 or 7) leaves the old image shown. */
TQAPI TqResult TqWriteImageToShow(TqShow show, TqImage image);
/* Any thread. Drops the image. */
TQAPI TqResult TqClearShowImage(TqShow show);
/* Any thread. Width, height and type of the image into the outputs that
 * are not null. 17: no image. */
TQAPI TqResult TqGetImageOfShow(TqShow show, int32_t* width, int32_t* height, int32_t* type);
/* Any thread. A copy of the image the caller owns (TqDestroyImage).
 * 3: null out pointer; 17: no image; 7: no memory. */
TQAPI TqResult TqCreateImageFromShow(TqShow show, TqImage* image);

/* @@SECTION show */

/* ------------------------------------------------------------------------ */
/* Thumbnail strip                                                          */
/* ------------------------------------------------------------------------ */

/* The thumbnail strip: a child window listing files as tiles (a picture,
 * the file name, a check box), laid out in one row, one column or a grid.
 * Pictures of image files are made on a loader thread of the strip; a new
 * tile shows its kind's icon until then. The strip follows the folders of
 * its tiles: files renamed or deleted elsewhere update or remove their
 * tiles. Files are dragged out as a text/uri-list and dropped files become
 * tiles at the insertion mark.
 *
 * Every export but TqSetThumbnailVisible belongs on the thread that created
 * the strip (6 elsewhere); every callback arrives on that thread. A handle
 * that was destroyed counts as null (4). Item indices run 0 .. count - 1 in
 * display order. */

typedef struct TqThumbnailRec* TqThumbnail;

/* Layouts. */
enum {
  TQ_THUMBNAIL_ROW = 1,    /* one row, scrolling horizontally */
  TQ_THUMBNAIL_COLUMN = 2, /* one column, scrolling vertically */
  TQ_THUMBNAIL_GRID = 3    /* as many columns as fit, scrolling vertically */
};

/* What happens to the file of a removed tile. */
enum {
  TQ_THUMBNAIL_KEEP_FILE = 0,
  TQ_THUMBNAIL_DELETE_FILE = 1,
  TQ_THUMBNAIL_TRASH_FILE = 2 /* moved to the user's Trash */
};

/* Events of ThumbnailNotifyProc, with their param. */
enum {
  TQ_THUMBNAIL_EVENT_ZOOM = 1,         /* tile size changed; zoom ratio 0..10000 */
  TQ_THUMBNAIL_EVENT_DOUBLE_CLICK = 2, /* double-click on a tile or empty space; 0 */
  TQ_THUMBNAIL_EVENT_DELETE_KEY = 3,   /* Delete pressed; the strip removes nothing itself; 0 */
  TQ_THUMBNAIL_EVENT_DROP = 4,         /* a drop was handled, also when it added nothing; 0 */
  TQ_THUMBNAIL_EVENT_FILES_GONE = 5,   /* tiles removed because their files were deleted; 0 */
  TQ_THUMBNAIL_EVENT_CHECKS = 6,       /* ticked tiles may have changed; their number */
  TQ_THUMBNAIL_EVENT_RENAME_FAILED = 7 /* a typed name was not given to the file; the system's reason (errno) */
};

/* Menu item kinds of ThumbnailMenuItem. */
enum { TQ_THUMBNAIL_MENU_SEPARATOR = 0, TQ_THUMBNAIL_MENU_ITEM = 1, TQ_THUMBNAIL_MENU_GREYED = 2 };

/* Most records a context menu takes. */
#define TQ_THUMBNAIL_MENU_MAX 64

/* One entry of the context menu, filled by ThumbnailMenuProc. Records of
 * another kind are skipped. */
typedef struct ThumbnailMenuItem {
  wchar_t text[64];    /* shown text, terminated */
  wchar_t command[16]; /* handed to ThumbnailCommandProc when chosen, terminated */
  int32_t kind;        /* TQ_THUMBNAIL_MENU_... */
} ThumbnailMenuItem;

typedef void (*ThumbnailNotifyProc)(TqThumbnail thumbnail, uint32_t event, uint32_t param, void* user);
/* Fills the first records of `items` (TQ_THUMBNAIL_MENU_MAX of them, zero-
 * filled) and sets *count (0 on entry); a count above the maximum is cut to
 * it. Called when the user asks for the menu over a tile or empty space
 * (the right-button press has selected the tile or cleared the selection). */
typedef void (*ThumbnailMenuProc)(TqThumbnail thumbnail, ThumbnailMenuItem* items, int32_t* count, void* user);
/* A menu entry was chosen; `command` is valid during the call. */
typedef void (*ThumbnailCommandProc)(TqThumbnail thumbnail, const wchar_t* command, void* user);

/* Creates a strip of `mode` as a child of `parent`, at (-1, -1) and 1 x 1
 * pixel until TqSetThumbnailPosition. The callbacks are optional. The
 * calling thread must be the application's thread and runs an event loop.
 * 3: null out pointer, parent not a live window, mode not 1..3; 6: not the
 * application's thread. */
TQAPI TqResult TqCreateThumbnail(TqWnd parent, int32_t mode, ThumbnailNotifyProc notifyProc, void* notifyUser,
                                 ThumbnailMenuProc menuProc, void* menuUser, ThumbnailCommandProc commandProc,
                                 void* commandUser, TqThumbnail* thumbnail);
/* Stops the loader (pictures in the making are dropped), removes every tile
 * (files stay) and frees the strip. */
TQAPI TqResult TqDestroyThumbnail(TqThumbnail thumbnail);
/* Shows (visible not 0) or hides the strip. Any thread. */
TQAPI TqResult TqSetThumbnailVisible(TqThumbnail thumbnail, int32_t visible);
/* Moves and sizes the strip to `rect` in the parent's client pixels.
 * 3: null rectangle, or left >= right or top >= bottom. */
TQAPI TqResult TqSetThumbnailPosition(TqThumbnail thumbnail, const TqRect* rect);
/* Background colour 0x00BBGGRR (default 0xC0AC00). */
TQAPI TqResult TqSetThumbnailBkColor(TqThumbnail thumbnail, uint32_t color);
/* Background picture: a copy of the image's ROI, stretched over the strip
 * and tinted; null removes it. The codes of TqCloneImageEx when the copy
 * fails (no picture then). */
TQAPI TqResult TqSetThumbnailBkImage(TqThumbnail thumbnail, TqImage image);
/* Tiles grow (up to 236 x 187) or shrink (down to 74 x 91) one step. */
TQAPI TqResult TqSetThumbnailZoomIn(TqThumbnail thumbnail);
TQAPI TqResult TqSetThumbnailZoomOut(TqThumbnail thumbnail);
/* Tile size from a ratio 0..10000 (74 x 91 to 234 x 211). 3: out of range. */
TQAPI TqResult TqSetThumbnailZoomRatio(TqThumbnail thumbnail, int32_t ratio);
/* 3: null pointer. */
TQAPI TqResult TqGetThumbnailItemCount(TqThumbnail thumbnail, int32_t* count);
/* Appends a tile for the file or folder at `path` (a path already listed
 * moves to the end) and makes it the only selected tile and the current one.
 * Paths are compared exactly. 3: null or empty path; 12: the path is not
 * listed and nothing exists there. */
TQAPI TqResult TqAddThumbnailItem(TqThumbnail thumbnail, const wchar_t* path);
/* As TqAddThumbnailItem, at position index (0 .. count). A listed tile moved
 * from before index lands at index - 1. 3 also: index beyond the count. */
TQAPI TqResult TqInsertThumbnailItem(TqThumbnail thumbnail, const wchar_t* path, int32_t index);
/* Removes a tile; removeMode TQ_THUMBNAIL_KEEP_FILE, _DELETE_FILE or
 * _TRASH_FILE says what becomes of its file. A file that could not be
 * deleted or moved to the Trash (a read-only disk) keeps its tile: 15, with
 * errno the system's reason. A file already gone is no failure. 3: index
 * out of range or bad mode. */
TQAPI TqResult TqRemoveThumbnailItem(TqThumbnail thumbnail, int32_t index, int32_t removeMode);
/* Removes every tile with the same file handling; the tiles of files that
 * stayed stay (15, errno the reason of the last one). 3: bad mode. */
TQAPI TqResult TqRemoveThumbnailAllItems(TqThumbnail thumbnail, int32_t removeMode);
/* Copies the tile's full path, terminated, into buffer (room for capacity
 * characters) and, when length is not null, writes the path's length plus 1.
 * With a null buffer only the length is written: ask it first. Nothing is
 * ever written past capacity. 3: index out of range; then 6; then 3: null
 * buffer and null length, or a capacity too small for the path (the length
 * is still written). */
TQAPI TqResult TqGetThumbnailItemFileName(TqThumbnail thumbnail, int32_t index, wchar_t* buffer, int32_t capacity,
                                          int32_t* length);
/* state 1 selects the tile, 0 unselects it. 3: index out of range, state
 * not 0 or 1. */
TQAPI TqResult TqSetThumbnailItemState(TqThumbnail thumbnail, int32_t index, int32_t state);
TQAPI TqResult TqSetThumbnailAllItemsState(TqThumbnail thumbnail, int32_t state);
/* 1 when the tile is selected, else 0. 3: index out of range or null. */
TQAPI TqResult TqGetThumbnailItemState(TqThumbnail thumbnail, int32_t index, int32_t* state);
/* Stores the check value as given (0 clear, anything else ticked) and
 * reports TQ_THUMBNAIL_EVENT_CHECKS. 3: index out of range. */
TQAPI TqResult TqSetThumbnailItemCheck(TqThumbnail thumbnail, int32_t index, int32_t check);
TQAPI TqResult TqSetThumbnailAllItemsCheck(TqThumbnail thumbnail, int32_t check);
/* The stored check value. 3: index out of range or null. */
TQAPI TqResult TqGetThumbnailItemCheck(TqThumbnail thumbnail, int32_t index, int32_t* check);
/* The current tile (framed in blue). 3: null; 17: there is none. */
TQAPI TqResult TqGetThumbnailCurrentItem(TqThumbnail thumbnail, int32_t* index);
/* Opens the rename box over the current tile's name with the name up to its
 * last '.' selected. The new name applies when the box loses the focus or on
 * TqDisableThumbnailCurrentItemRename. A name with a '/', "." or ".."
 * (EINVAL), one longer than 259 characters (ENAMETOOLONG), one that exists
 * already (EEXIST) or one the file system refuses renames nothing and is
 * reported by event TQ_THUMBNAIL_EVENT_RENAME_FAILED, from the event loop
 * once the call that applied it has returned. The unchanged name, or none,
 * renames nothing and reports nothing. 17: no current tile. */
TQAPI TqResult TqEnableThumbnailCurrentItemRename(TqThumbnail thumbnail);
/* Applies the rename box (if open) and closes it. */
TQAPI TqResult TqDisableThumbnailCurrentItemRename(TqThumbnail thumbnail);
/* Makes the tile's picture again, or removes the tile when its file is gone.
 * 3: index out of range. */
TQAPI TqResult TqRefreshThumbnailItem(TqThumbnail thumbnail, int32_t index);
/* Removes every tile whose file is gone and remakes the other pictures. */
TQAPI TqResult TqRefreshThumbnailAllItems(TqThumbnail thumbnail);

/* @@SECTION thumbnail */

/* ------------------------------------------------------------------------ */
/* ID-info record and ID card readers                                       */
/* ------------------------------------------------------------------------ */

/* An IdInfo is the record of one read identity document: its kind, its
 * printed text in fixed fields, the face photo, the card's two fingerprint
 * records and, for resident identity cards, composed pictures of the card's
 * front and back. The getters hand out pointers and handles inside the
 * record (never copies), valid until the record is destroyed; they do not
 * check the record's kind (a field of another kind reads as an empty
 * string). */

typedef struct IdInfoRec* IdInfo;

/* IdInfoType: the kind of document; 0 until a card was parsed. */
typedef int32_t IdInfoType;
enum {
  TQ_IDI_TYPE_IDCARD = 1,   /* resident identity card */
  TQ_IDI_TYPE_IDCARD2 = 2,  /* foreigner's permanent residence card */
  TQ_IDI_TYPE_IDCARD3 = 3   /* Hong Kong, Macao and Taiwan residents' residence permit */
};

/* IdInfoTextField: the field ids of TqGetIdInfoText. The text of each is at
 * most the given number of characters (terminator excluded). Dates are
 * year, month and day in separate fields. Sex is "男" or "女", empty for a
 * card whose code is neither. */
typedef int32_t IdInfoTextField;
enum {
  /* Resident identity card. */
  TQ_IDI_NAME = 1,               /* 15 */
  TQ_IDI_SEX = 2,                /* 1 */
  TQ_IDI_NATION = 3,             /* 15; the nation's name, empty for an unknown code */
  TQ_IDI_BIRTH_YEAR = 4,         /* 7 */
  TQ_IDI_BIRTH_MONTH = 5,        /* 3; without a leading zero ("5", "10") */
  TQ_IDI_BIRTH_DAY = 6,          /* 3; without a leading zero */
  TQ_IDI_ADDRESS = 7,            /* 63 */
  TQ_IDI_ID_NUMBER = 8,          /* 31; citizen identity number */
  TQ_IDI_AUTHORITY = 9,          /* 15; issuing authority */
  TQ_IDI_VALID_FROM_YEAR = 10,   /* 7 */
  TQ_IDI_VALID_FROM_MONTH = 11,  /* 3; validity dates keep their zeros */
  TQ_IDI_VALID_FROM_DAY = 12,    /* 3 */
  TQ_IDI_VALID_TO_YEAR = 13,     /* 7; "长期" for a card without end (month and day empty) */
  TQ_IDI_VALID_TO_MONTH = 14,    /* 3 */
  TQ_IDI_VALID_TO_DAY = 15,      /* 3 */
  /* Foreigner's permanent residence card; every date keeps its zeros. */
  TQ_IDI2_ENGLISH_NAME = 31,     /* 63 */
  TQ_IDI2_SEX = 32,              /* 1 */
  TQ_IDI2_CARD_NUMBER = 33,      /* 15 */
  TQ_IDI2_NATIONALITY = 34,      /* 3; nationality code */
  TQ_IDI2_CHINESE_NAME = 35,     /* 15 */
  TQ_IDI2_VALID_FROM_YEAR = 36,  /* 7 */
  TQ_IDI2_VALID_FROM_MONTH = 37, /* 3 */
  TQ_IDI2_VALID_FROM_DAY = 38,   /* 3 */
  TQ_IDI2_VALID_TO_YEAR = 39,    /* 7 */
  TQ_IDI2_VALID_TO_MONTH = 40,   /* 3 */
  TQ_IDI2_VALID_TO_DAY = 41,     /* 3 */
  TQ_IDI2_BIRTH_YEAR = 42,       /* 7 */
  TQ_IDI2_BIRTH_MONTH = 43,      /* 3 */
  TQ_IDI2_BIRTH_DAY = 44,        /* 3 */
  TQ_IDI2_CARD_VERSION = 45,     /* 3 */
  TQ_IDI2_AUTHORITY_CODE = 46,   /* 7; issuing authority code */
  /* Hong Kong, Macao and Taiwan residence permit. */
  TQ_IDI3_NAME = 61,             /* 15 */
  TQ_IDI3_SEX = 62,              /* 1 */
  TQ_IDI3_BIRTH_YEAR = 63,       /* 7 */
  TQ_IDI3_BIRTH_MONTH = 64,      /* 3; without a leading zero */
  TQ_IDI3_BIRTH_DAY = 65,        /* 3; without a leading zero */
  TQ_IDI3_ADDRESS = 66,          /* 63 */
  TQ_IDI3_ID_NUMBER = 67,        /* 31 */
  TQ_IDI3_AUTHORITY = 68,        /* 15 */
  TQ_IDI3_VALID_FROM_YEAR = 69,  /* 7 */
  TQ_IDI3_VALID_FROM_MONTH = 70, /* 3 */
  TQ_IDI3_VALID_FROM_DAY = 71,   /* 3 */
  TQ_IDI3_VALID_TO_YEAR = 72,    /* 7 */
  TQ_IDI3_VALID_TO_MONTH = 73,   /* 3 */
  TQ_IDI3_VALID_TO_DAY = 74,     /* 3 */
  TQ_IDI3_PASS_NUMBER = 75,      /* 15 */
  TQ_IDI3_ISSUE_COUNT = 76       /* 7; kept as the card holds it, spaces included */
};

/* The kind of document. 3: null output. */
TQAPI TqResult TqGetIdInfoType(IdInfo info, int32_t* type);
/* The address of a field's text inside the record (possibly empty). 3: an id
 * that names no field (0, 16 to 30, 47 to 60, above 76) or a null output. */
TQAPI TqResult TqGetIdInfoText(IdInfo info, int32_t field, const wchar_t** text);
/* The face photo from the card (24-bit colour), null when it was not
 * decoded. 3: null output. */
TQAPI TqResult TqGetIdInfoFaceImage(IdInfo info, TqImage* image);
/* The card's two 512-byte fingerprint records, null when the card holds
 * none. Either output may be null; only those given are written. 3: both
 * null. */
TQAPI TqResult TqGetIdInfoFpFeature(IdInfo info, TqBuffer* first, TqBuffer* second);
/* The composed picture of the card's front (337 x 212, 24-bit colour), null
 * for documents of kinds 2 and 3. 3: null output. */
TQAPI TqResult TqGetIdInfoPositiveImage(IdInfo info, TqImage* image);
/* The composed picture of the card's back, as above. */
TQAPI TqResult TqGetIdInfoNegativeImage(IdInfo info, TqImage* image);
/* Frees a record the caller owns (from TqCreateIdInfo or TqCloneIdInfo)
 * with its pictures and buffers. */
TQAPI TqResult TqDestroyIdInfo(IdInfo info);
/* A deep copy that the caller owns and frees with TqDestroyIdInfo. 3: null
 * record (not 4) or null output; 7: a picture or buffer could not be copied
 * (nothing is handed out). */
TQAPI TqResult TqCloneIdInfo(IdInfo info, IdInfo* copy);

/* ID card readers. TqCreateIdReaderMgr opens the first of five reader
 * families that answers, in the order ZOvuderi, termb, CH9326 bridge,
 * CRT288x, sdtapi; each family loads its vendor libraries from the folder in
 * key "LibPath" of its section of TqBase.ini (IdReaderMgr for sdtapi, else
 * IdReaderMgr2 .. IdReaderMgr5 with the sub-folder "idreader2" ..
 * "idreader5" appended; default: the SDK's own folder), as files
 * lib<Name>.so (libsdtapi.so, libZOvuderi.so, libtermb.so, libCH9326DLL.so,
 * libCRT288x_Drv.so, and the photo decoder libWltRS.so beside all but
 * termb). Devices are numbered
 * from 0; a manager follows their arrival and removal and reports both
 * through its DevicePresenceCallback on the thread that created it (also
 * from inside TqCreateIdReaderMgr, for the devices present then). When a
 * device goes, it is reported with the index it had; then readers on it
 * read -1 as their index and every later device's index drops by one.
 * Arrivals are reported one second after the last hot-plug notice.
 *
 * A reader polls its device every 50 ms on a worker thread, either
 * detecting cards or reading them (one of the two at a time), and reports a
 * newly placed card once per placement through its callback on the thread
 * that created the reader (that thread must run an event loop). Start,
 * stop and destroy work only on that thread (6). A record handed to
 * IdCardReadCallback lives only during the call: keep a TqCloneIdInfo copy.
 * Holders' names and numbers are never written to the log. */

typedef struct TqIdReaderMgrRec* TqIdReaderMgr;
typedef struct TqIdReaderRec* TqIdReader;

/* A device of a manager came (event TQ_DEVICE_ARRIVED, its new index) or
 * went (TQ_DEVICE_REMOVED, the index it had; the events of the device
 * manager). Runs on the manager's creating thread with no lock held, so
 * it may create and destroy readers, and destroy the manager once it has no
 * readers left (no further report follows then). The device families of this SDK (ID
 * readers, fingerprint collectors, sign pads) all report through it; manager
 * is the reporting manager's handle. */
typedef void (*DevicePresenceCallback)(void* manager, int32_t index, int32_t event, void* user);
/* A card was placed on the reader. */
typedef void (*IdCardDetectCallback)(TqIdReader reader, void* user);
/* A newly placed card was read; info is freed when the callback returns. */
typedef void (*IdCardReadCallback)(TqIdReader reader, IdInfo info, void* user);

/* Characters TqGetIdReaderName writes (terminator included). */
#define TQ_IDREADER_NAME_CHARS 11
/* Most characters TqGetIdReaderSerialNumber writes (terminator included). */
#define TQ_IDREADER_SERIAL_CHARS 64

/* Opens the first reader family that has an open manager or whose probe
 * finds a device, and hands out its manager. callback may be null. 3: null
 * output; otherwise, when no family opens, the sdtapi family's code: 18 its
 * library (or the photo decoder) cannot be loaded, 19 no device answers. */
TQAPI TqResult TqCreateIdReaderMgr(DevicePresenceCallback callback, void* user, TqIdReaderMgr* manager);
/* Releases the devices and frees the manager. 6: not the creating thread;
 * 10: readers made from it are still open (the manager keeps working). */
TQAPI TqResult TqDestroyIdReaderMgr(TqIdReaderMgr manager);
/* Number of devices held. 3: null output. */
TQAPI TqResult TqGetIdReaderCount(TqIdReaderMgr manager, int32_t* count);
/* A reader on device `index`, owned by the calling thread. 3: null output or
 * an index the manager does not hold. */
TQAPI TqResult TqCreateIdReader(TqIdReaderMgr manager, int32_t index, TqIdReader* reader);
/* Stops the reader's loop, frees the cards it has read and not yet
 * delivered (no callback runs for them) and frees the reader. 6: not the
 * creating thread. */
TQAPI TqResult TqDestroyIdReader(TqIdReader reader);
/* The reader's device index, -1 once its device was removed. 3: null output. */
TQAPI TqResult TqGetIdReaderIndex(TqIdReader reader, int32_t* index);
/* Writes "TqIdDevice" with its terminator (the buffer holds
 * TQ_IDREADER_NAME_CHARS) and, when length is not null, 11. 3: null buffer. */
TQAPI TqResult TqGetIdReaderName(TqIdReader reader, wchar_t* buffer, int32_t* length);
/* Writes the reader module's identity with its terminator (at most
 * TQ_IDREADER_SERIAL_CHARS characters; the buffer holds that many) and, when
 * length is not null, the characters written with the terminator. 3: null
 * buffer; 13: the device does not answer. */
TQAPI TqResult TqGetIdReaderSerialNumber(TqIdReader reader, wchar_t* buffer, int32_t* length);
/* Starts detecting: callback runs once each time a card is placed. 3: null
 * callback; 6: not the creating thread; 14: a detect or read loop runs. */
TQAPI TqResult TqStartDetectIdCard(TqIdReader reader, IdCardDetectCallback callback, void* user);
/* Stops detecting; no callback runs after it returns. 0 when not detecting.
 * 6: not the creating thread. */
TQAPI TqResult TqStopDetectIdCard(TqIdReader reader);
/* Starts reading: each card placed is read once and handed to callback. A
 * read that fails is tried again in the next cycles while the card stays (a
 * few times, then not until it is placed again). 3, 6, 14 as above. */
TQAPI TqResult TqStartReadIdCard(TqIdReader reader, IdCardReadCallback callback, void* user);
/* Stops reading, as TqStopDetectIdCard. */
TQAPI TqResult TqStopReadIdCard(TqIdReader reader);
/* Reads the card on the reader now (any thread, also while a loop runs) into
 * a new record the caller owns. 3: null output; 13: no card, or the read
 * failed. */
TQAPI TqResult TqCreateIdInfo(TqIdReader reader, IdInfo* info);

/* @@SECTION idcard */

/* ------------------------------------------------------------------------ */
/* Certificate reader and certificate records                               */
/* ------------------------------------------------------------------------ */

/* Certificate reader: a desk device for passports, travel permits and
 * identity cards driven through three libraries loaded at run time from
 * the folder in "LibPath" of section "CertReco" of TqBase.ini (default: the
 * SDK's own folder) followed by "certReco/": libSPHCam_Com.so (the camera,
 * which photographs the page under ultraviolet, infrared and white light),
 * libtermb.so (the chip reader) and libIDCardOCR.so (the OCR engine). At
 * most one device is open per process. Each TqCertRecoReadInfo starts a
 * capture, reported on the opening thread (which must run an event loop) by
 * event TQ_CERTRECO_FIRST_PICTURE, then TQ_CERTRECO_RESULT with the record,
 * then TQ_CERTRECO_DONE once the picture files are deleted. */

typedef struct TqCertRecoDeviceRec* TqCertRecoDevice;
typedef struct CertRecoInfoRec* CertRecoInfo;

enum {
  TQ_CERTRECO_FIRST_PICTURE = 1, /* the first picture of a capture arrived */
  TQ_CERTRECO_DONE = 2,          /* the capture is finished, its files deleted */
  TQ_CERTRECO_RESULT = 3         /* the record of the capture */
};

/* Document types of a record besides the OCR engine's own codes. */
enum { TQ_CERTRECO_ID_CARD = 7, TQ_CERTRECO_PASSPORT = 8 };

/* An event of the device. info is set for TQ_CERTRECO_RESULT only and is
 * destroyed when the callback returns: keep a TqCloneCertRecoInfo copy. */
typedef void (*CertRecoCallback)(TqCertRecoDevice device, int32_t event, CertRecoInfo info, void* user);

/* Opens the device for the calling thread. 3: null callback or output;
 * 14: a device is already open; 18: a library cannot be loaded; 1: no
 * camera 1BCF:0B15, or it cannot be opened or started. A failed open leaves
 * nothing loaded. */
TQAPI TqResult TqOpenCertRecoDevice(CertRecoCallback callback, void* user, TqCertRecoDevice* device);
/* Stops the camera, delivers the events already queued (records are freed
 * after their callback), unloads the libraries and frees the device. 6: not
 * the opening thread. */
TQAPI TqResult TqCloseCertRecoDevice(TqCertRecoDevice device);
/* Starts a capture; its result arrives as events. 1: the camera refused. */
TQAPI TqResult TqCertRecoReadInfo(TqCertRecoDevice device);

/* The record's document type (0: nothing recognised). 3: null output. */
TQAPI TqResult TqGetCertRecoInfoType(CertRecoInfo info, int32_t* type);
/* The number of (tag, value) fields. 3: null output. */
TQAPI TqResult TqGetCertRecoInfoFieldCount(CertRecoInfo info, int32_t* count);
/* The tag / value of field index, valid while the record lives. 3: null
 * output or index not below the count. */
TQAPI TqResult TqGetCertRecoInfoFieldTag(CertRecoInfo info, int32_t index, const wchar_t** tag);
TQAPI TqResult TqGetCertRecoInfoFieldValue(CertRecoInfo info, int32_t index, const wchar_t** value);
/* The portrait and the ultraviolet, infrared and white-light pictures
 * (each may be null), owned by the record. 3: null output. */
TQAPI TqResult TqGetCertRecoInfoPhoto(CertRecoInfo info, TqImage* image);
TQAPI TqResult TqGetCertRecoInfoUltRaysImage(CertRecoInfo info, TqImage* image);
TQAPI TqResult TqGetCertRecoInfoInfRaysImage(CertRecoInfo info, TqImage* image);
TQAPI TqResult TqGetCertRecoInfoWhiteLightImage(CertRecoInfo info, TqImage* image);
/* A deep copy the caller owns. 3: null output; 7: no memory. */
TQAPI TqResult TqCloneCertRecoInfo(CertRecoInfo info, CertRecoInfo* copy);
/* Frees the record with its pictures. */
TQAPI TqResult TqDestroyCertRecoInfo(CertRecoInfo info);

/* @@SECTION certreader */

/* ------------------------------------------------------------------------ */
/* Fingerprint collectors                                                   */
/* ------------------------------------------------------------------------ */

/* Fingerprint collectors: USB fingerprint sensors of four vendor families,
 * each driven through its vendor's library loaded at run time from the
 * folder in "LibPath" of its TqBase.ini section ("FpCollectorMgr" for
 * zvCapacitiveDriver, "FpCollectorMgr2" ID_FprCap, "FpCollectorMgr3"
 * ZAZAPIt, "FpCollectorMgr4" libzkfp; default: the SDK's own folder), as
 * files lib<Name>.so. A manager serves one sensor, always at index 0, and
 * reports its arrival (one second after the last hot-plug notice) and its
 * removal through DevicePresenceCallback on the creating thread. A
 * collector runs one detection loop at a time on a worker thread and
 * reports each cycle's result on the creating thread (which must run an
 * event loop); the next report is made only after the callback of the
 * previous one returned. Images and buffers handed to a callback are freed
 * when it returns: keep TqCloneImage / TqCloneBuffer copies. */

typedef struct TqFpCollectorMgrRec* TqFpCollectorMgr;
typedef struct TqFpCollectorRec* TqFpCollector;

/* Class ids of the families. */
#define TQ_CLSID_FP_COLLECTOR_ZKFP L"{84773D6D-5774-4832-80CD-9338E5EEBF7D}"
#define TQ_CLSID_FP_COLLECTOR_ID_FPRCAP L"{2CE1F236-B195-4993-8AEF-AC338B5B8BCC}"
#define TQ_CLSID_FP_COLLECTOR_ZV L"{97B442B8-DC92-4B7C-89D9-49D6763DF33B}"
#define TQ_CLSID_FP_COLLECTOR_ZAZ L"{270961EA-7440-48BC-85CB-47DBC4A137B4}"

/* Detection states of a report. */
enum {
  TQ_FP_NO_FINGER = 1,    /* the sensor is empty (or the capture failed) */
  TQ_FP_SAME_FINGER = 2,  /* the finger reported already still lies there */
  TQ_FP_NEW_FINGER = 3    /* a new finger: the report carries its image and results */
};

/* Characters TqGetFpCollectorName writes (terminator included). */
#define TQ_FPCOLLECTOR_NAME_CHARS 11
/* Most characters TqGetFpCollectorSerialNumber writes (terminator included). */
#define TQ_FPCOLLECTOR_SERIAL_CHARS 100

/* Template and feature loops: image and buffer are null unless state is
 * TQ_FP_NEW_FINGER (buffer also null when no feature could be made). */
typedef void (*FpCollectorBufferCallback)(TqFpCollector collector, int32_t state, TqImage image, TqBuffer buffer,
                                          void* user);
/* Compare loop: matchA/matchB 1 when the finger matches stored feature A/B. */
typedef void (*FpCollectorCompareCallback)(TqFpCollector collector, int32_t state, TqImage image, int32_t matchA,
                                           int32_t matchB, void* user);
/* Similarity loop: similarities with stored features A and B in 0..1. */
typedef void (*FpCollectorSimilarityCallback)(TqFpCollector collector, int32_t state, TqImage image,
                                              double similarityA, double similarityB, void* user);

/* Opens the family of classId (null: the first of libzkfp, ID_FprCap,
 * zvCapacitiveDriver, ZAZAPIt whose sensor answers) and hands out its
 * manager; a sensor present is reported from inside the call. callback may
 * be null. 3: null output or unknown class id; 18: the library cannot be
 * loaded; 19: no sensor answers (probing, or libzkfp's start-up failed);
 * 1: libzkfp has no reader or database. Probing returns the ZAZAPIt code. */
TQAPI TqResult TqCreateFpCollectorMgr(const wchar_t* classId, DevicePresenceCallback callback, void* user,
                                      TqFpCollectorMgr* manager);
/* Frees the manager. 6: not the creating thread; 10: collectors made from
 * it are still open (the manager keeps working). */
TQAPI TqResult TqDestroyFpCollectorMgr(TqFpCollectorMgr manager);
/* 1 while the sensor is present, else 0. 3: null output. */
TQAPI TqResult TqGetFpCollectorCount(TqFpCollectorMgr manager, int32_t* count);
/* A collector on the sensor, owned by the calling thread. 3: null output,
 * index other than 0 or no sensor present. */
TQAPI TqResult TqCreateFpCollector(TqFpCollectorMgr manager, int32_t index, TqFpCollector* collector);
/* Stops the loop, frees the reports still queued (no callback runs for
 * them) and frees the collector. 6: not the creating thread. */
TQAPI TqResult TqDestroyFpCollector(TqFpCollector collector);
/* 0, or -1 once the sensor was removed. 3: null output. */
TQAPI TqResult TqGetFpCollectorIndex(TqFpCollector collector, int32_t* index);
/* Writes "TqFpDevice" with its terminator (TQ_FPCOLLECTOR_NAME_CHARS) and,
 * when length is not null, 11. 3: null buffer. */
TQAPI TqResult TqGetFpCollectorName(TqFpCollector collector, wchar_t* buffer, int32_t* length);
/* Writes the sensor's serial text with its terminator (at most
 * TQ_FPCOLLECTOR_SERIAL_CHARS characters; "00000000" for all but the
 * zvCapacitiveDriver family) and, when length is not null, its characters
 * with the terminator. 3: null buffer; 13: the sensor does not answer. */
TQAPI TqResult TqGetFpCollectorSerialNumber(TqFpCollector collector, wchar_t* buffer, int32_t* length);
/* Captures once into a new 8-bit grey image the caller owns (any thread,
 * also while a loop runs). 3: null output; 13: no finger imaged. */
TQAPI TqResult TqCreateImageFromFpCollector(TqFpCollector collector, TqImage* image);
/* Starts the template loop: each new finger's feature from matcher's
 * DetectFp (with a quality). 3: null callback or matcher (libzkfp: a null
 * matcher uses the reader's own template); 6: not the creating thread;
 * 14: a loop of any kind runs. */
TQAPI TqResult TqEnableFpCollectorGetFpTemplateDetect(TqFpCollector collector, TqFpMgr matcher,
                                                      FpCollectorBufferCallback callback, void* user);
/* Starts the feature loop; as above. */
TQAPI TqResult TqEnableFpCollectorGetFpFeatureDetect(TqFpCollector collector, TqFpMgr matcher,
                                                     FpCollectorBufferCallback callback, void* user);
/* Starts the compare loop: each new finger against the stored features A
 * and B (copied; either may be null) at threshold. 3 as above, both
 * features null, or threshold outside [0, 1]; 6; 14. */
TQAPI TqResult TqEnableFpCollectorCompareFpDetect(TqFpCollector collector, TqFpMgr matcher, TqBuffer featureA,
                                                  TqBuffer featureB, double threshold,
                                                  FpCollectorCompareCallback callback, void* user);
/* Starts the similarity loop: as the compare loop without a threshold. */
TQAPI TqResult TqEnableFpCollectorGetFpSimilarityDetect(TqFpCollector collector, TqFpMgr matcher,
                                                        TqBuffer featureA, TqBuffer featureB,
                                                        FpCollectorSimilarityCallback callback, void* user);
/* Stops the running loop (0 also when none runs); no callback runs after it
 * returns. 6: not the creating thread. */
TQAPI TqResult TqDisableFpCollectorDetect(TqFpCollector collector);

/* @@SECTION fpcollector */

/* ------------------------------------------------------------------------ */
/* Sign pad, peripheral and sign screen                                     */
/* ------------------------------------------------------------------------ */

/* Sign pads: a USB signature tablet with a pen, driven through its vendor's
 * library mcu_Sign (the file libmcu_Sign.so in the folder of key "LibPath"
 * of section SignPadMgr of TqBase.ini; default: the SDK's own folder). A
 * manager follows the pad's arrival and removal (at most one pad, index 0)
 * like the ID reader managers, through DevicePresenceCallback. A pad handle
 * turns the pen's samples into a signature image 1280 pixels wide (24-bit,
 * black strokes on white, the pen 1 to 10 pixels wide with the pressure) and
 * reports every stroke and the pad's clear, confirm and cancel on the
 * thread that created the handle (which must run an event loop). One
 * signing runs at a time in the whole process. */

typedef struct TqSignPadMgrRec* TqSignPadMgr;
typedef struct TqSignPadRec* TqSignPad;

/* Signing events: 0 a stroke segment was drawn, 1 cleared, 2 confirmed (the
 * image holds the signature), 3 cancelled; 2 and 3 end the signing, before
 * the callback runs (so it may start a new one). image is a copy of the
 * whole signature at that moment (white after 1 and 3; null for a pad whose
 * rectangle gives no image), freed when the callback returns: keep a
 * TqCloneImage copy. */
typedef void (*SignPadCallback)(TqSignPad pad, int32_t event, TqImage image, void* user);

/* Loads the library (for the first manager) and reports a pad present now
 * from inside the call. callback may be null. 3: null output; 18: the
 * library cannot be loaded. */
TQAPI TqResult TqCreateSignPadMgr(DevicePresenceCallback callback, void* user, TqSignPadMgr* manager);
/* 6: not the creating thread; 10: pads made from it are still open. */
TQAPI TqResult TqDestroySignPadMgr(TqSignPadMgr manager);
/* 1 while the pad is connected, else 0. 3: null output. */
TQAPI TqResult TqGetSignPadCount(TqSignPadMgr manager, int32_t* count);
/* A pad handle owned by the calling thread. 3: null output, no pad
 * connected, or an index other than 0. */
TQAPI TqResult TqCreateSignPad(TqSignPadMgr manager, int32_t index, TqSignPad* pad);
/* Cancels a signing of this pad (the callback gets event 3 first), drops
 * the reports not yet delivered and frees the handle. 6: not the creating
 * thread. */
TQAPI TqResult TqDestroySignPad(TqSignPad pad);
/* 0, or -1 once the pad was removed. 3: null output. */
TQAPI TqResult TqGetSignPadIndex(TqSignPad pad, int32_t* index);
/* 2: pads report no name; nothing is written. */
TQAPI TqResult TqGetSignPadName(TqSignPad pad, wchar_t* buffer, int32_t* length);
/* 2: pads report no serial number; nothing is written. */
TQAPI TqResult TqGetSignPadSerialNumber(TqSignPad pad, wchar_t* buffer, int32_t* length);
/* Starts signing: the pad is told to start and callback gets the events.
 * An earlier confirmed signature stays on the image until a clear or
 * cancel. 3: null callback; 6: not the creating thread; 14: a signing runs
 * in the process (this pad's included); 13: the pad refused. */
TQAPI TqResult TqStartSignPad(TqSignPad pad, SignPadCallback callback, void* user);
/* As if the pad's key was pressed: event 1 clear, 2 confirm, 3 cancel; the
 * pad is told so and the callback runs before this returns. 3: another
 * event; 6: not the creating thread; 9: no signing on this pad; 13: the pad
 * refused (nothing else happens). */
TQAPI TqResult TqTriggerSignPadEvent(TqSignPad pad, int32_t event);

/* Peripheral manager: an advertisement display on USB (HID, vendor and
 * product ids 0x206D/0x0003 or 0x0471/0x0017, 1025-byte reports). Each
 * request is one JSON message; the calling thread waits up to 3 s for the
 * display's answer to that request (requests of one manager take turns).
 * Every function answers 3, not 4, for a null manager. Message ids are kept
 * per user in <config>/Tq/Cfg/TqGlobal.ini, section "Protocal", key
 * "HIDCmdId". */

typedef struct TqPeripheralMgrRec* TqPeripheralMgr;

/* Most characters TqPeripheralGetDeviceSN writes (terminator included); a
 * longer serial number is cut. */
#define TQ_PERIPHERAL_SERIAL_CHARS 64

/* Opens the first display found. 3: null output; 1: no display (nothing is
 * handed out). */
TQAPI TqResult TqCreatePeripheralMgr(TqPeripheralMgr* manager);
/* Closes the display and frees the manager. 3: null manager. */
TQAPI TqResult TqDestroyPeripheralMgr(TqPeripheralMgr manager);
/* Asks the display for its serial number and writes it with its terminator
 * (the buffer holds TQ_PERIPHERAL_SERIAL_CHARS) and, when length is not
 * null, the characters written with the terminator. 3: null manager or
 * buffer; 1: not sent, no answer in time (buffer untouched), or the display
 * reported a failure (the serial number of its answer is still written). */
TQAPI TqResult TqPeripheralGetDeviceSN(TqPeripheralMgr manager, wchar_t* buffer, int32_t* length);
/* Hands the display `count` pictures (each stream holds one encoded picture
 * file, read whole; a null stream sends an empty picture) to show in turn
 * every `interval` (the display's unit). The streams stay the caller's.
 * 3: null manager or pictures, or count 0; 1 as above. */
TQAPI TqResult TqPeripheralUpdateAdverts(TqPeripheralMgr manager, TqStream* pictures, uint32_t count,
                                         uint32_t interval);
/* Tells the display to stop what it shows. 3: null manager; 1 as above. */
TQAPI TqResult TqPeripheralCancel(TqPeripheralMgr manager);

/* Sign screen: drives the sign-screen program, an outside program of the
 * same user that shows pages on which a person signs, gives a score, reads
 * a PDF or HTML document or sees advertisement pictures. The program takes
 * commands at the local endpoint "TqSignScreenMainFrame": the stream socket
 * TqSignScreenMainFrame.sock in $XDG_RUNTIME_DIR (else $TMPDIR/tq-<uid>).
 * Each block is, little-endian, u32 tag 0, u32 reply-name length, u32 data
 * length, the name of the sender's own endpoint, the UTF-8 JSON data; the
 * taker answers with an i64 (the page id for page commands). The program
 * sends its events the same way back to the endpoint named in the
 * commands. Processes of other users are refused on both sides. Events
 * arrive on the thread
 * that created the manager, which must run an event loop; a command called
 * on that thread takes the program's events while it waits, so callbacks
 * may run inside the command. Paths are sent as UTF-8 JSON strings.
 * Results of the commands beyond the common checks: 9 the manager has no
 * endpoint of its own; 1 the program is not running, belongs to another
 * user, or did not answer within 10 s. */

typedef struct TqSignScreenMgrRec* TqSignScreenMgr;

/* Page events: 1 "update", 2 "close", 3 "timeout". */
typedef void (*SignScreenPageCallback)(TqSignScreenMgr manager, int32_t pageId, int32_t event, void* user);
/* Signing events: 0 a stroke point was drawn, 1 signing restarted, 2
 * confirmed, 3 cancelled, 4 "signenter", 5 "signleave", 6 "signembed".
 * image is the manager's signature (opaque white, drawn in black; null while
 * there is none), valid during the call; copy it with
 * TqSignScreenCreateSignImage. */
typedef void (*SignScreenSignCallback)(TqSignScreenMgr manager, int32_t pageId, int32_t event, TqAlphaImage image,
                                       void* user);
/* Evaluation events: 0 a score was given, 1 the evaluation was confirmed. */
typedef void (*SignScreenEvalCallback)(TqSignScreenMgr manager, int32_t pageId, int32_t event, int32_t score,
                                       void* user);

/* New manager owned by the calling thread; any callback may be null. A
 * callback may destroy the manager (no callback follows then). 3: null
 * output. */
TQAPI TqResult TqCreateSignScreenMgr(SignScreenPageCallback pageCallback, void* pageUser,
                                     SignScreenSignCallback signCallback, void* signUser,
                                     SignScreenEvalCallback evalCallback, void* evalUser, TqSignScreenMgr* manager);
/* Frees the manager and its signature (nothing is sent to the program).
 * 6: not the creating thread (the manager stays usable). */
TQAPI TqResult TqDestroySignScreenMgr(TqSignScreenMgr manager);
/* A copy of the signature drawn so far, which the caller owns. 3: null
 * output or no signature (none drawn yet, or its page was closed or
 * updated). */
TQAPI TqResult TqSignScreenCreateSignImage(TqSignScreenMgr manager, TqAlphaImage* image);
/* Page commands: the program opens a page and answers with its id, written
 * to pageId (when not null; 0 when the command was not delivered). 0 for a
 * page id other than 0, else 1. timeout and penWidth are passed on in the
 * program's units. A null path is sent as an empty one. */
TQAPI TqResult TqSignScreenShowSignPage(TqSignScreenMgr manager, uint32_t timeout, int32_t* pageId);
TQAPI TqResult TqSignScreenShowEvalPage(TqSignScreenMgr manager, uint32_t timeout, int32_t* pageId);
TQAPI TqResult TqSignScreenShowPdfPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t timeout,
                                       int32_t* pageId);
TQAPI TqResult TqSignScreenShowHtmlPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t timeout,
                                        int32_t* pageId);
TQAPI TqResult TqSignScreenShowPdfSignPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t penWidth,
                                           uint32_t timeout, int32_t* pageId);
/* As above; signedPath names where the program stores the signed document. */
TQAPI TqResult TqSignScreenShowPdfWWSignPage(TqSignScreenMgr manager, const wchar_t* path, const wchar_t* signedPath,
                                             uint32_t penWidth, uint32_t timeout, int32_t* pageId);
/* Has the program show the pictures at `paths` (count entries; null only
 * when count is 0; a null entry is sent empty) in turn every `interval`.
 * 3: null paths with a count. */
TQAPI TqResult TqSignScreenUpdateAdverts(TqSignScreenMgr manager, const wchar_t** paths, uint32_t count,
                                         uint32_t interval);
/* Tells the program to close what it shows. */
TQAPI TqResult TqSignScreenCancel(TqSignScreenMgr manager);

/* @@SECTION signpad */

#ifdef __cplusplus
}
#endif

#endif /* TQBASE_H */
