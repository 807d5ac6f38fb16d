// The pixel section behind an image, as handed to the caller by the
// TqGetHBITMAPOf... and TqDetachHBITMAPOf... exports.
#include "core/ExportGate.h"
#include "platform/Bitmap.h"

extern "C" {

TQAPI TqResult TqGetBitmapInfo(TqBitmap bitmap, TqBitmapInfo* info) {
  if (TqResult r = tq::Gate().Handle(bitmap).Out(info)) return r;
  info->width = bitmap->width;
  info->height = bitmap->height;
  info->bitCount = bitmap->bitCount;
  info->stride = bitmap->stride;
  info->xPelsPerMeter = bitmap->xPelsPerMeter;
  info->yPelsPerMeter = bitmap->yPelsPerMeter;
  info->bits = bitmap->bits;
  return TQ_OK;
}

TQAPI TqResult TqDeleteBitmap(TqBitmap bitmap) {
  if (TqResult r = tq::Gate().Handle(bitmap)) return r;
  return tq::Guarded([&] {
    platform::DeleteSection(bitmap);
    return TQ_OK;
  });
}

}  // extern "C"
