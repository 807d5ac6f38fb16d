// Exports of the 32-bit alpha image object.
#include "core/image/RecordAccess.h"

using namespace tq;

extern "C" {

// Makes a zero-filled 32-bit image at 96 dpi with the whole picture as its ROI. Out is checked
// before Guarded runs, so a null image pointer fails without allocating.
TQAPI TqResult TqCreateAlphaImage(int32_t width, int32_t height, TqAlphaImage* image) {
  if (TqResult r = Gate().Out(image)) return r;
  return Guarded([&] { return CreateAlphaImageRecord(width, height, kDefaultDpi, kDefaultDpi, image); });
}

TQAPI TqResult TqCreateAlphaImageWithRawData(void* bits, int32_t width, int32_t height, int32_t stride,
                                             TqAlphaImage* image) {
  // Wraps the caller's memory at 4 bytes per pixel without copying. The record's dib stays null,
  // so the pixels remain the caller's and must outlive the image.
  return WrapPixels(bits, width, height, stride, 4, image);
}

TQAPI TqResult TqCreateAlphaImageFromRawData(const void* data, int32_t width, int32_t height, int32_t stride,
                                             int32_t rowOrder, TqAlphaImage* image) {
  // The record is made only after the stride and row order pass their checks, so a bad argument
  // leaves nothing allocated.
  return CopyPixels(
      data, width, height, stride, 4, rowOrder,
      [&](TqAlphaImageRec** out) { return CreateAlphaImageRecord(width, height, kDefaultDpi, kDefaultDpi, out); },
      image);
}

// The plain clone copies every pixel and keeps the ROI. The Ex form copies only the ROI's pixels
// into an image whose ROI is whole.
TQAPI TqResult TqCloneAlphaImage(TqAlphaImage source, TqAlphaImage* image) { return CloneExport(source, image, false); }
TQAPI TqResult TqCloneAlphaImageEx(TqAlphaImage source, TqAlphaImage* image) { return CloneExport(source, image, true); }
TQAPI TqResult TqDestroyAlphaImage(TqAlphaImage image) { return DestroyExport(image); }

// Detach hands over the section and clears the record's pointer, so destroying the image no longer
// reaches it. Get leaves the image still holding it.
TQAPI TqResult TqDetachHBITMAPOfAlphaImage(TqAlphaImage image, TqBitmap* bitmap) {
  return HandOverSection(image, bitmap, true);
}
TQAPI TqResult TqGetHBITMAPOfAlphaImage(TqAlphaImage image, TqBitmap* bitmap) {
  return HandOverSection(image, bitmap, false);
}

TQAPI TqResult TqGetAlphaImageBits(TqAlphaImage image, unsigned char** bits) {
  return ReadField(image, bits, &TqAlphaImageRec::bits);
}
TQAPI TqResult TqGetAlphaImageWidth(TqAlphaImage image, int32_t* v) { return ReadField(image, v, &TqAlphaImageRec::width); }
TQAPI TqResult TqGetAlphaImageHeight(TqAlphaImage image, int32_t* v) { return ReadField(image, v, &TqAlphaImageRec::height); }
TQAPI TqResult TqGetAlphaImageWidthStep(TqAlphaImage image, int32_t* v) {
  return ReadField(image, v, &TqAlphaImageRec::widthStep);
}
TQAPI TqResult TqGetAlphaImageXDPI(TqAlphaImage image, int32_t* v) { return ReadField(image, v, &TqAlphaImageRec::xDpi); }
TQAPI TqResult TqGetAlphaImageYDPI(TqAlphaImage image, int32_t* v) { return ReadField(image, v, &TqAlphaImageRec::yDpi); }
// Resolutions are stored as given; no range is checked.
TQAPI TqResult TqSetAlphaImageXDPI(TqAlphaImage image, int32_t v) { return WriteField(image, v, &TqAlphaImageRec::xDpi); }
TQAPI TqResult TqSetAlphaImageYDPI(TqAlphaImage image, int32_t v) { return WriteField(image, v, &TqAlphaImageRec::yDpi); }
TQAPI TqResult TqGetAlphaImageROI(TqAlphaImage image, ImageROI* roi) { return ReadField(image, roi, &TqAlphaImageRec::roi); }
TQAPI TqResult TqSetAlphaImageROI(TqAlphaImage image, const ImageROI* roi) { return SetRoiExport(image, roi); }
TQAPI TqResult TqResetAlphaImageROI(TqAlphaImage image) { return ResetRoiExport(image); }

}  // extern "C"
