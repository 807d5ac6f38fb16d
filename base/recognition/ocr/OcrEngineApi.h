#pragma once
// Entry points of the two OCR engines, as the OCR managers call them and as
// the engines (the shipped ones and the test fakes) define them. Paths are
// 8-bit texts; folders end with '/'.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The packed text engine: recognises `imagePath` and writes its text (UTF-8)
// to `outputPath`. 1 on success; DOC_ERROR_NO_MEMORY when memory ran out on
// the way, which says nothing about the picture's text. mode is 2 and option
// 0; the five reserved values are 0.
#define DOC_ERROR_NO_MEMORY (-7)
typedef int32_t (*DocDllMain_DOCFn)(const char* folder, const char* configPath, int32_t mode, int32_t option,
                                    const char* imagePath, const char* outputPath, int32_t reserved1,
                                    int32_t reserved2, int32_t reserved3, int32_t reserved4, int32_t reserved5);

// The document engine (ocr2/hanwangOCRdetect): a handle written to *handle
// when it starts.
typedef int32_t (*HWOCR_SDKInitializeFn)(void** handle);
// Writes the document of `imagePath` to `outputPath` in the format of
// `code` (0 text, 2 hOCR, 5 PDF with the picture, 100 PDF of the text
// alone). 0 when written.
typedef int32_t (*HWOCR_RecognizeFileFn)(const char* imagePath, const char* outputPath, int32_t code, void* handle,
                                         const char* libraryFolder, const char* tempFolder);
typedef int32_t (*HWOCR_SDKExitFn)(void* handle);

// Engine codes of the document formats.
enum { HWOCR_TEXT = 0, HWOCR_HOCR = 2, HWOCR_PDF = 5, HWOCR_PDF_TEXT_ONLY = 100 };

#ifdef __cplusplus
}
#endif
