/*
 * Creates, clones, re-bounds and frees the records behind colour, grey and 32-bit alpha images,
 * with templates shared by both record kinds. FillFromNewSection checks the size and ROI and
 * allocates the platform section. MakeRecord wraps that section in a new record and deletes the
 * record again on failure. The clone paths make a record shaped like the source and copy rows into
 * it, allowing for rows stored bottom first.
 */
#include "core/image/ImageRecord.h"

#include <cstring>
#include <new>

namespace tq {
namespace {

// Shared by the colour/grey and the alpha record: both are a section plus the
// same geometry fields, told apart by their bit count.
template <typename Image>
TqResult FillFromNewSection(int32_t width, int32_t height, const ImageROI* roi, int32_t bitCount, int32_t xDpi,
                            int32_t yDpi, Image* target) {
  // Width and height are checked positive before the division below, which would otherwise divide
  // by zero.
  if (width <= 0 || height <= 0 || !roi || !RoiValid(*roi, width, height)) return TQ_E_BAD_ARGUMENT;
  const int64_t stride = platform::SectionStride(width, bitCount);
  // A legal size whose pixels lie beyond 32-bit offsets is memory the
  // image cannot have.
  if (stride > INT32_MAX / height) return TQ_E_NO_MEMORY;
  TqBitmapRec* section = platform::CreateSection(width, height, bitCount, xDpi, yDpi);
  if (!section) return TQ_E_NO_MEMORY;
  // Fields are written only once the section exists, so a failure leaves target untouched.
  target->dib = section;
  target->bits = section->bits;
  target->width = width;
  target->height = height;
  target->widthStep = section->stride;
  target->xDpi = xDpi;
  target->yDpi = yDpi;
  target->roi = *roi;
  return TQ_OK;
}

// Copies rowBytes per row rather than whole strides, because source and target strides can differ:
// a wrapped source keeps the caller's possibly wider stride.
template <typename Image>
void CopyRows(const Image& source, int32_t firstRowOffset, int32_t rows, int32_t rowBytes, Image& target) {
  const uint8_t* from = source.bits + firstRowOffset;
  for (int32_t i = 0; i < rows; ++i)
    std::memcpy(target.bits + static_cast<int64_t>(i) * target.widthStep,
                from + static_cast<int64_t>(i) * source.widthStep, rowBytes);
}

template <typename Image>
TqResult ApplyRoi(const ImageROI* roi, Image* image) {
  if (!roi || !image || !RoiValid(*roi, image->width, image->height)) return TQ_E_BAD_ARGUMENT;
  image->roi = *roi;
  return TQ_OK;
}

// The section is freed through dib, so a wrapped or detached image passes null to DeleteSection
// here.
template <typename Image>
void DeleteRecord(Image* image) {
  if (!image) return;
  platform::DeleteSection(image->dib);
  delete image;
}

TqResult MakeRecord(int32_t width, int32_t height, const ImageROI& roi, int32_t type, int32_t xDpi, int32_t yDpi,
                    TqImageRec** out) {
  auto* record = new (std::nothrow) TqImageRec{};
  if (!record) return TQ_E_NO_MEMORY;
  // On failure the half-made record is deleted directly rather than through DeleteRecord, because
  // no section was made for it.
  if (TqResult r = CreateImageDib(width, height, &roi, type, xDpi, yDpi, record)) {
    delete record;
    return r;
  }
  *out = record;
  return TQ_OK;
}

TqResult MakeRecord(int32_t width, int32_t height, const ImageROI& roi, int32_t xDpi, int32_t yDpi,
                    TqAlphaImageRec** out) {
  auto* record = new (std::nothrow) TqAlphaImageRec{};
  if (!record) return TQ_E_NO_MEMORY;
  if (TqResult r = CreateAlphaImageDib(width, height, &roi, xDpi, yDpi, record)) {
    delete record;
    return r;
  }
  *out = record;
  return TQ_OK;
}

TqResult MakeLike(const TqImageRec& like, int32_t width, int32_t height, const ImageROI& roi, TqImageRec** out) {
  return MakeRecord(width, height, roi, like.type, like.xDpi, like.yDpi, out);
}
TqResult MakeLike(const TqAlphaImageRec& like, int32_t width, int32_t height, const ImageROI& roi,
                  TqAlphaImageRec** out) {
  return MakeRecord(width, height, roi, like.xDpi, like.yDpi, out);
}

template <typename Image>
TqResult CloneWhole(const Image& source, Image** out) {
  Image* copy = nullptr;
  // The copy keeps the source's ROI, type and resolution, while its stride comes from its own new
  // section.
  if (TqResult r = MakeLike(source, source.width, source.height, source.roi, &copy)) return r;
  // Only width x bytes per pixel is copied per row, so the copy's row padding stays as the new
  // section made it.
  CopyRows(source, 0, source.height, source.width * BytesPerPixel(source), *copy);
  *out = copy;
  return TQ_OK;
}

template <typename Image>
TqResult CloneRoi(const Image& source, Image** out) {
  const int32_t width = RoiWidth(source.roi), height = RoiHeight(source.roi);
  Image* copy = nullptr;
  if (TqResult r = MakeLike(source, width, height, WholeRoi(width, height), &copy)) return r;
  const int32_t bpp = BytesPerPixel(source);
  // The ROI's bottom row comes first in memory.
  const int32_t firstRowOffset = (source.height - source.roi.bottom) * source.widthStep + source.roi.left * bpp;
  // For example, a grey image of height 100 with ROI left 5, top 10, bottom 30 is read from memory
  // row 70 at byte 5, for 20 rows.
  CopyRows(source, firstRowOffset, height, width * bpp, *copy);
  *out = copy;
  return TQ_OK;
}

}  // namespace

bool RoiValid(const ImageROI& roi, int32_t width, int32_t height) {
  // Right and bottom are exclusive, so right may equal width, and the strict left < right and top
  // < bottom tests forbid an empty rectangle.
  return 0 <= roi.left && 0 <= roi.top && roi.right <= width && roi.bottom <= height && roi.left < roi.right &&
         roi.top < roi.bottom;
}

TqResult CreateImageDib(int32_t width, int32_t height, const ImageROI* roi, int32_t type, int32_t xDpi,
                        int32_t yDpi, TqImageRec* target) {
  // Any type but colour or grey has bit count 0 and is refused before a section is made.
  const int32_t bitCount = BitCountOfType(type);
  if (bitCount == 0) return TQ_E_BAD_ARGUMENT;
  if (TqResult r = FillFromNewSection(width, height, roi, bitCount, xDpi, yDpi, target)) return r;
  target->type = type;
  return TQ_OK;
}

TqResult CreateAlphaImageDib(int32_t width, int32_t height, const ImageROI* roi, int32_t xDpi, int32_t yDpi,
                             TqAlphaImageRec* target) {
  // Alpha records are always 32 bits per pixel, so no type is checked or stored.
  return FillFromNewSection(width, height, roi, 32, xDpi, yDpi, target);
}

TqResult CreateImageRecord(int32_t width, int32_t height, int32_t type, int32_t xDpi, int32_t yDpi,
                           TqImageRec** out) {
  return MakeRecord(width, height, WholeRoi(width, height), type, xDpi, yDpi, out);
}

TqResult CreateAlphaImageRecord(int32_t width, int32_t height, int32_t xDpi, int32_t yDpi, TqAlphaImageRec** out) {
  return MakeRecord(width, height, WholeRoi(width, height), xDpi, yDpi, out);
}

TqResult ApplyImageROI(const ImageROI* roi, TqImageRec* image) { return ApplyRoi(roi, image); }
TqResult ApplyImageROI(const ImageROI* roi, TqAlphaImageRec* image) { return ApplyRoi(roi, image); }

void DeleteImageRecord(TqImageRec* image) { DeleteRecord(image); }
void DeleteImageRecord(TqAlphaImageRec* image) { DeleteRecord(image); }

TqResult CloneImageRecord(const TqImageRec& source, TqImageRec** out) { return CloneWhole(source, out); }
TqResult CloneImageRecord(const TqAlphaImageRec& source, TqAlphaImageRec** out) { return CloneWhole(source, out); }

TqResult CloneImageRoi(const TqImageRec& source, TqImageRec** out) { return CloneRoi(source, out); }
TqResult CloneImageRoi(const TqAlphaImageRec& source, TqAlphaImageRec** out) { return CloneRoi(source, out); }

}  // namespace tq
