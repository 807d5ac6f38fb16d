#pragma once
// Encoded images: decoding files, streams and memory into TqImage and
// TqAlphaImage, and encoding them back, in BMP, JPEG, PNG, TIFF and GIF.
//
// Every format keeps the image's resolution; grey images are written as 8-bit
// one-component pictures and come back as type 2 with the automatic type.
// The format of data being decoded is told by its leading bytes, never by a
// file name; the format of a file being written by its extension.
//
// Result codes, as the image file exports use them: 3 bad argument (null
// pointer, type not 0..2, quality not 0..100, format code not 1..5, no
// encoder for an extension); 5 data not decodable (also an unreadable file);
// 7 memory; 15 encoding or writing failed. Files are replaced only once they
// were written whole: a failed save leaves the old file as it was. Saves
// stream into the temporary file as they encode; an existing file the
// caller may not write is not replaced (15), a replaced one keeps its mode.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/image/ImageRecord.h"
#include "core/objects/StreamRecord.h"

namespace tq {

// Encoded image formats; the values are the stream format codes of the API.
enum class ImageFormat : int32_t { kNone = 0, kBmp = 1, kJpeg = 2, kPng = 3, kTiff = 4, kGif = 5 };

// Quality handed to encoders when the caller gives 0.
constexpr int32_t kDefaultQuality = 75;

// The format of encoded data from its leading bytes; kNone when unknown.
ImageFormat SniffImageFormat(std::span<const uint8_t> data);
// The encoder for a file name by the extension of its last component (from
// its last '.', compared without regard to case): .bmp .dib .rle, .jpg .jpeg
// .jpe .jfif, .png, .tif .tiff, .gif. kNone otherwise (".pdf" included).
ImageFormat FormatOfPath(const std::string& path);
// True when the file name ends in ".pdf" (any case).
bool IsPdfPath(const std::string& path);
// A wide path as the file system's bytes (UTF-8); empty for null.
std::string NativePath(const wchar_t* path);
// Reads a picture file whole. Only regular files of 1 byte to 2 GiB are
// pictures: anything else (missing, unreadable, empty, a folder, a pipe or
// a device, which would block or never end) gives 5; 7 memory.
TqResult ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes);

// ---- decoding ------------------------------------------------------------
// `type`: 0 automatic (2 for 8-bit grey pictures, 8-bit palettes of exactly
// the 256 greys and 1-bit pictures of black then white, else 1), 1 colour, 2 grey
// (Y = (76 R + 150 G + 30 B) >> 8). Transparent parts decode as black in a
// colour or grey image. The resolution comes from the file (96 when it has
// none). Writes *out only on success.
TqResult DecodeImageMemory(std::span<const uint8_t> data, int32_t type, TqImageRec** out);
TqResult DecodeAlphaImageMemory(std::span<const uint8_t> data, TqAlphaImageRec** out);
// Files: JPEG and BMP are decoded as they are read (a JPEG a buffer at a
// time, a BMP a row at a time), other formats are read whole first; the
// results are those of the same bytes in memory.
TqResult DecodeImageFile(const wchar_t* path, int32_t type, TqImageRec** out);
TqResult DecodeAlphaImageFile(const wchar_t* path, TqAlphaImageRec** out);
// Decodes from offset 0 whatever the stream's position; the position is left
// where it was.
TqResult DecodeImageStream(TqStreamRec* stream, int32_t type, TqImageRec** out);
TqResult DecodeAlphaImageStream(TqStreamRec* stream, TqAlphaImageRec** out);

// Pages of multi-page data: TIFF directories, GIF frames (each composed over
// the frames before it); other formats have one page once their header is
// read and accepted (pixels are not looked at). 0 when not decodable.
int32_t CountImagePages(std::span<const uint8_t> data);
// 3: index not below the page count; otherwise as DecodeImageMemory.
TqResult DecodeImagePage(std::span<const uint8_t> data, int32_t index, int32_t type, TqImageRec** out);
TqResult DecodeAlphaImagePage(std::span<const uint8_t> data, int32_t index, TqAlphaImageRec** out);

// ---- encoding ------------------------------------------------------------
// The whole image is written, its ROI ignored. Quality 0..100 (0 = 75)
// matters to JPEG only.
TqResult EncodeImageMemory(const TqImageRec& image, ImageFormat format, int32_t quality, std::vector<uint8_t>& out);
TqResult EncodeAlphaImageMemory(const TqAlphaImageRec& image, ImageFormat format, int32_t quality,
                                std::vector<uint8_t>& out);
// Format by the path's extension; ".pdf" writes a one-page PDF.
TqResult EncodeImageFile(const TqImageRec* image, const wchar_t* path, int32_t quality);
TqResult EncodeAlphaImageFile(const TqAlphaImageRec* image, const wchar_t* path, int32_t quality);
// `format` is the stream format code 1..5. The stream is emptied, then
// receives the encoded image; its position ends after it.
TqResult EncodeImageStream(const TqImageRec* image, TqStreamRec* stream, int32_t format, int32_t quality);
TqResult EncodeAlphaImageStream(const TqAlphaImageRec* image, TqStreamRec* stream, int32_t format, int32_t quality);

// ---- JPEG specifics (PDF pages, camera frames) ----------------------------
struct JpegHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;  // 1 grey, 3 colour, 4 CMYK
  int32_t xDpi = kDefaultDpi;
  int32_t yDpi = kDefaultDpi;
  bool progressive = false;
};
// Reads the header only. False when the data is not a decodable JPEG header.
bool ProbeJpegHeader(std::span<const uint8_t> data, JpegHeader* header);
// Baseline JPEG of the whole image with its resolution (JFIF density in dots
// per inch); quality 0..100, 0 = 75. 3 bad quality; 15 encoder failure.
TqResult EncodeJpeg(const TqImageRec& image, int32_t quality, std::vector<uint8_t>& out);
// Decodes JPEG data such as a camera's MJPG frame, which often leaves out its
// Huffman tables: the standard tables are put in for any that are missing.
// Same type rule and results as DecodeImageMemory.
TqResult DecodeJpegFrame(std::span<const uint8_t> data, int32_t type, TqImageRec** out);
// Decodes a JPEG picture at a reduced size, for showing it small: at the
// smallest of the scales 1/8, 2/8 .. 8/8 whose picture is still at least
// minWidth x minHeight (the whole size when none is). Resolution and the
// type rule as DecodeImageMemory. 3 also for a minimum size of 0 or less.
TqResult DecodeJpegReduced(std::span<const uint8_t> data, int32_t minWidth, int32_t minHeight, int32_t type,
                           TqImageRec** out);
// The same into an existing image of the frame's exact size (1 or 2 as its
// type), with no allocation of pixel memory: for decoding every frame of a
// stream into one buffer. 3 when the sizes differ; 5 not decodable.
TqResult DecodeJpegFrameInto(std::span<const uint8_t> data, TqImageRec& target);

}  // namespace tq
