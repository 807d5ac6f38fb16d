#include "LowMemoryPictures.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include "AddressSpaceLimit.h"
#include "BarcodePictures.h"
#include "TqBase.h"

namespace lowmemory {
namespace {

constexpr int32_t kWidth = 8000, kHeight = 6000;

// What the rows work with, all made before the limit.
struct Session {
  std::string folder;
  TqImage picture = nullptr;
  TqStream streams[2] = {};  // one for each call
  TqBarcodeMgr barcodes = nullptr;
  TqOcrMgr ocr = nullptr;
};

struct Bits {
  unsigned char* bits = nullptr;
  int32_t step = 0;
};

Bits BitsOf(TqImage image) {
  Bits b;
  TqGetImageBits(image, &b.bits);
  TqGetImageWidthStep(image, &b.step);
  return b;
}

// Pixels that LZW cannot shrink, so that the TIFF is as large as they are.
bool PaintNoise(Session& s) {
  if (TqCreateImage(kWidth, kHeight, TQ_IMAGE_COLOR, &s.picture) != TQ_OK) return false;
  const Bits b = BitsOf(s.picture);
  uint32_t state = 2463534242u;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth * 3; ++x) {
      state ^= state << 13, state ^= state >> 17, state ^= state << 5;
      b.bits[static_cast<size_t>(y) * b.step + x] = static_cast<unsigned char>(state);
    }
  return true;
}

bool PaintBarcode(Session& s) {
  s.picture = recotest::WhiteImage(kWidth, kHeight, TQ_IMAGE_COLOR);
  if (!s.picture) return false;
  const ImageROI drawn = recotest::DrawBarcode(s.picture, recotest::Symbology::kEan13, L"4006381333931", 3000, 2500,
                                               1900, 600);
  return drawn.right > drawn.left;
}

// The lines of text.png pasted at the middle of a white page.
bool PaintText(Session& s) {
  s.picture = recotest::WhiteImage(kWidth, kHeight, TQ_IMAGE_COLOR);
  TqImage lines = nullptr;
  const std::wstring path(s.folder.begin(), s.folder.end());
  if (!s.picture || TqLoadImage((path + L"/text.png").c_str(), TQ_IMAGE_COLOR, &lines) != TQ_OK) return false;
  int32_t width = 0, height = 0;
  TqGetImageWidth(lines, &width);
  TqGetImageHeight(lines, &height);
  const Bits from = BitsOf(lines), to = BitsOf(s.picture);
  const bool fits = width <= kWidth && height <= kHeight;
  for (int32_t y = 0; fits && y < height; ++y)
    std::memcpy(to.bits + static_cast<size_t>(y + (kHeight - height) / 2) * to.step + (kWidth - width) / 2 * 3,
                from.bits + static_cast<size_t>(y) * from.step, static_cast<size_t>(width) * 3);
  TqDestroyImage(lines);
  return fits;
}

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text && *text; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
  return narrow;
}

TqResult SaveTiff(Session& s, int call, std::string& said) {
  const TqResult r = TqSaveImageToStream(s.picture, s.streams[call], TQ_STREAM_TIFF, 90);
  uint64_t size = 0;
  TqGetStreamSize(s.streams[call], &size);
  said = std::to_string(size);
  return r;
}

TqResult ReadBarcodes(Session& s, int, std::string& said) {
  TqBarcodeInfo info = nullptr;
  const TqResult r = TqCreateBarcodeInfo(s.barcodes, s.picture, &info);
  int32_t count = 0;
  if (r == TQ_OK) TqGetBarcodeCount(info, &count);
  for (int32_t i = 0; i < count; ++i) {
    const wchar_t* text = nullptr;
    TqGetBarcodeText(info, static_cast<uint32_t>(i), &text);
    said += (i ? " " : "") + Narrow(text);
  }
  if (info) TqDestroyBarcodeInfo(info);
  return r;
}

TqResult ReadText(Session& s, int, std::string& said) {
  TqOcrInfo info = nullptr;
  const TqResult r = TqCreateOcrInfo(s.ocr, s.picture, &info);
  const wchar_t* text = nullptr;
  if (r == TQ_OK) TqGetOcrPlainText(info, &text);
  said = Narrow(text);
  std::replace(said.begin(), said.end(), '\n', ' ');
  if (info) TqDestroyOcrInfo(info);
  return r;
}

struct PictureRow {
  std::function<bool(Session&)> prepare;
  std::function<TqResult(Session&, int call, std::string& said)> call;
};

const std::map<std::string, PictureRow>& Rows() {
  static const std::map<std::string, PictureRow> rows = {
      {"TqSaveImageToStream:tiff",
       {[](Session& s) {
          return PaintNoise(s) && TqCreateStream(&s.streams[0]) == TQ_OK && TqCreateStream(&s.streams[1]) == TQ_OK;
        },
        SaveTiff}},
      {"TqCreateBarcodeInfo",
       {[](Session& s) { return PaintBarcode(s) && TqCreateBarcodeMgr(nullptr, &s.barcodes) == TQ_OK; },
        ReadBarcodes}},
      {"TqCreateOcrInfo",
       {[](Session& s) { return PaintText(s) && TqCreateOcrMgr(TQ_CLSID_OCR_MGR_TEXT, &s.ocr) == TQ_OK; },
        ReadText}},
  };
  return rows;
}

}  // namespace

int RunPictureRow(const std::string& name, unsigned spareMiB, const std::string& folder, const std::string& report) {
  const auto row = Rows().find(name);
  if (row == Rows().end()) return 100;
  // One heap for every thread, as for the other rows of the helper.
  mallopt(M_ARENA_MAX, 1);
  Session s;
  s.folder = folder;
  if (TqInitSdk() != TQ_OK || !row->second.prepare(s)) return 101;
  std::string said;
  const TqResult common = row->second.call(s, 0, said);
  {
    std::ofstream out(report);
    out << common << '\n' << said << '\n';
    if (!out.flush()) return 101;
  }
  std::string limitedSaid;
  limitedSaid.reserve(4096);
  if (!LeaveSpare(uint64_t{spareMiB} * kMiB)) return 101;
  // Ends at once: what the process would do on its way out is not under
  // test and has no room left.
  _exit(row->second.call(s, 1, limitedSaid));
}

}  // namespace lowmemory
