#pragma once
// Watermarks of a viewer: the record behind a watermark handle, checking a
// caller's WatermarkInfo, and burning the marks into a composed frame.
#include <memory>
#include <vector>

#include "TqBase.h"
#include "display/OwnedImages.h"

struct TqWatermarkRec {
  const TqViewerRec* owner = nullptr;
  tq::display::OwnedImage image;  // image mark: 24-bit copy of the picture's ROI
  TqFontInfo font{};              // text mark: the font as it was read
  WatermarkInfo info{};           // accepted record; image and font handles cleared
};

namespace tq::display {

// A new watermark for `owner` from the caller's record, or 3 when the record
// fails the checks (nothing made); 3 or 7 when the picture cannot be copied.
TqResult MakeWatermark(const TqViewerRec* owner, const WatermarkInfo& info, std::unique_ptr<TqWatermarkRec>* out);

// Applies the fields whose mask bits are set; invalid values are skipped.
// 3 when the record's type is not the watermark's.
TqResult UpdateWatermark(TqWatermarkRec& mark, const WatermarkInfo& info);

// Top-left corner of a bw x bh box on a W x H frame by the watermark's place.
struct BoxPlace {
  int32_t x;
  int32_t y;
};
BoxPlace PlaceWatermarkBox(const WatermarkInfo& info, int32_t frameWidth, int32_t frameHeight, int32_t boxWidth,
                           int32_t boxHeight);

// The mark's size in pixels for a W x H frame: round((W + H) / 2 x size /
// 10000), at least 1.
int32_t WatermarkPixels(int32_t frameWidth, int32_t frameHeight, int32_t size);

// Burns the watermarks of one kind into the frame, in list order. A mark
// that cannot be made (scaled copy, font) is skipped.
void BurnImageWatermarks(const std::vector<std::unique_ptr<TqWatermarkRec>>& marks, TqImageRec& frame);
void BurnTextWatermarks(const std::vector<std::unique_ptr<TqWatermarkRec>>& marks, TqImageRec& frame);

}  // namespace tq::display
