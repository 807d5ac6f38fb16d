#pragma once
// The imaging half of the SDK (the code that calls OpenCV: document
// detection, deskew, picture measures, pixel operations, the virtual camera's
// desk scene, YUY2 conversion) lives in its own module, libTqBaseImaging.so,
// loaded beside libTqBase.so the first time it is needed, so that a process
// that only reads and writes picture files never loads OpenCV. The few calls
// the SDK proper makes into that half go through this table, which the
// imaging half registers when it is loaded (or, in a program linking
// everything statically, at start-up).
#include <cstdint>
#include <exception>
#include <memory>

#include "TqBase.h"

struct TqImageRec;

namespace tq {
namespace capture {
class VideoPort;
}

struct ImagingServices {
  // Image/ops/PixelOps.h.
  TqResult (*copyImageRoi)(const TqImageRec* source, TqImageRec* destination);
  TqResult (*resizeImage)(const TqImageRec* source, TqImageRec* destination);
  void (*greyBytesOfColour)(const uint8_t* from, uint8_t* to, int32_t width);
  // capture/frames/Yuy2ToBgr.h.
  void (*convertYuy2ToBgrBottomUp)(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                                   uint8_t* target, int32_t targetStride);
  // capture/virtual/VirtualDocumentCamera.h.
  std::unique_ptr<capture::VideoPort> (*openVirtualDocumentCamera)();
  // True when `error` is the imaging libraries' own out-of-memory error.
  bool (*isOutOfMemory)(const std::exception& error);
};

// Called by the imaging half once, as it is loaded.
void RegisterImagingServices(const ImagingServices* services);

// The table when the imaging half is loaded already, else null (nothing of
// it can be in use then).
const ImagingServices* LoadedImagingServices();

// The table, loading the imaging half first if need be (once per process,
// from any thread; after that one atomic load). Null when it cannot be
// loaded; the reason is in the SDK log.
const ImagingServices* ImagingServicesOrLoad();

// How the imaging half is loaded: set by libTqBase.so (SdkModules.cpp). A
// program linking everything statically has it registered at start-up and
// sets none. The loader gives false when the module cannot be loaded.
using ImagingModuleLoader = bool (*)();
void SetImagingModuleLoader(ImagingModuleLoader loader);

}  // namespace tq
