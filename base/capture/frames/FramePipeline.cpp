/*
 * Turns each YUY2 or MJPG frame into an image record and scales it when an output size was chosen.
 * Configure frees the previous images, checks the format and allocates the native record and, if
 * needed, the output record. Convert then fills the native record and resizes it into the output
 * record when there is one.
 */
#include "capture/frames/FramePipeline.h"

#include <linux/videodev2.h>

#include <span>

#include "Image/files/ImageCodec.h"
#include "core/ImagingServices.h"

namespace tq::capture {
namespace {

// Callers may change an image they are given; the next frame starts afresh.
void ResetShape(TqImageRec& image) {
  image.roi = WholeRoi(image.width, image.height);
  image.xDpi = image.yDpi = kDefaultDpi;
}

}  // namespace

FramePipeline::~FramePipeline() { Release(); }

void FramePipeline::Release() {
  if (native_) DeleteImageRecord(native_);
  if (output_) DeleteImageRecord(output_);
  native_ = output_ = nullptr;
}

TqResult FramePipeline::Configure(const CurrentFormat& native, int32_t outputWidth, int32_t outputHeight) {
  // Because the old images are freed first, a failed Configure leaves the pipeline empty, and
  // Convert then returns null.
  Release();
  const int32_t width = native.format.width, height = native.format.height;
  if (native.fourcc != V4L2_PIX_FMT_YUYV && native.fourcc != V4L2_PIX_FMT_MJPEG) return TQ_E_DEVICE;
  if (width <= 0 || height <= 0 || (native.fourcc == V4L2_PIX_FMT_YUYV && width % 2 != 0)) return TQ_E_DEVICE;
  fourcc_ = native.fourcc;
  width_ = width;
  height_ = height;
  // YUY2 takes two bytes per pixel, so a bytesPerLine of 0, or one smaller than that, falls back
  // to the packed width.
  stride_ = std::max<size_t>(native.bytesPerLine, static_cast<size_t>(width) * 2);
  // Either nonzero output side that differs means scaling. 1280 x 0 on a 640 x 480 device gives a
  // 1280 x 480 output; 640 x 480 gives no output record.
  const bool scaled = (outputWidth != 0 && outputWidth != width) || (outputHeight != 0 && outputHeight != height);
  if (native.fourcc == V4L2_PIX_FMT_YUYV || scaled) {
    imaging_ = ImagingServicesOrLoad();
    if (!imaging_) return TQ_E_NO_LIBRARY;
  }
  if (TqResult r = CreateImageRecord(width, height, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &native_)) return r;
  if (scaled) {
    const int32_t targetWidth = outputWidth ? outputWidth : width;
    const int32_t targetHeight = outputHeight ? outputHeight : height;
    if (TqResult r = CreateImageRecord(targetWidth, targetHeight, TQ_IMAGE_COLOR, kDefaultDpi, kDefaultDpi, &output_)) {
      Release();
      return r;
    }
  }
  return TQ_OK;
}

TqImageRec* FramePipeline::Convert(const uint8_t* data, size_t size) {
  if (!native_ || !data) return nullptr;
  if (fourcc_ == V4L2_PIX_FMT_YUYV) {
    // The last row needs only its pixels, not a full stride. 640 x 480 with a 1536-byte stride
    // needs 1536 * 479 + 1280 = 737024 bytes.
    const size_t needed = stride_ * static_cast<size_t>(height_ - 1) + static_cast<size_t>(width_) * 2;
    if (size < needed) return nullptr;
    imaging_->convertYuy2ToBgrBottomUp(data, static_cast<int32_t>(stride_), width_, height_, native_->bits,
                                       native_->widthStep);
  } else if (DecodeJpegFrameInto(std::span<const uint8_t>(data, size), *native_) != TQ_OK) {
    return nullptr;
  }
  ResetShape(*native_);
  if (!output_) return native_;
  ResetShape(*output_);
  if (imaging_->resizeImage(native_, output_) != TQ_OK) return nullptr;
  return output_;
}

}  // namespace tq::capture
