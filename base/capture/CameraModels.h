#pragma once
// Known camera models: what the USB ids in a device path say about a
// camera (its role, the largest size its frames may be scaled up to, an
// option passed to callers). The table is read-only once made.
#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"

namespace tq::capture {

struct CameraModelInfo {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint32_t reserved1 = 0;
  uint32_t role = 0;  // TQ_CAMERA_ROLE_* mask
  uint16_t largestWidth = 0;   // 0: frames are never scaled up
  uint16_t largestHeight = 0;
  uint32_t reserved2 = 0;
  uint32_t modelOption = 0;
};

struct CameraModelTable {
  CameraModelInfo defaultModel;  // fields for cameras of no listed model; its ids are never used
  std::vector<CameraModelInfo> models;
};

// The table a new device manager takes: the built-in one (the virtual
// document camera), or the one a test installed.
CameraModelTable KnownCameraModels();

// The model of the device with this path: the first listed model whose ids
// follow "vid" and "pid" in the path (four hexadecimal digits after the
// three letters and one separator, any case); otherwise the default model
// with the ids read from the path (0 when it has none).
CameraModelInfo FindCameraModel(const CameraModelTable& table, const std::wstring& devicePath);

// Writes the ids, role and option of the model into a caller's record,
// leaving its reserved field as it was.
void FillCameraCfgInfo(const CameraModelInfo& model, CameraCfgInfo* info);

// Test seam: managers made while it lives use `table`.
class ScopedCameraModels {
 public:
  explicit ScopedCameraModels(CameraModelTable table);
  ~ScopedCameraModels();
  ScopedCameraModels(const ScopedCameraModels&) = delete;
  ScopedCameraModels& operator=(const ScopedCameraModels&) = delete;
};

}  // namespace tq::capture
