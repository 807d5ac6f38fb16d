// The program's calls forwarded to TqBase. Families of the SDK that are not
// part of this build yet answer TQ_E_NOT_SUPPORTED and leave their handle
// null, which the windows treat as an absent device or manager.
#include "app/sdk/Sdk.h"

namespace scanner {
namespace {

constexpr TqResult kAbsent = TQ_E_NOT_SUPPORTED;

class TqBaseSdk final : public Sdk {
 public:
  TqResult InitSdk() override { return TqInitSdk(); }
  TqResult DeinitSdk() override { return TqDeinitSdk(); }
  bool IsSdkInitialised() override {
    TqSdkCfgInfo flags = 0;
    return TqGetSdkCfgInfo(&flags) == TQ_OK && (flags & 1u) != 0;
  }

  TqResult CreateViewer(QWidget*, SdkEvents*, Handle* viewer) override { return Absent(viewer); }
  TqResult DestroyViewer(Handle viewer) override { return Pending(viewer); }
  QWidget* ViewerWindow(Handle) override { return nullptr; }
  TqResult SetViewerBkColor(Handle viewer, uint32_t) override { return Pending(viewer); }
  TqResult SetViewerPosition(Handle viewer, const QRect&) override { return Pending(viewer); }
  TqResult SetViewerDirection(Handle viewer, int32_t) override { return Pending(viewer); }
  TqResult GetViewerDirection(Handle viewer, int32_t*) override { return Pending(viewer); }
  TqResult SetViewerROIRatio(Handle viewer, const RoiRatio*) override { return Pending(viewer); }
  TqResult GetViewerROIRatio(Handle viewer, RoiRatio*) override { return Pending(viewer); }
  TqResult WriteImageToViewer(Handle viewer, TqImage) override { return Pending(viewer); }
  TqResult ClearViewerImage(Handle viewer) override { return Pending(viewer); }
  TqResult UpdateViewerWatermark(Handle viewer, Handle, const WatermarkChange&) override { return Pending(viewer); }

  TqResult CreateThumbnail(QWidget*, int32_t, SdkEvents*, Handle* strip) override { return Absent(strip); }
  TqResult DestroyThumbnail(Handle strip) override { return Pending(strip); }
  TqResult SetThumbnailBkColor(Handle strip, uint32_t) override { return Pending(strip); }
  TqResult SetThumbnailZoomRatio(Handle strip, int32_t) override { return Pending(strip); }
  TqResult SetThumbnailPosition(Handle strip, const QRect&) override { return Pending(strip); }
  TqResult SetThumbnailVisible(Handle strip, bool) override { return Pending(strip); }
  TqResult SetThumbnailAllItemsCheck(Handle strip, bool) override { return Pending(strip); }

  TqResult CreateBarcodeMgr(Handle* manager) override { return Absent(manager); }
  TqResult DestroyBarcodeMgr(Handle manager) override { return Pending(manager); }
  TqResult CreateIdReaderMgr(SdkEvents*, Handle* manager) override { return Absent(manager); }
  TqResult DestroyIdReaderMgr(Handle manager) override { return Pending(manager); }
  TqResult DestroyIdReader(Handle reader) override { return Pending(reader); }
  TqResult CreateFpCollectorMgr(SdkEvents*, Handle* manager) override { return Absent(manager); }
  TqResult DestroyFpCollectorMgr(Handle manager) override { return Pending(manager); }
  TqResult DestroyFpCollector(Handle collector) override { return Pending(collector); }
  TqResult CreateMediaMgr(Handle* manager) override { return Absent(manager); }
  TqResult DestroyMediaMgr(Handle manager) override { return Pending(manager); }
  TqResult CreateFpMgr(Handle* matcher) override { return Absent(matcher); }
  TqResult DestroyFpMgr(Handle matcher) override { return Pending(matcher); }

  TqResult CreateDeviceMgr(SdkEvents*, Handle* manager) override { return Absent(manager); }
  TqResult DestroyDeviceMgr(Handle manager) override { return Pending(manager); }
  TqResult GetDeviceCount(Handle manager, int32_t, int32_t*) override { return Pending(manager); }
  TqResult GetDeviceCameraRole(Handle manager, int32_t, int32_t*) override { return Pending(manager); }
  TqResult CreateCamera(Handle manager, int32_t, Handle*) override { return Pending(manager); }
  TqResult DestroyCamera(Handle camera) override { return Pending(camera); }
  TqResult GetCameraIndex(Handle camera, int32_t*) override { return Pending(camera); }
  TqResult SetCameraFormat(Handle camera, const CameraFormat&) override { return Pending(camera); }
  TqResult OpenCameraStream(Handle camera, SdkEvents*) override { return Pending(camera); }
  TqResult CloseCameraStream(Handle camera) override { return Pending(camera); }
  TqResult CreateMike(Handle manager, int32_t, Handle*) override { return Pending(manager); }
  TqResult DestroyMike(Handle mike) override { return Pending(mike); }
  TqResult GetMikeName(Handle mike, std::wstring*) override { return Pending(mike); }

  TqResult DestroyImage(TqImage image) override { return TqDestroyImage(image); }
  TqResult DestroyAlphaImage(TqAlphaImage image) override { return TqDestroyAlphaImage(image); }
  TqResult DestroyBuffer(TqBuffer buffer) override { return TqDestroyBuffer(buffer); }

 private:
  // A create of a family this build lacks: nothing made.
  static TqResult Absent(Handle* out) {
    if (out) *out = nullptr;
    return kAbsent;
  }
  // Calls on a handle of such a family can only see null, as the SDK would
  // answer them.
  static TqResult Pending(Handle handle) { return handle ? kAbsent : TQ_E_NULL_HANDLE; }
};

}  // namespace

Sdk& RealSdk() {
  static TqBaseSdk sdk;
  return sdk;
}

}  // namespace scanner
