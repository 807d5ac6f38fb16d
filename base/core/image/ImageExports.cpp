// Exports of the colour and grey image object.
#include "core/image/RecordAccess.h"

using namespace tq;

extern "C" {

TQAPI TqResult TqCreateImage(int32_t width, int32_t height, int32_t type, TqImage* image) {
  if (TqResult r = Gate().Out(image)) return r;
  // The type is checked in CreateImageDib, after MakeRecord has allocated the record. On failure
  // that record is deleted and *image is left unwritten.
  return Guarded([&] { return CreateImageRecord(width, height, type, kDefaultDpi, kDefaultDpi, image); });
}

TQAPI TqResult TqCreateImageWithRawData(void* bits, int32_t width, int32_t height, int32_t stride, int32_t type,
                                        TqImage* image) {
  // The type is checked here because WrapPixels knows only a byte width: colour is wrapped at 3
  // bytes per pixel and grey at 1.
  if (TqResult r = Gate().Arg(BitCountOfType(type) != 0)) return r;
  return Guarded([&]() -> TqResult {
    if (TqResult r = WrapPixels(bits, width, height, stride, type == TQ_IMAGE_COLOR ? 3 : 1, image)) return r;
    (*image)->type = type;
    return TQ_OK;
  });
}

TQAPI TqResult TqCreateImageFromRawData(const void* data, int32_t width, int32_t height, int32_t stride,
                                        int32_t type, int32_t rowOrder, TqImage* image) {
  // Checked up front, so an unknown type is refused before the stride and row order are looked at.
  if (TqResult r = Gate().Arg(BitCountOfType(type) != 0)) return r;
  return CopyPixels(
      data, width, height, stride, type == TQ_IMAGE_COLOR ? 3 : 1, rowOrder,
      [&](TqImageRec** out) { return CreateImageRecord(width, height, type, kDefaultDpi, kDefaultDpi, out); }, image);
}

TQAPI TqResult TqCloneImage(TqImage source, TqImage* image) { return CloneExport(source, image, false); }
// The Ex form clones just the ROI: a 10 by 4 ROI gives a 10 x 4 image whose own ROI is reset to
// whole.
TQAPI TqResult TqCloneImageEx(TqImage source, TqImage* image) { return CloneExport(source, image, true); }
TQAPI TqResult TqDestroyImage(TqImage image) { return DestroyExport(image); }

// Both hand out the image's own section, and only the detaching one clears the image's pointer to
// it. TqGetImageBits still points into that section afterwards.
TQAPI TqResult TqDetachHBITMAPOfImage(TqImage image, TqBitmap* bitmap) { return HandOverSection(image, bitmap, true); }
TQAPI TqResult TqGetHBITMAPOfImage(TqImage image, TqBitmap* bitmap) { return HandOverSection(image, bitmap, false); }

TQAPI TqResult TqGetImageBits(TqImage image, unsigned char** bits) { return ReadField(image, bits, &TqImageRec::bits); }
TQAPI TqResult TqGetImageWidth(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::width); }
TQAPI TqResult TqGetImageHeight(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::height); }
TQAPI TqResult TqGetImageWidthStep(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::widthStep); }
TQAPI TqResult TqGetImageType(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::type); }
TQAPI TqResult TqGetImageXDPI(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::xDpi); }
TQAPI TqResult TqGetImageYDPI(TqImage image, int32_t* v) { return ReadField(image, v, &TqImageRec::yDpi); }
// Resolutions are stored as given, with no range check.
TQAPI TqResult TqSetImageXDPI(TqImage image, int32_t v) { return WriteField(image, v, &TqImageRec::xDpi); }
TQAPI TqResult TqSetImageYDPI(TqImage image, int32_t v) { return WriteField(image, v, &TqImageRec::yDpi); }
TQAPI TqResult TqGetImageROI(TqImage image, ImageROI* roi) { return ReadField(image, roi, &TqImageRec::roi); }
// Refuses an ROI that is empty or outside the picture, and keeps the old one.
TQAPI TqResult TqSetImageROI(TqImage image, const ImageROI* roi) { return SetRoiExport(image, roi); }
TQAPI TqResult TqResetImageROI(TqImage image) { return ResetRoiExport(image); }

}  // extern "C"
