// Pixel operation exports (the imaging half): the initialised test, then the
// operation, which checks its image arguments as arguments (null gives 3).
// Operations that go through OpenCV run guarded; the plain pixel loops cannot
// throw.
#include "Image/ops/PixelOps.h"
#include "core/ExportGate.h"

using tq::Gate;

extern "C" {

// Converts between colour and grey when the two types differ; every other pair of images must
// match in type and ROI size.
TQAPI TqResult TqCopyImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::CopyImageROI(source, destination); });
}

// The key is compared with the red byte, which for a grey source is the grey value.
TQAPI TqResult TqCopyImageToAlphaImage(TqImage source, TqAlphaImage destination, int32_t key) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::CopyImageToAlphaImage(source, destination, key); });
}

// Only opacities 0..255 have the meaning given in PixelOps.h.
TQAPI TqResult TqBlendImage(TqImage source, TqImage destination, int32_t opacity) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::BlendImage(source, destination, opacity); });
}

TQAPI TqResult TqResizeImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::ResizeImage(source, destination); });
}

// The export's "reverse" is the byte inversion 255 - b, not a turn or mirror.
TQAPI TqResult TqReverseImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::InvertImage(source, destination); });
}

// Despite the name, this is the left-right mirror (x to W-1-x); it turns nothing.
TQAPI TqResult TqRotateImageMirror(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::MirrorImage(source, destination); });
}

// "Flip" here is the top-bottom mirror (y to H-1-y).
TQAPI TqResult TqRotateImageFlip(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::FlipImageVertical(source, destination); });
}

TQAPI TqResult TqRotateImage180(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::RotateImage180(source, destination); });
}

// The quarter turns refuse a null or in-place destination; the caller supplies a distinct image
// whose ROI is H wide and W high.
TQAPI TqResult TqRotateImageLeft(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::RotateImageLeft(source, destination); });
}

TQAPI TqResult TqRotateImageRight(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::RotateImageRight(source, destination); });
}

TQAPI TqResult TqRotateImageLeftMirror(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::RotateImageLeftMirror(source, destination); });
}

TQAPI TqResult TqRotateImageRightMirror(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::RotateImageRightMirror(source, destination); });
}

// A grey source is left alone in place, or copied to a distinct destination.
TQAPI TqResult TqGrayScaleImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::ConvertImageToGray(source, destination); });
}

// The null reference makes BinarizeImage build its own copy of the ROI as it was, so the caller
// needs no scratch image.
TQAPI TqResult TqBinarizationImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::BinarizeImage(source, destination, nullptr); });
}

TQAPI TqResult TqClearImageBkgnd(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::ClearImageBackground(source, destination); });
}

TQAPI TqResult TqDenoisingImage(TqImage source, TqImage destination) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::DenoiseImage(source, destination); });
}

// On success *image receives a new image owned by the caller; on any failure it is left unchanged.
// The source's ROI must cover the whole picture.
TQAPI TqResult TqCreateWhiteBkgndImage(TqImage source, TqImage* image) {
  if (TqResult r = Gate()) return r;
  return tq::Guarded([&] { return tq::CreateWhiteBackgroundImage(source, image); });
}

}  // extern "C"
