/*
 * Copies image records into pointers that own them: both CopyImageRoi overloads clone just the ROI
 * of a plain or alpha image into a new record, and CopyRoiAsColour turns a ROI into a 24-bit
 * colour image, keeping the target's record when its size and type already match.
 */
#include "display/OwnedImages.h"

#include "Image/ops/PixelOps.h"

namespace tq::display {

TqResult CopyImageRoi(const TqImageRec* source, OwnedImage* out) {
  out->reset();
  // `out` is emptied before anything else, so a null source or a failed clone leaves it empty
  // rather than holding an older image.
  if (!source) return TQ_OK;
  TqImageRec* copy = nullptr;
  if (TqResult r = CloneImageRoi(*source, &copy)) return r;
  out->reset(copy);
  return TQ_OK;
}

TqResult CopyImageRoi(const TqAlphaImageRec* source, OwnedAlphaImage* out) {
  out->reset();
  if (!source) return TQ_OK;
  TqAlphaImageRec* copy = nullptr;
  if (TqResult r = CloneImageRoi(*source, &copy)) return r;
  out->reset(copy);
  return TQ_OK;
}

TqResult CopyRoiAsColour(const TqImageRec& source, OwnedImage* target) {
  const int32_t width = RoiWidth(source.roi), height = RoiHeight(source.roi);
  TqImageRec* reused = target->get();
  // A target of another size or type is freed first; if creating its replacement fails, the target
  // is left empty.
  if (!reused || reused->width != width || reused->height != height || reused->type != TQ_IMAGE_COLOR) {
    target->reset();
    TqImageRec* made = nullptr;
    if (TqResult r = CreateImageRecord(width, height, TQ_IMAGE_COLOR, source.xDpi, source.yDpi, &made)) return r;
    target->reset(made);
  }
  (*target)->roi = WholeRoi(width, height);
  (*target)->xDpi = source.xDpi;
  (*target)->yDpi = source.yDpi;
  return CopyImageROI(&source, target->get());
}

}  // namespace tq::display
