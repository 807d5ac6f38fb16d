#pragma once
// A stand-in for TqBase that records every call by name, hands out made-up
// handles, and reports a scripted set of capture devices from inside
// CreateDeviceMgr, before the manager's handle is handed back, as the SDK
// does.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"

namespace scannertest {

using scanner::Handle;

struct RecordingSdk : scanner::Sdk {
  // What exists: managers that can be made, devices present.
  bool initialised = true;
  bool viewer = true, strip = true, barcode = true, idReader = true, fpCollector = true, media = true, fpMgr = true;
  std::vector<int32_t> cameraRoles;  // one entry per video device
  int32_t audioDevices = 0;
  int32_t viewerDirection = 0;
  TqResult roiResult = TQ_E_NOT_READY;
  RoiRatio roi = scanner::kWholePicture;

  std::vector<std::string> calls;
  std::vector<scanner::WatermarkChange> watermarkChanges;
  std::vector<CameraFormat> formats;
  std::vector<int32_t> camerasCreated;  // device indexes
  // Run at a call by name, once it is recorded.
  std::function<void(const std::string&)> onCall;

  // Calls whose names are in `names`, in order.
  std::vector<std::string> Only(const std::vector<std::string>& names) const;

  TqResult InitSdk() override { return Record("InitSdk"); }
  TqResult DeinitSdk() override { return Record("DeinitSdk"); }
  bool IsSdkInitialised() override {
    Record("GetSdkCfgInfo");
    return initialised;
  }

  TqResult CreateViewer(QWidget*, scanner::SdkEvents*, Handle* out) override { return Make("CreateViewer", viewer, out); }
  TqResult DestroyViewer(Handle h) override { return Use("DestroyViewer", h); }
  QWidget* ViewerWindow(Handle) override {
    Record("GetViewerHWND");
    return nullptr;
  }
  TqResult SetViewerBkColor(Handle h, uint32_t) override { return Use("SetViewerBkColor", h); }
  TqResult SetViewerPosition(Handle h, const QRect& r) override {
    viewerPlace = r;
    return Use("SetViewerPosition", h);
  }
  TqResult SetViewerDirection(Handle h, int32_t d) override {
    viewerDirection = d;
    return Use("SetViewerDirection", h);
  }
  TqResult GetViewerDirection(Handle h, int32_t* d) override {
    *d = viewerDirection;
    return Use("GetViewerDirection", h);
  }
  TqResult SetViewerROIRatio(Handle h, const RoiRatio* r) override {
    if (r) roi = *r;
    roiResult = r ? TQ_OK : TQ_E_NOT_READY;
    return Use("SetViewerROIRatio", h);
  }
  TqResult GetViewerROIRatio(Handle h, RoiRatio* r) override {
    const TqResult result = Use("GetViewerROIRatio", h);
    if (result != TQ_OK) return result;
    if (roiResult == TQ_OK) *r = roi;
    return roiResult;
  }
  TqResult WriteImageToViewer(Handle h, TqImage) override { return Use("WriteImageToViewer", h); }
  TqResult ClearViewerImage(Handle h) override { return Use("ClearViewerImage", h); }
  TqResult UpdateViewerWatermark(Handle h, Handle, const scanner::WatermarkChange& change) override {
    watermarkChanges.push_back(change);
    return Use("UpdateViewerWatermark", h);
  }

  TqResult CreateThumbnail(QWidget*, int32_t, scanner::SdkEvents*, Handle* out) override {
    return Make("CreateThumbnail", strip, out);
  }
  TqResult DestroyThumbnail(Handle h) override { return Use("DestroyThumbnail", h); }
  TqResult SetThumbnailBkColor(Handle h, uint32_t) override { return Use("SetThumbnailBkColor", h); }
  TqResult SetThumbnailZoomRatio(Handle h, int32_t) override { return Use("SetThumbnailZoomRatio", h); }
  TqResult SetThumbnailPosition(Handle h, const QRect& r) override {
    stripPlace = r;
    return Use("SetThumbnailPosition", h);
  }
  TqResult SetThumbnailVisible(Handle h, bool visible) override {
    stripVisible = visible;
    return Use("SetThumbnailVisible", h);
  }
  TqResult SetThumbnailAllItemsCheck(Handle h, bool) override { return Use("SetThumbnailAllItemsCheck", h); }

