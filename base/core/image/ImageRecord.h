#pragma once
// The records behind TqImage and TqAlphaImage, and the operations other
// parts of the SDK use to make, check and free them.
#include <cstdint>

#include "TqBase.h"
#include "platform/Bitmap.h"

// A 24-bit colour (type 1, B, G, R) or 8-bit grey (type 2) image.
struct TqImageRec {
  TqBitmapRec* dib;  // owned section; null when wrapping caller memory or after detaching
  uint8_t* bits;     // first byte of the bottom row
  int32_t width;
  int32_t height;
  int32_t widthStep;
  int32_t type;
  int32_t xDpi;
  int32_t yDpi;
  ImageROI roi;
};

// A 32-bit image, 4 bytes per pixel in B, G, R, A order (straight alpha).
struct TqAlphaImageRec {
  TqBitmapRec* dib;
  uint8_t* bits;
  int32_t width;
  int32_t height;
  int32_t widthStep;
  int32_t xDpi;
  int32_t yDpi;
  ImageROI roi;
};

namespace tq {

constexpr int32_t kDefaultDpi = 96;

inline int32_t BytesPerPixel(const TqImageRec& image) { return image.type == TQ_IMAGE_COLOR ? 3 : 1; }
inline int32_t BytesPerPixel(const TqAlphaImageRec&) { return 4; }
inline int32_t BitCountOfType(int32_t type) { return type == TQ_IMAGE_COLOR ? 24 : type == TQ_IMAGE_GRAY ? 8 : 0; }

// Start of picture row y (0 = top).
template <typename Image>
inline uint8_t* PictureRow(const Image& image, int32_t y) {
  return image.bits + static_cast<int64_t>(image.height - 1 - y) * image.widthStep;
}

inline ImageROI WholeRoi(int32_t width, int32_t height) { return ImageROI{0, 0, width, height}; }

// True when the rectangle lies inside a width x height picture and is not empty.
bool RoiValid(const ImageROI& roi, int32_t width, int32_t height);

inline int32_t RoiWidth(const ImageROI& roi) { return roi.right - roi.left; }
inline int32_t RoiHeight(const ImageROI& roi) { return roi.bottom - roi.top; }

// Fills `target` with a new zero-filled section of the given shape.
// 3: size 0 or negative, ROI null or not valid, type not 1 or 2, or a size
// whose byte count is not representable; 7: no memory.
TqResult CreateImageDib(int32_t width, int32_t height, const ImageROI* roi, int32_t type, int32_t xDpi,
                        int32_t yDpi, TqImageRec* target);
TqResult CreateAlphaImageDib(int32_t width, int32_t height, const ImageROI* roi, int32_t xDpi, int32_t yDpi,
                             TqAlphaImageRec* target);

// Allocates a record with a new section, ROI whole. Writes *out only on
// success.
TqResult CreateImageRecord(int32_t width, int32_t height, int32_t type, int32_t xDpi, int32_t yDpi,
                           TqImageRec** out);
TqResult CreateAlphaImageRecord(int32_t width, int32_t height, int32_t xDpi, int32_t yDpi, TqAlphaImageRec** out);

// Stores the ROI when it is valid for the image: 0, else 3 and the old ROI stays.
TqResult ApplyImageROI(const ImageROI* roi, TqImageRec* image);
TqResult ApplyImageROI(const ImageROI* roi, TqAlphaImageRec* image);

// Frees the section (when the record still owns one) and the record.
void DeleteImageRecord(TqImageRec* image);
void DeleteImageRecord(TqAlphaImageRec* image);

// Deep copy with shape, type, resolution and ROI (TqCloneImage).
TqResult CloneImageRecord(const TqImageRec& source, TqImageRec** out);
TqResult CloneImageRecord(const TqAlphaImageRec& source, TqAlphaImageRec** out);

// New image of the ROI's pixels, ROI whole, type and resolution kept
// (TqCloneImageEx).
TqResult CloneImageRoi(const TqImageRec& source, TqImageRec** out);
TqResult CloneImageRoi(const TqAlphaImageRec& source, TqAlphaImageRec** out);

}  // namespace tq
