/*
 * Checks a caller's WatermarkInfo and turns it into a TqWatermarkRec, updates a record field by
 * field as the mask allows, and sizes, places and burns marks into a composed frame. MakeWatermark
 * keeps its own colour copy of the picture's ROI or of the font, then clears the caller's handles
 * in the stored info. Sizes and custom coordinates are in units of 1/10000. Image marks and text
 * marks are burned in separate passes, each in list order.
 */
#include "display/viewer/ViewerWatermark.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Image/ops/PixelOps.h"
#include "Image/ops/TextDrawing.h"
#include "core/sdk/FontRecord.h"
#include "core/sdk/SdkTextPlacement.h"

namespace tq::display {
namespace {

// Only the low eight bits of the caller's mask are considered.
constexpr int32_t kMaskBits = 0xff;
constexpr int32_t kRequiredForAll = TQ_WATERMARK_MASK_OPACITY | TQ_WATERMARK_MASK_POSITION | TQ_WATERMARK_MASK_SIZE;
constexpr int32_t kRequiredForText = TQ_WATERMARK_MASK_TEXT | TQ_WATERMARK_MASK_FONT | TQ_WATERMARK_MASK_COLOR;

// Adds 0.5 and truncates toward zero: 37.5 gives 38, and -1.5 gives -1.
int32_t Round(double value) { return static_cast<int32_t>(value + 0.5); }

// The caller's text is trusted only up to the end of its array.
bool TextUsable(const wchar_t (&text)[TQ_WATERMARK_TEXT_CHARS]) {
  // The length is bounded by the array. An empty text is rejected, and so is one with no
  // terminator inside the array (length equal to TQ_WATERMARK_TEXT_CHARS).
  const size_t length = wcsnlen(text, TQ_WATERMARK_TEXT_CHARS);
  return length > 0 && length < TQ_WATERMARK_TEXT_CHARS;
}

bool PlaceValid(int32_t position, int32_t x, int32_t y) {
  // The unsigned cast turns negative places into huge values, so one upper bound rejects them.
  // Coordinates are checked only for the custom place, each in 0..10000.
  if (static_cast<uint32_t>(position) > TQ_WATERMARK_CENTRE) return false;
  return position != TQ_WATERMARK_CUSTOM || (x >= 0 && x <= 10000 && y >= 0 && y <= 10000);
}

// The same unsigned cast limits size to 0..10000.
bool SizeValid(int32_t size) { return static_cast<uint32_t>(size) <= 10000; }

// *kept is written only when the copy succeeds.
TqResult KeepPicture(const TqImageRec* picture, OwnedImage* kept) {
  OwnedImage copy;
  if (TqResult r = CopyRoiAsColour(*picture, &copy)) return r;
  *kept = std::move(copy);
  return TQ_OK;
}

}  // namespace

TqResult MakeWatermark(const TqViewerRec* owner, const WatermarkInfo& info, std::unique_ptr<TqWatermarkRec>* out) {
  const int32_t mask = info.mask & kMaskBits;
  auto mark = std::make_unique<TqWatermarkRec>();
  mark->owner = owner;
  if (info.type == TQ_WATERMARK_IMAGE) {
    if (!(mask & TQ_WATERMARK_MASK_IMAGE) || !info.image) return TQ_E_BAD_ARGUMENT;
  } else if (info.type == TQ_WATERMARK_TEXT) {
    if ((mask & kRequiredForText) != kRequiredForText || !TextUsable(info.text) || !info.font)
      return TQ_E_BAD_ARGUMENT;
  } else {
    return TQ_E_BAD_ARGUMENT;
  }
  // Opacity, position and size are required for both types.
  if ((mask & kRequiredForAll) != kRequiredForAll) return TQ_E_BAD_ARGUMENT;
  if (!PlaceValid(info.position, info.x, info.y) || !SizeValid(info.size)) return TQ_E_BAD_ARGUMENT;
  if (info.type == TQ_WATERMARK_IMAGE) {
    if (TqResult r = KeepPicture(info.image, &mark->image)) return r;
  } else if (!tq::CopyLiveFont(info.font, &mark->font)) {
    return TQ_E_BAD_ARGUMENT;  // a destroyed font is never read
  }
  // The record is stored whole, then the caller's image and font handles are cleared; only the
  // copies are used later.
  mark->info = info;
  mark->info.image = nullptr;
  mark->info.font = nullptr;
  *out = std::move(mark);
  return TQ_OK;
}

TqResult UpdateWatermark(TqWatermarkRec& mark, const WatermarkInfo& info) {
  // A watermark's type cannot be changed by an update.
  if (info.type != mark.info.type) return TQ_E_BAD_ARGUMENT;
  const int32_t mask = info.mask & kMaskBits;
  const bool text = mark.info.type == TQ_WATERMARK_TEXT;
  // Image bits are ignored for text marks, and text, font and colour bits for image marks.
  if ((mask & TQ_WATERMARK_MASK_IMAGE) && !text && info.image) KeepPicture(info.image, &mark.image);
  if ((mask & TQ_WATERMARK_MASK_TEXT) && text && TextUsable(info.text))
    std::wmemcpy(mark.info.text, info.text, TQ_WATERMARK_TEXT_CHARS);
  if ((mask & TQ_WATERMARK_MASK_FONT) && text && info.font) {
    TqFontInfo font;
    if (tq::CopyLiveFont(info.font, &font)) mark.font = font;
  }
  if ((mask & TQ_WATERMARK_MASK_COLOR) && text) mark.info.color = info.color;
  // Opacity is kept in 0..255.
  if (mask & TQ_WATERMARK_MASK_OPACITY) mark.info.opacity = info.opacity & 0xff;
  if ((mask & TQ_WATERMARK_MASK_POSITION) && PlaceValid(info.position, info.x, info.y)) {
    mark.info.position = info.position;
    // Only a custom place takes x and y; for the other places the stored coordinates are left
    // unchanged.
    if (info.position == TQ_WATERMARK_CUSTOM) {
      mark.info.x = info.x;
      mark.info.y = info.y;
    }
  }
  if ((mask & TQ_WATERMARK_MASK_SIZE) && SizeValid(info.size)) mark.info.size = info.size;
  return TQ_OK;
}

int32_t WatermarkPixels(int32_t frameWidth, int32_t frameHeight, int32_t size) {
  // The int64 sum keeps W + H from overflowing. For 1920x1080 at size 500: 3000 * 0.5 * 500 /
  // 10000 = 75. Size 0 gives 0, which is raised to 1.
  const int32_t pixels = Round((int64_t{frameWidth} + frameHeight) * 0.5 * size / 10000);
  return std::max(pixels, 1);
}

BoxPlace PlaceWatermarkBox(const WatermarkInfo& info, int32_t W, int32_t H, int32_t bw, int32_t bh) {
  // The offsets are negative when the box is larger than the frame.
  const int32_t centreX = Round((W - bw) * 0.5), centreY = Round((H - bh) * 0.5);
  switch (info.position) {
    case TQ_WATERMARK_TOP_LEFT: return {0, 0};
    case TQ_WATERMARK_TOP_RIGHT: return {W - bw, 0};
    case TQ_WATERMARK_BOTTOM_RIGHT: return {W - bw, H - bh};
    case TQ_WATERMARK_BOTTOM_LEFT: return {0, H - bh};
    case TQ_WATERMARK_LEFT_MIDDLE: return {0, centreY};
    case TQ_WATERMARK_TOP_CENTRE: return {centreX, 0};
    case TQ_WATERMARK_RIGHT_MIDDLE: return {W - bw, centreY};
    case TQ_WATERMARK_BOTTOM_CENTRE: return {centreX, H - bh};
    case TQ_WATERMARK_CENTRE: return {centreX, centreY};
    // x from 0 to 10000 slides the box's left edge from -bw to W. For W=1000, bw=100, x=5000:
    // 1100*5000/10000 - 100 = 450, the centred place.
    default:  // custom: over the room of frame plus box
      return {Round(static_cast<double>((int64_t{W} + bw) * info.x) / 10000) - bw,
              Round(static_cast<double>((int64_t{H} + bh) * info.y) / 10000) - bh};
  }
}

namespace {

void BurnImageMark(const TqWatermarkRec& mark, TqImageRec& frame) {
  const TqImageRec& picture = *mark.image;
  const int32_t W = frame.width, H = frame.height;
  const int32_t mw = WatermarkPixels(W, H, mark.info.size);
  // The height keeps the picture's aspect ratio. For mw=75 and a 200x100 picture: 37.5 rounds to
  // 38.
  const int32_t mh = std::max(Round(static_cast<double>(mw) * picture.height / picture.width), 1);
  TqImageRec* made = nullptr;
  // A mark whose scaled copy cannot be made or resized is skipped.
  if (CreateImageRecord(mw, mh, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &made)) return;
  OwnedImage scaled(made);
  if (ResizeImage(&picture, scaled.get())) return;
  const BoxPlace at = PlaceWatermarkBox(mark.info, W, H, mw, mh);
  // covered is the box clipped to the frame and used is the matching part of the scaled image,
  // both as left, top, right, bottom. For at.x=-10, mw=75: covered x 0..65, used x 10..75.
  const ImageROI covered{std::max(at.x, 0), std::max(at.y, 0), static_cast<int32_t>(std::min<int64_t>(int64_t{at.x} + mw, W)),
                         static_cast<int32_t>(std::min<int64_t>(int64_t{at.y} + mh, H))};
  const ImageROI used{std::max(-at.x, 0), std::max(-at.y, 0), static_cast<int32_t>(std::min<int64_t>(int64_t{W} - at.x, mw)),
                      static_cast<int32_t>(std::min<int64_t>(int64_t{H} - at.y, mh))};
  if (ApplyImageROI(&covered, &frame) == TQ_OK && ApplyImageROI(&used, scaled.get()) == TQ_OK)
    BlendImage(scaled.get(), &frame, mark.info.opacity & 0xff);
  // The frame's ROI is reset to the whole frame whether or not the blend ran, so later marks see
  // the full frame.
  frame.roi = WholeRoi(W, H);
}

void BurnTextMark(const TqWatermarkRec& mark, TqImageRec& frame) {
  const int32_t W = frame.width, H = frame.height;
  TqFontRec font{mark.font};
  const int32_t height = WatermarkPixels(W, H, mark.info.size);
  // The width keeps the stored font's width-to-height ratio at the new height. Stored 8x16 at
  // height 75 gives 37.5, rounded to 38. A zero width or height in the stored font gives width 0.
  if (mark.font.width != 0 && mark.font.height != 0)
    font.info.width = std::max(Round(static_cast<double>(height) * std::abs(mark.font.width) / std::abs(mark.font.height)), 1);
  else
    font.info.width = 0;
  font.info.height = height;
  TextPlacement box;
  // The text is measured at the origin only to get the box size; if measuring fails, the mark is
  // skipped.
  if (LocateText(0, 0, mark.info.text, font.info, &box)) return;
  const BoxPlace at = PlaceWatermarkBox(mark.info, W, H, box.width, box.height);
  DrawImageText(&frame, at.x, at.y, mark.info.text, &font, mark.info.color, mark.info.opacity & 0xff);
}

}  // namespace

void BurnImageWatermarks(const std::vector<std::unique_ptr<TqWatermarkRec>>& marks, TqImageRec& frame) {
  for (const auto& mark : marks)
    if (mark->info.type == TQ_WATERMARK_IMAGE && mark->image) BurnImageMark(*mark, frame);
}

void BurnTextWatermarks(const std::vector<std::unique_ptr<TqWatermarkRec>>& marks, TqImageRec& frame) {
  for (const auto& mark : marks)
    if (mark->info.type == TQ_WATERMARK_TEXT) BurnTextMark(*mark, frame);
}

}  // namespace tq::display
