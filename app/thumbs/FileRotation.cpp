#include "app/thumbs/FileRotation.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cwctype>
#include <fstream>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <turbojpeg.h>

#include "app/thumbs/OwnedImage.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"

namespace scanner {
namespace {

// Larger JPEG files are turned by decoding, as every other format.
constexpr std::streamsize kLosslessLimit = 512ll << 20;

std::wstring LowerExtension(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || path.find(L'/', dot) != std::wstring::npos) return {};
  std::wstring extension = path.substr(dot);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension;
}

bool IsOneOf(const std::wstring& extension, std::initializer_list<const wchar_t*> list) {
  return std::any_of(list.begin(), list.end(), [&](const wchar_t* e) { return extension == e; });
}

std::optional<std::vector<unsigned char>> ReadFile(const std::string& path, std::streamsize limit) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const std::streamsize size = file.tellg();
  if (size <= 0 || size > limit) return std::nullopt;
  std::vector<unsigned char> data(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), size)) return std::nullopt;
  return data;
}

// The source turned into a new image with the given resolution.
OwnedImage Turned(TqImage source, Turn turn, int32_t xDpi, int32_t yDpi) {
  int32_t width = 0, height = 0, type = 0;
  TqGetImageWidth(source, &width);
  TqGetImageHeight(source, &height);
  TqGetImageType(source, &type);
  TqImage made = nullptr;
  if (TqCreateImage(height, width, type, &made) != TQ_OK) return nullptr;
  OwnedImage turned(made);
  const TqResult result =
      turn == Turn::kLeft ? TqRotateImageLeft(source, made) : TqRotateImageRight(source, made);
  if (result != TQ_OK) return nullptr;
  TqSetImageXDPI(made, xDpi);
  TqSetImageYDPI(made, yDpi);
  return turned;
}

RotateOutcome RotateDecoded(const std::wstring& path, Turn turn, int32_t xDpi, int32_t yDpi, int32_t quality) {
  const OwnedImage image = LoadOwnedImage(path, 0);
  if (!image) return RotateOutcome::kNotLoaded;
  const OwnedImage turned = Turned(image.get(), turn, xDpi, yDpi);
  if (!turned) return RotateOutcome::kNotSaved;
  errno = 0;  // what the save leaves is its reason
  return TqSaveImage(turned.get(), path.c_str(), quality) == TQ_OK ? RotateOutcome::kRotated
                                                                     : RotateOutcome::kNotSaved;
}

// Every page turned into a new document that replaces the file once whole.
RotateOutcome RotatePages(TqImageReader reader, int32_t pages, const std::wstring& path, Turn turn, int32_t xDpi,
                          int32_t yDpi, int32_t quality) {
  TqImageWriter writer = nullptr;
  for (int32_t page = 0; page < pages; ++page) {
    TqImage loaded = nullptr;
    if (TqLoadImageFromImageReader(reader, page, 0, &loaded) != TQ_OK) {
      if (writer) TqDestroyImageWriter(writer);  // incomplete: the file stays as it was
      return RotateOutcome::kNotLoaded;
    }
    const OwnedImage source(loaded);
    const OwnedImage turned = Turned(source.get(), turn, xDpi, yDpi);
    errno = 0;
    const TqResult result = !turned ? TQ_E_FAILED
                            : writer ? TqSaveImageToImageWriter(writer, turned.get(), quality)
                                     : TqCreateImageWriter(path.c_str(), turned.get(), quality, &writer);
    if (result != TQ_OK) {
      const int error = errno;
      if (writer) TqDestroyImageWriter(writer);
      errno = error;
      return RotateOutcome::kNotSaved;
    }
  }
  errno = 0;  // the document is written out here
  return writer && TqDestroyImageWriter(writer) == TQ_OK ? RotateOutcome::kRotated : RotateOutcome::kNotSaved;
}

// Writes the resolution into the JFIF header the transform wrote, when there
// is one right after the start of the image.
void SetJfifDensity(unsigned char* data, unsigned long size, int32_t xDpi, int32_t yDpi) {
  static const unsigned char kJfif[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 'J', 'F', 'I', 'F', 0};
  if (size < 18 || !std::equal(kJfif, kJfif + 4, data) || !std::equal(kJfif + 6, kJfif + 11, data + 6)) return;
  const auto density = [](int32_t dpi) { return static_cast<uint16_t>(std::clamp(dpi, 1, 65535)); };
  data[13] = 1;  // dots per inch
  data[14] = static_cast<unsigned char>(density(xDpi) >> 8);
  data[15] = static_cast<unsigned char>(density(xDpi) & 0xFF);
  data[16] = static_cast<unsigned char>(density(yDpi) >> 8);
  data[17] = static_cast<unsigned char>(density(yDpi) & 0xFF);
}

