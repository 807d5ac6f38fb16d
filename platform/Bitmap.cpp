#include "platform/Bitmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace platform {
namespace {

// Camera frames and decoded pages are tens of megabytes, filled once right
// after they are made. Mapping them as fresh zero pages with huge pages
// allowed saves clearing them first and most of the page faults of the
// first touch; small sections come from the heap.
constexpr size_t kMappedSectionBytes = size_t{1} << 20;

uint8_t* AllocateZeroed(size_t size) {
  if (size < kMappedSectionBytes) return static_cast<uint8_t*>(std::calloc(size, 1));
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, size, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(block);
}

void FreeZeroed(uint8_t* bits, size_t size) {
  if (!bits) return;
  if (size < kMappedSectionBytes)
    std::free(bits);
  else
    munmap(bits, size);
}

}  // namespace

int64_t SectionStride(int64_t width, int32_t bitCount) {
  return ((bitCount * width + 31) >> 3) & ~int64_t{3};
}

int32_t DpiToPelsPerMeter(int32_t dpi) {
  const double ppm = static_cast<double>(static_cast<uint32_t>(dpi)) * 39.37;
  return static_cast<int32_t>(static_cast<int64_t>(ppm));
}

TqBitmapRec* CreateSection(int32_t width, int32_t height, int32_t bitCount, int32_t xDpi, int32_t yDpi) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t stride = SectionStride(width, bitCount);
  // Offsets into the section are 32-bit throughout the SDK.
  if (stride > std::numeric_limits<int32_t>::max() / height) return nullptr;
  const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
  uint8_t* bits = AllocateZeroed(size);
  if (!bits) return nullptr;
  auto* section = new (std::nothrow) TqBitmapRec;
  if (!section) {
    FreeZeroed(bits, size);
    return nullptr;
  }
  section->width = width;
  section->height = height;
  section->bitCount = bitCount;
  section->stride = static_cast<int32_t>(stride);
  section->xPelsPerMeter = DpiToPelsPerMeter(xDpi);
  section->yPelsPerMeter = DpiToPelsPerMeter(yDpi);
  section->bits = bits;
  section->size = size;
  return section;
}

void DeleteSection(TqBitmapRec* section) {
  if (!section) return;
  FreeZeroed(section->bits, section->size);
  delete section;
}

}  // namespace platform
