/*
 * Holds what the collector families share: loading the vendor library and optionally probing for a
 * sensor, detecting a finger from dark pixels, copying rows into a grey image, and the per-family
 * shared state with its registry lock.
 */
#include "identity/collectors/FpCollectorFamily.h"

#include <algorithm>
#include <cstring>

#include "core/image/ImageRecord.h"

namespace tq {
namespace {

constexpr size_t kFingerDarkBytes = 2000;
constexpr uint8_t kDarkBelow = 200;

}  // namespace

TqResult FpCollectorFamily::Load(const std::string& path, bool requireDevice) {
  if (!shared_.vendor.Open(path)) return TQ_E_NO_LIBRARY;
  if (requireDevice) {
    std::lock_guard family(shared_.lock);
    // When a device is required and none answers, the library is closed again, so the caller can
    // try another family.
    if (!Present()) {
      shared_.vendor.Close();
      return TQ_E_NOT_INITIALISED;
    }
  }
  Prepare();
  return TQ_OK;
}

bool FpCollectorFamily::HasFinger(const uint8_t* pixels, size_t count) {
  const auto dark = std::count_if(pixels, pixels + count, [](uint8_t v) { return v < kDarkBelow; });
  // A finger is assumed once more than 2000 bytes are below 200. For example, 2001 dark bytes
  // counts as a finger; 2000 does not.
  return static_cast<size_t>(dark) > kFingerDarkBytes;
}

TqImageRec* FpCollectorFamily::GreyImage(const uint8_t* first, int32_t width, int32_t height, ptrdiff_t rowStep) {
  TqImageRec* image = nullptr;
  if (CreateImageRecord(width, height, TQ_IMAGE_GRAY, kDefaultDpi, kDefaultDpi, &image) != TQ_OK) return nullptr;
  // With a negative rowStep the rows are read from first downward, which turns a bottom-up source
  // upright.
  for (int32_t y = 0; y < height; ++y) std::memcpy(PictureRow(*image, y), first + y * rowStep, width);
  return image;
}

FpFamilyShared& FpFamilyState(FpFamilyKind kind) {
  // Indexed by the enumerator, so the array needs one slot for each of the four kinds; it is built
  // on first use.
  static FpFamilyShared families[4];
  return families[static_cast<int>(kind)];
}

std::mutex& FpFamilyRegistryLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace tq
