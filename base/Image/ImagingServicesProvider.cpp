// The imaging half registers what the SDK proper calls in it (see
// core/ImagingServices.h) as soon as it is loaded, and sizes OpenCV's thread
// pool by the CPUs the process may use, as the SDK's own parallel work is.
// Only here, once: unlike the SDK's own work, which reads the count at every
// call, the pool cannot follow a mask changed later, since cv::setNumThreads
// tears down and rebuilds the pool without a lock, under any other thread's
// parallel loop running in it.
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include "Image/ops/PixelOps.h"
#include "capture/frames/Yuy2ToBgr.h"
#include "capture/virtual/VirtualDocumentCamera.h"
#include "core/ImagingServices.h"
#include "platform/UsableCpus.h"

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

bool SetUpImaging() {
  cv::setNumThreads(platform::UsableCpuCount());
  RegisterImagingServices(&kServices);
  return true;
}

[[maybe_unused]] const bool g_registered = SetUpImaging();

}  // namespace
}  // namespace tq
