// The imaging half registers what the SDK proper calls in it (see
// core/ImagingServices.h) as soon as it is loaded.
#include <opencv2/core.hpp>

#include "Image/ops/PixelOps.h"
#include "capture/frames/Yuy2ToBgr.h"
#include "capture/virtual/VirtualDocumentCamera.h"
#include "core/ImagingServices.h"

namespace tq {
namespace {

bool IsOpenCvOutOfMemory(const std::exception& error) {
  const auto* opencv = dynamic_cast<const cv::Exception*>(&error);
  return opencv && opencv->code == cv::Error::StsNoMem;
}

constexpr ImagingServices kServices{
    .copyImageRoi = &CopyImageROI,
    .resizeImage = &ResizeImage,
    .greyBytesOfColour = &GreyBytesOfColour,
    .convertYuy2ToBgrBottomUp = &capture::ConvertYuy2ToBgrBottomUp,
    .openVirtualDocumentCamera = &capture::OpenVirtualDocumentCamera,
    .isOutOfMemory = &IsOpenCvOutOfMemory,
};

[[maybe_unused]] const bool g_registered = (RegisterImagingServices(&kServices), true);

}  // namespace
}  // namespace tq
