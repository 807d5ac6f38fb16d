// The barcode engine shipped with the SDK: the packed engine's entry points
// over the ZXing decoder.
#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "EveryCodeReader.h"
#include "recognition/barcode/BarcodeEngineApi.h"

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using ZXing::BarcodeFormat;

// Decoder symbologies paired with the engine's format codes; a format missing here is reported as
// 0 by EngineFormat.
constexpr struct {
  BarcodeFormat decoder;
  int32_t engine;
} kFormats[] = {
    {BarcodeFormat::Code39, DBR_FORMAT_CODE39},   {BarcodeFormat::Code128, DBR_FORMAT_CODE128},
    {BarcodeFormat::Code93, DBR_FORMAT_CODE93},   {BarcodeFormat::Codabar, DBR_FORMAT_CODABAR},
    {BarcodeFormat::EAN13, DBR_FORMAT_EAN13},     {BarcodeFormat::EAN8, DBR_FORMAT_EAN8},
    {BarcodeFormat::UPCA, DBR_FORMAT_UPCA},       {BarcodeFormat::ITF, DBR_FORMAT_ITF},
    {BarcodeFormat::PDF417, DBR_FORMAT_PDF417},   {BarcodeFormat::QRCode, DBR_FORMAT_QRCODE},
};

struct Instance {
  // The result cap until DBR_SetMaxBarcodesNumPerPage sets another.
  int maxCount = 255;
};

// One allocation per result list: the list the caller sees comes first, so
// the pointer handed back to DBR_FreeBarcodeResults finds the rest.
struct ResultHolder {
  // Must stay the first member: DBR_FreeBarcodeResults casts the list pointer back to the holder.
  BarcodeEngineResultList list{};
  // entries[i].text points into texts[i] and pointers into entries, so none of these vectors may
  // grow after those pointers are taken.
  std::vector<BarcodeEngineResult> entries;
  std::vector<BarcodeEngineResult*> pointers;
  std::vector<std::string> texts;
};

int32_t EngineFormat(BarcodeFormat format) {
  for (const auto& f : kFormats)
    if (f.decoder == format) return f.engine;
  return 0;
}

}  // namespace


ENGINE_EXPORT void* DBR_CreateInstance(void) { return new (std::nothrow) Instance; }

ENGINE_EXPORT void DBR_DestroyInstance(void* instance) { delete static_cast<Instance*>(instance); }

// The format mask is ignored; every format the reader finds is reported.
ENGINE_EXPORT int32_t DBR_SetBarcodeFormats(void* instance, int32_t) { return instance ? 0 : -1; }

// Zero or negative caps are refused and leave the old cap in place.
ENGINE_EXPORT int32_t DBR_SetMaxBarcodesNumPerPage(void* instance, int32_t maximum) {
  if (!instance || maximum < 1) return -1;
  static_cast<Instance*>(instance)->maxCount = maximum;
  return 0;
}

ENGINE_EXPORT int32_t DBR_DecodeBufferEx(void* instance, const unsigned char* pixels, int32_t width, int32_t height,
                                         int32_t stride, int32_t pixelFormat, BarcodeEngineResultList** results) {
  // The caller's pointer is nulled first, so every later failure leaves it null.
  if (!results) return -1;
  *results = nullptr;
  if (!instance || !pixels || width <= 0 || height <= 0 || stride < width || pixelFormat != DBR_PIXEL_GREY_TOP_DOWN)
    return -1;
  try {
    const auto found = tq::engines::ReadEveryCode(tq::engines::GreyView{pixels, width, height, stride},
                                                  static_cast<Instance*>(instance)->maxCount);
    // No code found is success with a null list, not an empty one.
    if (found.empty()) return 0;
    auto holder = std::make_unique<ResultHolder>();
    holder->entries.reserve(found.size());
    holder->texts.reserve(found.size());
    for (const auto& code : found) {
      holder->texts.push_back(code.text);
      holder->entries.push_back(BarcodeEngineResult{EngineFormat(code.format), nullptr, 0, code.box.left, code.box.top,
                                                    code.box.right - code.box.left, code.box.bottom - code.box.top});
    }
    // Pointers are taken only after both vectors are complete, since a push_back can reallocate
    // and move the strings and entries.
    for (size_t i = 0; i < holder->entries.size(); ++i) {
      holder->entries[i].text = holder->texts[i].c_str();
      holder->pointers.push_back(&holder->entries[i]);
    }
    // The count matches the entries, each capped by ReadEveryCode at maxCount.
    holder->list.count = static_cast<int32_t>(holder->pointers.size());
    holder->list.results = holder->pointers.data();
    *results = &holder.release()->list;
    return 0;
  } catch (const std::bad_alloc&) {
    // An allocation failure gets its own code; any other exception gives -1.
    return DBR_ERROR_NO_MEMORY;
  } catch (...) {
    return -1;
  }
}

// Null or already freed lists are ignored; the caller's pointer is cleared afterwards.
ENGINE_EXPORT void DBR_FreeBarcodeResults(BarcodeEngineResultList** results) {
  if (!results || !*results) return;
  delete reinterpret_cast<ResultHolder*>(*results);
  *results = nullptr;
}
