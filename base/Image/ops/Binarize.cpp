// Black and white by a local threshold, the clean-up of the dark lines it
// leaves along the outline of the paper, and background clearing on top.
#include <opencv2/imgproc.hpp>

#include "Image/analysis/DocumentDetection.h"
#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"

namespace tq {
namespace {

constexpr int kThresholdBlock = 13;
constexpr double kThresholdOffset = 15;
constexpr int kEdgeLineThickness = 20;

void LocalThreshold(const cv::Mat& from, cv::Mat& to) {
  cv::adaptiveThreshold(from, to, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, kThresholdBlock,
                        kThresholdOffset);
}

// Every dark pixel of the binarised ROI under the mask becomes white.
void ApplyEdgeMask(const TqImageRec& mask, TqImageRec& binarised) {
  if (mask.type != TQ_IMAGE_GRAY || binarised.type != TQ_IMAGE_GRAY || !SameRoiSize(mask.roi, binarised.roi)) return;
  for (int32_t y = 0; y < RoiHeight(mask.roi); ++y) {
    const uint8_t* m = RoiRow(mask, y);
    uint8_t* p = RoiRow(binarised, y);
    for (int32_t x = 0; x < RoiWidth(mask.roi); ++x)
      if (p[x] < 128 && m[x] >= 128) p[x] = 255;
  }
}

// `reference` holds the ROI as it was before binarisation (it is binarised in
// turn here); the outlines of its large bright areas are traced thickly into
// a mask, and the binarised picture is whitened under the mask. Skipped when
// the mask cannot be made.
void ClearDocumentEdges(TqImageRec& reference, TqImageRec& binarised) {
  OtsuBinarizeImage(&reference);
  TqImageRec* maskRecord = nullptr;
  if (CreateImageRecord(RoiWidth(reference.roi), RoiHeight(reference.roi), TQ_IMAGE_GRAY, kDefaultDpi, kDefaultDpi,
                        &maskRecord) != TQ_OK)
    return;
  TemporaryImage mask(maskRecord);
  if (CopyImageROI(&reference, mask.get()) != TQ_OK) return;
  cv::Mat view = MemoryMat(*mask);
  OpenView(view);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(view, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  view.setTo(0);
  // The outlines erased are those that document detection would take for
  // documents.
  for (const std::vector<cv::Point>& contour : contours) {
    if (!ContourLooksLikeDocument(contour, view.size())) continue;
    // The outline is closed: the last point joins the first, so no side of
    // the page is left without its line.
    for (size_t i = 0; i < contour.size(); ++i)
      cv::line(view, contour[i], contour[(i + 1) % contour.size()], cv::Scalar::all(255), kEdgeLineThickness,
               cv::LINE_8);
  }
  ApplyEdgeMask(*mask, binarised);
}

TqResult BinarizeGrey(TqImageRec& source, TqImageRec& target, TqImageRec* reference) {
  TemporaryImage ownReference;
  if (!reference) {
    TqImageRec* clone = nullptr;
    // Without a reference the threshold still stands; only the clean-up is skipped.
    if (CloneImageRoi(source, &clone) == TQ_OK) ownReference.reset(clone);
    reference = clone;
  }
  cv::Mat to = RegionView(target);
  LocalThreshold(RegionView(source), to);
  if (reference) ClearDocumentEdges(*reference, target);
  return TQ_OK;
}

TqResult BinarizeColour(TqImageRec& source, TqImageRec& target, bool inPlace) {
  TqImageRec* greyRecord = nullptr;
  if (TqResult r = CreateImageRecord(RoiWidth(source.roi), RoiHeight(source.roi), TQ_IMAGE_GRAY, kDefaultDpi,
                                     kDefaultDpi, &greyRecord))
    return r;
  TemporaryImage grey(greyRecord);
  if (!inPlace) CopyImageROI(&source, &target);
  CopyImageROI(&source, grey.get());
  // The colour copy serves as the clean-up's reference: it is overwritten by
  // the result next.
  if (TqResult r = BinarizeGrey(*grey, *grey, &target)) return r;
  return CopyImageROI(grey.get(), &target);
}

}  // namespace

TqResult BinarizeImage(TqImageRec* source, TqImageRec* destination, TqImageRec* reference) {
  bool inPlace = false;
  if (TqResult r = CheckInPlacePair(source, destination, &inPlace)) return r;
  TqImageRec& target = inPlace ? *source : *destination;
  if (source->type == TQ_IMAGE_GRAY) return BinarizeGrey(*source, target, inPlace ? reference : nullptr);
  return BinarizeColour(*source, target, inPlace);
}

TqResult ClearImageBackground(TqImageRec* source, TqImageRec* destination) {
  bool inPlace = false;
  if (TqResult r = CheckInPlacePair(source, destination, &inPlace)) return r;
  const int32_t width = RoiWidth(source->roi), height = RoiHeight(source->roi);
  TqImageRec* maskRecord = nullptr;
  if (TqResult r = CreateImageRecord(width, height, source->type, kDefaultDpi, kDefaultDpi, &maskRecord)) return r;
  TemporaryImage mask(maskRecord);
  if (TqResult r = BinarizeImage(source, mask.get(), nullptr)) return r;
  TqImageRec& target = inPlace ? *source : *destination;
  const int32_t bpp = BytesPerPixel(*source);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* m = RoiRow(*mask, y);
    const uint8_t* from = RoiRow(*source, y);
    uint8_t* to = RoiRow(target, y);
    for (int32_t i = 0; i < width * bpp; i += bpp) {
      bool lit = false;
      for (int32_t c = 0; c < bpp; ++c) lit = lit || m[i + c];
      if (lit) {
        for (int32_t c = 0; c < bpp; ++c) to[i + c] = 255;
      } else if (!inPlace) {
        for (int32_t c = 0; c < bpp; ++c) to[i + c] = from[i + c];
      }
    }
  }
  return TQ_OK;
}

TqResult DenoiseImage(TqImageRec* source, TqImageRec* destination) {
  bool inPlace = false;
  if (TqResult r = CheckInPlacePair(source, destination, &inPlace)) return r;
  cv::Mat from = RegionView(*source);
  cv::Mat to = inPlace ? from : RegionView(*destination);
  cv::GaussianBlur(from, to, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
  return TQ_OK;
}

}  // namespace tq
