/*
 * Turns the barcode engine's result list into a CBarcodeInfoImpl2. Fill copies up to a limit of
 * entries. For each entry it maps the engine format to a type code, converts the UTF-8 text to
 * wide, and builds a four-corner rectangle from x, y, width and height using clamped sums. The
 * type, text and region vectors grow together, one element each per entry, so one index addresses
 * all three; GetRegionPos relies on this when it checks the index against the text count.
 */
#include "recognition/barcode/BarcodeInfo.h"

#include <cstring>

#include "platform/Text.h"

namespace tq {
namespace {

// A barcode holds a few thousand characters at most; an engine text without
// a terminator within this bound is cut there.
constexpr size_t kMaxTextBytes = 64 * 1024;

// x + width without overflow for whatever an engine reports.
int32_t Far(int32_t start, int32_t extent) {
  // Widened to 64 bits so the sum cannot overflow, then clamped: x 2147483000 with width 1000
  // gives 2147484000, which becomes INT32_MAX.
  const int64_t end = int64_t{start} + extent;
  return end > INT32_MAX ? INT32_MAX : end < INT32_MIN ? INT32_MIN : static_cast<int32_t>(end);
}

}  // namespace

int32_t BarcodeTypeOfFormat(int32_t format) {
  switch (format) {
    case DBR_FORMAT_CODE39: return TQ_BARCODE_CODE39;
    case DBR_FORMAT_CODE128: return TQ_BARCODE_CODE128;
    case DBR_FORMAT_CODE93: return TQ_BARCODE_CODE93;
    case DBR_FORMAT_CODABAR: return TQ_BARCODE_CODABAR;
    case DBR_FORMAT_EAN13: return TQ_BARCODE_EAN13;
    case DBR_FORMAT_EAN8: return TQ_BARCODE_EAN8;
    case DBR_FORMAT_UPCA: return TQ_BARCODE_UPCA;
    case DBR_FORMAT_ITF: return TQ_BARCODE_ITF;
    case DBR_FORMAT_PDF417: return TQ_BARCODE_PDF417;
    case DBR_FORMAT_QRCODE: return TQ_BARCODE_QRCODE;
    default: return TQ_BARCODE_UNKNOWN;
  }
}

TqResult CBarcodeInfoImpl2::GetRegionPos(uint32_t index, const TqRegionPos** region) const {
  if (!region || index >= second_.size()) return TQ_E_BAD_ARGUMENT;
  *region = &regions_[index];
  return TQ_OK;
}

TqResult CBarcodeInfoImpl2::Fill(const BarcodeEngineResultList& list, int32_t limit) {
  if (list.count < 1 || !list.results) return TQ_E_NOT_FOUND;
  // At most limit entries are read: 100 results with limit 64 give 64. Null entries among them are
  // skipped, so fewer may be kept.
  const int32_t count = list.count < limit ? list.count : limit;
  for (int32_t i = 0; i < count; ++i) {
    const BarcodeEngineResult* entry = list.results[i];
    if (!entry) continue;
    const char* text = entry->text ? entry->text : "";
    first_.push_back(BarcodeTypeOfFormat(entry->format));
    second_.push_back(platform::Utf8ToWide(std::string_view(text, strnlen(text, kMaxTextBytes))));
    const int32_t right = Far(entry->x, entry->width), bottom = Far(entry->y, entry->height);
    regions_.push_back(TqRegionPos{{{entry->x, entry->y}, {right, entry->y}, {right, bottom}, {entry->x, bottom}}});
  }
  return first_.empty() ? TQ_E_NOT_FOUND : TQ_OK;
}

}  // namespace tq
