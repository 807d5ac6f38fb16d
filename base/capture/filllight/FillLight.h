#pragma once
// The fill light some camera models carry, switched through registers of
// their controller chip by the chip vendor's library, which is loaded for
// each switch. The switch is serialised between all threads and processes
// of the user by a named lock.
#include <cstdint>
#include <string>

#include "TqBase.h"

namespace tq::capture {

// Whether the USB ids are a fill-light model.
bool IsFillLightModel(uint16_t vendorId, uint16_t productId);

// Switches the light. 18 the library or one of its entry points is missing;
// 1 not a fill-light model, or the chip does not initialise; 13 a register
// cannot be read (nothing is written then).
TqResult SetCameraFillLight(uint16_t vendorId, uint16_t productId, bool on);

// Test seam: while it lives the library is looked for in `folder` (ending
// with '/') in place of the SDK's own folder.
class ScopedFillLightFolder {
 public:
  explicit ScopedFillLightFolder(std::string folder);
  ~ScopedFillLightFolder();
  ScopedFillLightFolder(const ScopedFillLightFolder&) = delete;
  ScopedFillLightFolder& operator=(const ScopedFillLightFolder&) = delete;
};

}  // namespace tq::capture
