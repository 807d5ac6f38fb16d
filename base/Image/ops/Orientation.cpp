// Inversion, mirror, flip, half and quarter turns. OpenCV's flips work in
// place; the quarter turns are a transpose and flips of the memory-order
// views, which see each picture upside down:
//   left turn        = clockwise turn of the memory views
//   right turn       = counter-clockwise turn
//   left + mirror    = transpose
//   right + mirror   = transpose, then a half turn
#include <opencv2/core.hpp>

#include "Image/ops/PixelOps.h"
#include "Image/ops/RegionView.h"

namespace tq {
namespace {

template <typename Operation>
TqResult InPlaceOrInto(TqImageRec* source, TqImageRec* destination, Operation operation) {
  bool inPlace = false;
  if (TqResult r = CheckInPlacePair(source, destination, &inPlace)) return r;
  cv::Mat from = RegionView(*source);
  cv::Mat to = inPlace ? from : RegionView(*destination);
  operation(from, to);
  return TQ_OK;
}

template <typename Operation>
TqResult QuarterTurn(const TqImageRec* source, TqImageRec* destination, Operation operation) {
  if (TqResult r = CheckDistinctPair(source, destination, true, false)) return r;
  if (RoiWidth(destination->roi) != RoiHeight(source->roi) || RoiHeight(destination->roi) != RoiWidth(source->roi))
    return TQ_E_BAD_ARGUMENT;
  cv::Mat to = RegionView(*destination);
  operation(RegionView(*source), to);
  return TQ_OK;
}

}  // namespace

TqResult InvertImage(TqImageRec* source, TqImageRec* destination) {
  return InPlaceOrInto(source, destination, [](const cv::Mat& from, cv::Mat& to) { cv::bitwise_not(from, to); });
}

// Memory-order views keep left and right, and swap up and down.
TqResult MirrorImage(TqImageRec* source, TqImageRec* destination) {
  return InPlaceOrInto(source, destination, [](const cv::Mat& from, cv::Mat& to) { cv::flip(from, to, 1); });
}

TqResult FlipImageVertical(TqImageRec* source, TqImageRec* destination) {
  return InPlaceOrInto(source, destination, [](const cv::Mat& from, cv::Mat& to) { cv::flip(from, to, 0); });
}

TqResult RotateImage180(TqImageRec* source, TqImageRec* destination) {
  return InPlaceOrInto(source, destination, [](const cv::Mat& from, cv::Mat& to) { cv::flip(from, to, -1); });
}

TqResult RotateImageLeft(const TqImageRec* source, TqImageRec* destination) {
  return QuarterTurn(source, destination,
                     [](const cv::Mat& from, cv::Mat& to) { cv::rotate(from, to, cv::ROTATE_90_CLOCKWISE); });
}

TqResult RotateImageRight(const TqImageRec* source, TqImageRec* destination) {
  return QuarterTurn(source, destination, [](const cv::Mat& from, cv::Mat& to) {
    cv::rotate(from, to, cv::ROTATE_90_COUNTERCLOCKWISE);
  });
}

TqResult RotateImageLeftMirror(const TqImageRec* source, TqImageRec* destination) {
  return QuarterTurn(source, destination, [](const cv::Mat& from, cv::Mat& to) { cv::transpose(from, to); });
}

TqResult RotateImageRightMirror(const TqImageRec* source, TqImageRec* destination) {
  return QuarterTurn(source, destination, [](const cv::Mat& from, cv::Mat& to) {
    cv::transpose(from, to);
    cv::flip(to, to, -1);
  });
}

}  // namespace tq
