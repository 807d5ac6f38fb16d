#pragma once
// Turning a picture file a quarter turn in place. The file is replaced only
// once the turned picture was written whole (a temporary file in the same
// folder renamed over it), so a failure leaves the old file as it was.
//  - JPEG: the compressed data is turned losslessly (no new generation of
//    compression loss) when the picture's size allows it; otherwise it is
//    decoded, turned and encoded again at the file's own quality.
//  - TIFF: every page is turned; the file keeps all its pages.
//  - Other formats: decoded, turned and saved in the same format.
// The turned file takes the resolution given, as new captures do.
#include <cstdint>
#include <string>

namespace scanner {

enum class Turn { kLeft, kRight };  // left is anticlockwise

enum class RotateOutcome {
  kRotated,
  kNotLoaded,     // no readable picture at the path
  kNotSupported,  // the format cannot be written back without loss (an animation)
  kNotSaved,      // the turned picture could not replace the file
};

// `error`, when asked, gets the system's reason for kNotSaved (EROFS on a
// read-only disk), else 0.
RotateOutcome RotateImageFile(const std::wstring& path, Turn turn, int32_t xDpi, int32_t yDpi, int32_t quality,
                              int* error = nullptr);

// The quality 1..100 a JPEG was most likely encoded with (read from its
// luminance quantisation table), or 0 when the data is no readable JPEG.
int32_t EstimateJpegQuality(const unsigned char* data, size_t size);

}  // namespace scanner