// The turned JPEG data when the turn is lossless for this picture's size.
std::optional<std::vector<unsigned char>> TurnLosslessly(std::vector<unsigned char>& data, Turn turn) {
  tjhandle handle = tjInitTransform();
  if (!handle) return std::nullopt;
  tjtransform transform{};
  transform.op = turn == Turn::kLeft ? TJXOP_ROT270 : TJXOP_ROT90;
  // Perfect only: a size that is no whole number of blocks would otherwise
  // lose its edge (trimmed) or keep it unturned.
  transform.options = TJXOPT_PERFECT;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  std::optional<std::vector<unsigned char>> result;
  if (tjTransform(handle, data.data(), data.size(), 1, &out, &outSize, &transform, 0) == 0 && out && outSize > 0)
    result.emplace(out, out + outSize);
  tjFree(out);
  tjDestroy(handle);
  return result;
}

RotateOutcome RotateJpeg(const std::wstring& path, Turn turn, int32_t xDpi, int32_t yDpi, int32_t quality) {
  const std::string target = platform::WideToUtf8(path);
  std::optional<std::vector<unsigned char>> data = ReadFile(target, kLosslessLimit);
  if (!data) return RotateDecoded(path, turn, xDpi, yDpi, quality);
  if (auto turned = TurnLosslessly(*data, turn)) {
    SetJfifDensity(turned->data(), turned->size(), xDpi, yDpi);
    errno = 0;
    return platform::WriteFileAtomically(target, turned->data(), turned->size()) ? RotateOutcome::kRotated
                                                                                  : RotateOutcome::kNotSaved;
  }
  // Encoded again, then at the quality the file already had, so turning it
  // round never costs more than one generation.
  const int32_t own = EstimateJpegQuality(data->data(), data->size());
  return RotateDecoded(path, turn, xDpi, yDpi, own > 0 ? own : quality);
}

struct JpegErrorExit {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->jump, 1); }
void OnJpegMessage(j_common_ptr) {}

// The luminance table of the JPEG standard at quality 50.
constexpr unsigned kStandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// Reads the first quantisation table; false when the data is no JPEG. No
// object with a destructor lives in this frame (the error exit jumps here).
bool ReadLuminanceTable(const unsigned char* data, size_t size, unsigned (&table)[64]) {
  jpeg_decompress_struct info;
  JpegErrorExit error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  error.manager.output_message = OnJpegMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const JQUANT_TBL* luminance = info.quant_tbl_ptrs[0];
  if (luminance)
    for (int i = 0; i < 64; ++i) table[i] = luminance->quantval[i];
  jpeg_destroy_decompress(&info);
  return luminance != nullptr;
}

}  // namespace

int32_t EstimateJpegQuality(const unsigned char* data, size_t size) {
  if (!data || size < 4) return 0;
  unsigned table[64] = {};
  if (!ReadLuminanceTable(data, size, table)) return 0;
  // The encoder scaled the standard table by s percent (s = 5000 / q below
  // quality 50, 200 - 2q above) and clamped to 1..255; the ratio of the
  // entries not clamped gives s back.
  unsigned long long sum = 0, standard = 0;
  for (int i = 0; i < 64; ++i) {
    if (table[i] <= 1 || table[i] >= 255) continue;
    sum += table[i];
    standard += kStandardLuminance[i];
  }
  if (standard == 0) return table[0] <= 1 ? 100 : 1;
  const double scale = 100.0 * static_cast<double>(sum) / static_cast<double>(standard);
  const double quality = scale <= 100.0 ? (200.0 - scale) / 2.0 : 5000.0 / scale;
  return std::clamp(static_cast<int32_t>(quality + 0.5), 1, 100);
}

namespace {

RotateOutcome RotateFile(const std::wstring& path, Turn turn, int32_t xDpi, int32_t yDpi, int32_t quality) {
  TqImageReader reader = nullptr;
  if (TqOpenImageReader(path.c_str(), &reader) != TQ_OK) return RotateOutcome::kNotLoaded;
  int32_t pages = 0;
  TqGetImageReaderPageCount(reader, &pages);
  const std::wstring extension = LowerExtension(path);
  if (pages > 1) {
    // A TIFF keeps every page; an animation would lose its frames.
    const RotateOutcome outcome = IsOneOf(extension, {L".tif", L".tiff"})
                                      ? RotatePages(reader, pages, path, turn, xDpi, yDpi, quality)
                                      : RotateOutcome::kNotSupported;
    const int error = errno;
    TqCloseImageReader(reader);
    errno = error;
    return outcome;
  }
  TqCloseImageReader(reader);
  return IsOneOf(extension, {L".jpg", L".jpeg", L".jpe", L".jfif"}) ? RotateJpeg(path, turn, xDpi, yDpi, quality)
                                                                     : RotateDecoded(path, turn, xDpi, yDpi, quality);
}

}  // namespace

RotateOutcome RotateImageFile(const std::wstring& path, Turn turn, int32_t xDpi, int32_t yDpi, int32_t quality,
                              int* error) {
  const RotateOutcome outcome = RotateFile(path, turn, xDpi, yDpi, quality);
  if (error) *error = outcome == RotateOutcome::kNotSaved ? errno : 0;
  return outcome;
}

}  // namespace scanner
