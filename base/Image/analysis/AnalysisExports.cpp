// Exports of image analysis and document detection: the common checks, then
// the operation, guarded (OpenCV throws on failure and on low memory).
#include "Image/analysis/CropDeskew.h"
#include "Image/analysis/DocumentDetection.h"
#include "Image/analysis/FrameDeviation.h"
#include "Image/analysis/PictureMeasures.h"
#include "Image/analysis/RegionGeometry.h"
#include "core/ExportGate.h"

using namespace tq;

extern "C" {

// Each export follows one pattern. The gate checks the arguments first, and any nonzero result is
// returned before the operation runs. Otherwise Guarded runs the operation and returns its result,
// turning what OpenCV throws into a result code.
TQAPI TqResult TqGetImageRegionInfo(const TqRegionPos* region, TqRegionInfo* info) {
  if (TqResult r = Gate().In(region).Out(info)) return r;
  return Guarded([&] { return ComputeRegionInfo(region, info); });
}

TQAPI TqResult TqSplitImageRegion(TqImage source, TqImage destination, const TqRegionPos* region) {
  // Here the gate checks each handle separately; whether the two images are the same or differ in
  // type is checked inside CropDeskewRegion.
  if (TqResult r = Gate().In(source).In(destination).In(region)) return r;
  return Guarded([&] { return CropDeskewRegion(source, destination, region); });
}

TQAPI TqResult TqGetImageDiversity(TqImage first, TqImage second, double* diversity) {
  if (TqResult r = Gate().In(first).In(second).Out(diversity)) return r;
  return Guarded([&] { return CompareImageDiversity(first, second, diversity); });
}

TQAPI TqResult TqGetImageObjectRegionPos(TqImage image, TqRegionPos* region) {
  if (TqResult r = Gate().In(image).Out(region)) return r;
  return Guarded([&] { return FindObjectRegion(image, region); });
}

TQAPI TqResult TqGetImageMultiObjectRegionPos(TqImage image, TqRegionPos* regions, int32_t* count) {
  if (TqResult r = Gate().In(image).Out(regions).Out(count)) return r;
  // TQ_MAX_REGIONS is passed as the capacity, so the caller's regions array must have room for
  // that many entries; *count then tells how many were filled.
  return Guarded([&] { return FindMultiObjectRegions(image, regions, TQ_MAX_REGIONS, count); });
}

TQAPI TqResult TqGetImageClarity(TqImage image, double* clarity) {
  if (TqResult r = Gate().In(image).Out(clarity)) return r;
  return Guarded([&] { return MeasureImageClarity(image, clarity); });
}

TQAPI TqResult TqGetImageNoise(TqImage image, double* noise) {
  if (TqResult r = Gate().In(image).Out(noise)) return r;
  return Guarded([&] { return MeasureImageNoise(image, noise); });
}

TQAPI TqResult TqGetImageDeviation(TqImage image, double* xOffset, double* yOffset, double* angle) {
  if (TqResult r = Gate().In(image).Out(xOffset).Out(yOffset).Out(angle)) return r;
  // The three outputs are written only after a successful measurement, so on any failure the
  // caller's doubles keep their previous values.
  return Guarded([&]() -> TqResult {
    FrameDeviation found;
    if (TqResult r = MeasureImageDeviation(image, &found)) return r;
    *xOffset = found.xOffset;
    *yOffset = found.yOffset;
    *angle = found.angle;
    return TQ_OK;
  });
}

}  // extern "C"