  TqResult CreateBarcodeMgr(Handle* out) override { return Make("CreateBarcodeMgr", barcode, out); }
  TqResult DestroyBarcodeMgr(Handle h) override { return Use("DestroyBarcodeMgr", h); }
  TqResult CreateIdReaderMgr(scanner::SdkEvents*, Handle* out) override { return Make("CreateIdReaderMgr", idReader, out); }
  TqResult DestroyIdReaderMgr(Handle h) override { return Use("DestroyIdReaderMgr", h); }
  TqResult DestroyIdReader(Handle h) override { return Use("DestroyIdReader", h); }
  TqResult CreateFpCollectorMgr(scanner::SdkEvents*, Handle* out) override {
    return Make("CreateFpCollectorMgr", fpCollector, out);
  }
  TqResult DestroyFpCollectorMgr(Handle h) override { return Use("DestroyFpCollectorMgr", h); }
  TqResult DestroyFpCollector(Handle h) override { return Use("DestroyFpCollector", h); }
  TqResult CreateMediaMgr(Handle* out) override { return Make("CreateMediaMgr", media, out); }
  TqResult DestroyMediaMgr(Handle h) override { return Use("DestroyMediaMgr", h); }
  TqResult CreateFpMgr(Handle* out) override { return Make("CreateFpMgr", fpMgr, out); }
  TqResult DestroyFpMgr(Handle h) override { return Use("DestroyFpMgr", h); }

  TqResult CreateDeviceMgr(scanner::SdkEvents* events, Handle* out) override;
  TqResult DestroyDeviceMgr(Handle h) override { return Use("DestroyDeviceMgr", h); }
  TqResult GetDeviceCount(Handle h, int32_t type, int32_t* count) override {
    *count = type == 1 ? static_cast<int32_t>(cameraRoles.size()) : audioDevices;
    return Use("GetDeviceCount", h);
  }
  TqResult GetDeviceCameraRole(Handle h, int32_t index, int32_t* role) override {
    const TqResult result = Use("GetDeviceCameraCfgInfo", h);
    if (result != TQ_OK) return result;
    if (index < 0 || index >= static_cast<int32_t>(cameraRoles.size())) return TQ_E_BAD_ARGUMENT;
    *role = cameraRoles[index];
    return TQ_OK;
  }
  TqResult CreateCamera(Handle h, int32_t index, Handle* out) override {
    camerasCreated.push_back(index);
    const TqResult result = Use("CreateCamera", h);
    if (result == TQ_OK) *out = NewHandle();
    return result;
  }
  TqResult DestroyCamera(Handle h) override { return Use("DestroyCamera", h); }
  TqResult GetCameraIndex(Handle h, int32_t* index) override {
    *index = cameraIndex;
    return Use("GetCameraIndex", h);
  }
  TqResult SetCameraFormat(Handle h, const CameraFormat& format) override {
    formats.push_back(format);
    return Use("SetCameraFormat", h);
  }
  TqResult OpenCameraStream(Handle h, scanner::SdkEvents*) override { return Use("OpenCameraStream", h); }
  TqResult CloseCameraStream(Handle h) override { return Use("CloseCameraStream", h); }
  TqResult CreateMike(Handle h, int32_t, Handle* out) override {
    const TqResult result = Use("CreateMike", h);
    if (result == TQ_OK) *out = NewHandle();
    return result;
  }
  TqResult DestroyMike(Handle h) override { return Use("DestroyMike", h); }
  TqResult GetMikeName(Handle h, std::wstring* name) override {
    const TqResult result = Use("GetMikeName", h);
    if (result == TQ_OK) *name = L"麦克风 " + std::to_wstring(reinterpret_cast<uintptr_t>(h));
    return result;
  }

  TqResult DestroyImage(TqImage image) override { return Use("DestroyImage", image); }
  TqResult DestroyAlphaImage(TqAlphaImage image) override { return Use("DestroyAlphaImage", image); }
  TqResult DestroyBuffer(TqBuffer buffer) override { return Use("DestroyBuffer", buffer); }

  QRect viewerPlace;
  QRect stripPlace;
  bool stripVisible = false;
  int32_t cameraIndex = 0;

 private:
  TqResult Record(const std::string& name);
  TqResult Make(const std::string& name, bool exists, Handle* out);
  TqResult Use(const std::string& name, const void* handle);
  Handle NewHandle() { return reinterpret_cast<Handle>(++lastHandle_); }
  uintptr_t lastHandle_ = 0x1000;
};

}  // namespace scannertest
