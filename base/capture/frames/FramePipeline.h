#pragma once
// Turns a stream's frames into the images that the callbacks receive:
// YUY2 converted, MJPG decoded (frames without Huffman tables included),
// then scaled up when an output size above the device's was chosen. One
// image of the device's size and one of the output size are made when the
// stream starts and reused for every frame: a frame allocates nothing.
#include <cstddef>
#include <cstdint>

#include "TqBase.h"
#include "capture/v4l2/V4l2Device.h"
#include "core/image/ImageRecord.h"

namespace tq {
struct ImagingServices;
}

namespace tq::capture {

class FramePipeline {
 public:
  FramePipeline() = default;
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // For frames of `native`; output 0 x 0 (or the native size) means no
  // scaling. 7: no memory; 13: a pixel format other than YUY2 and MJPG, or a
  // size the frames cannot have; 18: the imaging half (YUY2 conversion,
  // scaling) cannot be loaded.
  TqResult Configure(const CurrentFormat& native, int32_t outputWidth, int32_t outputHeight);

  // The picture of one frame (ROI whole, 96 DPI), valid until the next call
  // or the pipeline's end; null when the frame is short, damaged or not
  // decodable, which drops it.
  TqImageRec* Convert(const uint8_t* data, size_t size);

 private:
  void Release();

  uint32_t fourcc_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t stride_ = 0;
  TqImageRec* native_ = nullptr;
  TqImageRec* output_ = nullptr;  // null when frames keep the native size
  // Loaded once here, when the frames need it: a frame makes no look-up.
  const ImagingServices* imaging_ = nullptr;
};

}  // namespace tq::capture
