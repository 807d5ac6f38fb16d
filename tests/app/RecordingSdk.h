/*
 * Implements scanner::Sdk with logged calls and scripted answers: most overrides go through Use,
 * Make or Record, which append the SDK function's name to calls before a result is returned.
 * Public fields play two roles. Those set before the program runs, such as cameraRoles, the
 * *Result codes, showsPicture and captureCount, shape the answers, while lists such as formats,
 * saved, removed and compared collect what the program passed in. A few calls keep state between
 * them: the strip's items and current index, the open microphone and its sink, and the recorder's
 * frame count. Handles come from a private counter, so they are distinct and non-null.
 */
#pragma once
// A stand-in for TqBase that records every call by name, hands out made-up
// handles, and reports a scripted set of capture devices from inside
// CreateDeviceMgr, before the manager's handle is handed back, as the SDK
// does.
#include <QWidget>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"

namespace scannertest {

using scanner::Handle;

// Overrides are grouped by SDK area. Most are one line that logs the call and, where a field
// exists, stores the argument or copies a scripted value out before returning Use's result.
struct RecordingSdk : scanner::Sdk {
  // What exists: managers that can be made, devices present.
  bool initialised = true;
  // Each flag decides whether the matching Create* call hands out a handle. False makes Make
  // return TQ_E_NO_LIBRARY and leave the out parameter alone, though the call is still logged.
  bool viewer = true, strip = true, barcode = true, idReader = true, fpCollector = true, media = true, fpMgr = true;
  // Its size is the video-device count reported by CreateDeviceMgr and GetDeviceCount, and each
  // value is what GetDeviceCameraRole answers for that index. Example: {1, 2} reports two devices,
  // and index 1 answers role 2.
  std::vector<int32_t> cameraRoles;  // one entry per video device
  // GetDeviceCount returns this for any type other than 1.
  int32_t audioDevices = 0;
  // Stored by SetViewerDirection and echoed by GetViewerDirection.
  int32_t viewerDirection = 0;
  // What GetViewerROIRatio returns once its handle is accepted. It stays not ready until
  // SetViewerROIRatio gets a ratio, and a null ratio there resets it.
  TqResult roiResult = TQ_E_NOT_READY;
  // Copied out by GetViewerROIRatio only while roiResult is TQ_OK; otherwise the caller's ratio is
  // left as it was.
  RoiRatio roi = scanner::kWholePicture;

  // Every logged name in call order, guarded by callsLock. The names are those of SDK functions
  // and in places differ from the method names: IsSdkInitialised logs GetSdkCfgInfo.
  std::vector<std::string> calls;
  // Every change passed to UpdateViewerWatermark, in order; additions go to watermarksAdded
  // instead.
  std::vector<scanner::WatermarkChange> watermarkChanges;
  // Every format passed to SetCameraFormat, in order. GetCameraFormat answers from cameraFormat,
  // not from this list.
  std::vector<CameraFormat> formats;
  // Appended before the handle check, so a CreateCamera refused for a null manager still lists its
  // index.
  std::vector<int32_t> camerasCreated;  // device indexes
  // Run at a call by name, once it is recorded.
  std::function<void(const std::string&)> onCall;

  // Calls whose names are in `names`, in order.
  std::vector<std::string> Only(const std::vector<std::string>& names) const;

  // InitSdk and DeinitSdk always succeed; only the log shows that they ran.
  TqResult InitSdk() override { return Record("InitSdk"); }
  TqResult DeinitSdk() override { return Record("DeinitSdk"); }
  // The answer comes from initialised, not from whether InitSdk was called.
  bool IsSdkInitialised() override {
    Record("GetSdkCfgInfo");
    return initialised;
  }

  TqResult CreateViewer(QWidget*, scanner::SdkEvents*, Handle* out) override { return Make("CreateViewer", viewer, out); }
  TqResult DestroyViewer(Handle h) override { return Use("DestroyViewer", h); }
  // Always returns nullptr, whatever the handle; only the log records the request.
  QWidget* ViewerWindow(Handle) override {
    Record("GetViewerHWND");
    return nullptr;
  }
  TqResult SetViewerBkColor(Handle h, uint32_t) override { return Use("SetViewerBkColor", h); }
  // The last rectangle is kept in viewerPlace, even when the handle is null and the call fails.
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
  // A non-null ratio is stored and makes later reads succeed. A null one keeps the old ratio but
  // sets roiResult back to not ready.
  TqResult SetViewerROIRatio(Handle h, const RoiRatio* r) override {
    if (r) roi = *r;
    roiResult = r ? TQ_OK : TQ_E_NOT_READY;
    return Use("SetViewerROIRatio", h);
  }
  // The handle is checked first. Then roi is copied out only when roiResult is TQ_OK, and
  // roiResult is returned either way.
  TqResult GetViewerROIRatio(Handle h, RoiRatio* r) override {
    const TqResult result = Use("GetViewerROIRatio", h);
    if (result != TQ_OK) return result;
    if (roiResult == TQ_OK) *r = roi;
    return roiResult;
  }
  TqResult WriteImageToViewer(Handle h, TqImage) override { return Use("WriteImageToViewer", h); }
  TqResult ClearViewerImage(Handle h) override { return Use("ClearViewerImage", h); }
  // The change is kept before the handle check, so changes sent with a null viewer are still
  // listed; the second handle is ignored.
  TqResult UpdateViewerWatermark(Handle h, Handle, const scanner::WatermarkChange& change) override {
    watermarkChanges.push_back(change);
    return Use("UpdateViewerWatermark", h);
  }

  // Only the strip flag decides success; the parent, the integer and the events sink are ignored.
  TqResult CreateThumbnail(QWidget*, int32_t, scanner::SdkEvents*, Handle* out) override {
    return Make("CreateThumbnail", strip, out);
  }
  TqResult DestroyThumbnail(Handle h) override { return Use("DestroyThumbnail", h); }
  TqResult SetThumbnailBkColor(Handle h, uint32_t) override { return Use("SetThumbnailBkColor", h); }
  TqResult SetThumbnailZoomRatio(Handle h, int32_t) override { return Use("SetThumbnailZoomRatio", h); }
  // Kept in stripPlace regardless of the result.
  TqResult SetThumbnailPosition(Handle h, const QRect& r) override {
    stripPlace = r;
    return Use("SetThumbnailPosition", h);
  }
  // stripVisible mirrors the last request, even a failed one.
  TqResult SetThumbnailVisible(Handle h, bool visible) override {
    stripVisible = visible;
    return Use("SetThumbnailVisible", h);
  }
  TqResult SetThumbnailAllItemsCheck(Handle h, bool) override { return Use("SetThumbnailAllItemsCheck", h); }

  TqResult CreateBarcodeMgr(Handle* out) override { return Make("CreateBarcodeMgr", barcode, out); }
  TqResult DestroyBarcodeMgr(Handle h) override { return Use("DestroyBarcodeMgr", h); }
  // The events sink passed here is dropped. Device events reach the program through deviceEvents,
  // which is set when a read or detect loop starts.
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

  // Defined in RecordingSdk.cpp. The devices are announced during this call, before *out is set.
  TqResult CreateDeviceMgr(scanner::SdkEvents* events, Handle* out) override;
  TqResult DestroyDeviceMgr(Handle h) override { return Use("DestroyDeviceMgr", h); }
  // Type 1 counts cameraRoles, and every other type answers audioDevices. Example: two roles and
  // audioDevices 1 give 2 for type 1 and 1 for type 2. The count is written even when the handle
  // is null.
  TqResult GetDeviceCount(Handle h, int32_t type, int32_t* count) override {
    *count = type == 1 ? static_cast<int32_t>(cameraRoles.size()) : audioDevices;
    return Use("GetDeviceCount", h);
  }
  // Logged under the device-config query name. A valid handle with an index outside cameraRoles
  // gives TQ_E_BAD_ARGUMENT and leaves *role unchanged.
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
    // A new camera handle is made only when the manager handle is non-null.
    if (result == TQ_OK) *out = NewHandle();
    return result;
  }
  TqResult DestroyCamera(Handle h) override { return Use("DestroyCamera", h); }
  // Answers cameraIndex whatever camera is asked about.
  TqResult GetCameraIndex(Handle h, int32_t* index) override {
    *index = cameraIndex;
    return Use("GetCameraIndex", h);
  }
  TqResult SetCameraFormat(Handle h, const CameraFormat& format) override {
    formats.push_back(format);
    return Use("SetCameraFormat", h);
  }
  // Opening a stream needs only a non-null handle. No frames are produced; GetImageOfViewer's
  // answer depends on showsPicture.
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
    // The name is a fixed prefix and a space, followed by the handle's decimal value, so each
    // microphone gets a distinct name. Example: handle 0x1005 ends in 4101.
    if (result == TQ_OK) *name = L"麦克风 " + std::to_wstring(reinterpret_cast<uintptr_t>(h));
    return result;
  }

  // Viewer operations.
  TqResult SetViewerColorTransform(Handle h, int32_t mode) override {
    // Mode 0 logs the disable name and any other mode logs the enable name, so tests can tell the
    // two requests apart in calls.
    return Use(mode == 0 ? "DisableViewerColorTransform" : "EnableViewerColorTransform", h);
  }
  TqResult SetViewerClearBkgnd(Handle h, bool on) override {
    return Use(on ? "EnableViewerClearBkgnd" : "DisableViewerClearBkgnd", h);
  }
  TqResult SetViewerDenoising(Handle h, bool on) override {
    return Use(on ? "EnableViewerDenoising" : "DisableViewerDenoising", h);
  }
  TqResult AddViewerWatermark(Handle h, const scanner::WatermarkChange& mark, Handle* out) override {
    // The mark is kept before the handle check; a new watermark handle is returned only on
    // success.
    watermarksAdded.push_back(mark);
    const TqResult result = Use("AddViewerWatermark", h);
    if (result == TQ_OK) *out = NewHandle();
    return result;
  }
  TqResult RemoveViewerWatermark(Handle h, Handle) override { return Use("RemoveViewerWatermark", h); }
  TqResult DisableViewerDetect(Handle h) override { return Use("DisableViewerDetect", h); }
  TqResult EnableViewerObjectDetect(Handle h) override { return Use("EnableViewerObjectDetect", h); }
  TqResult EnableViewerMultiObjectDetect(Handle h) override { return Use("EnableViewerMultiObjectDetect", h); }
  TqResult SetViewerStatus(Handle h, int32_t status) override {
    // Keeps the last status requested, even for a null handle.
    viewerStatus = status;
    return Use("SetViewerStatus", h);
  }
  TqResult SetViewerZoomIn(Handle h) override { return Use("SetViewerZoomIn", h); }
  TqResult SetViewerZoomOut(Handle h) override { return Use("SetViewerZoomOut", h); }
  TqResult RotateViewerLeft(Handle h) override { return Use("RotateViewerLeft", h); }
  TqResult RotateViewerRight(Handle h) override { return Use("RotateViewerRight", h); }
  TqResult RotateViewerMirror(Handle h) override { return Use("RotateViewerMirror", h); }
  TqResult GetImageOfViewer(Handle h) override {
    const TqResult result = Use("GetImageOfViewer", h);
    // A valid handle still yields TQ_E_NOT_READY while showsPicture is false; a null handle
    // reports TQ_E_NULL_HANDLE first.
    return result == TQ_OK && !showsPicture ? TQ_E_NOT_READY : result;
  }
  TqResult EnableViewerFullScreen(Handle h) override {
    const TqResult result = Use("EnableViewerFullScreen", h);
    // fullScreenResult scripts the outcome once the handle is accepted.
    return result == TQ_OK ? fullScreenResult : result;
  }
  TqResult DisableViewerFullScreen(Handle h) override { return Use("DisableViewerFullScreen", h); }

  // Capture: each capture hands out `captureCount` made-up images.
  TqResult CreateImageFromViewerEx(Handle h, int32_t flags, std::vector<TqImage>* images) override {
    captureFlags.push_back(flags);
    // images is emptied first, so a failed capture hands back none. With captureCount 3, a
    // successful call returns three fresh handles; with 0 it returns TQ_E_NOT_READY and an empty
    // list.
    images->clear();
    const TqResult result = Use("CreateImageFromViewerEx", h);
    if (result != TQ_OK) return result;
    for (int32_t i = 0; i < captureCount; ++i) images->push_back(reinterpret_cast<TqImage>(NewHandle()));
    return captureCount > 0 ? TQ_OK : TQ_E_NOT_READY;
  }
  TqResult EnableViewerMoveTrack(Handle h, scanner::SdkEvents* events) override {
    // The sink is stored before the handle check, so a test can deliver move-track events through
    // viewerEvents; moveTrackResult scripts success.
    viewerEvents = events;
    const TqResult result = Use("EnableViewerMoveTrack", h);
    return result == TQ_OK ? moveTrackResult : result;
  }
  TqResult DisableViewerMoveTrack(Handle h) override { return Use("DisableViewerMoveTrack", h); }
  TqResult EnableViewerTimer(Handle h, int32_t milliseconds, scanner::SdkEvents* events) override {
    // The sink goes to viewerEvents and each interval to timerIntervals; timerResult decides the
    // outcome after the handle is accepted.
    viewerEvents = events;
    timerIntervals.push_back(milliseconds);
    const TqResult result = Use("EnableViewerTimer", h);
    return result == TQ_OK ? timerResult : result;
  }
  TqResult DisableViewerTimer(Handle h) override { return Use("DisableViewerTimer", h); }
  TqResult SetImageDpi(TqImage image, int32_t x, int32_t y) override {
    // Each requested (x, y) pair is appended to dpis before the image handle is checked.
    dpis.emplace_back(x, y);
    return Use("SetImageDpi", image);
  }
  // Writes a small file at the path, as a save would (or fails when told).
  TqResult SaveImage(TqImage image, const std::wstring& path, int32_t quality) override;
  TqResult ReadBarcodes(Handle h, TqImage, std::vector<std::wstring>* texts) override {
    *texts = barcodes;
    const TqResult result = Use("ReadBarcodes", h);
    // texts is filled from barcodes before the handle check. With a valid handle and no barcodes,
    // the result is TQ_E_NOT_FOUND.
    return result == TQ_OK && barcodes.empty() ? TQ_E_NOT_FOUND : result;
  }

  // The strip: items with their selection and check box.
  struct Item {
    std::wstring path;
    // 1 marks the selected item and 0 the others. No override shown changes check, and items added
    // here start at 0.
    int32_t state = 0;
    int32_t check = 0;
  };
  TqResult AddThumbnailItem(Handle h, const std::wstring& path) override {
    // Adding an item deselects every existing one, then selects the new one and makes it current.
    // Example: with two items, a third gives states 0, 0, 1 and current 2.
    for (Item& item : items) item.state = 0;
    items.push_back({path, 1, 0});
    current = static_cast<int32_t>(items.size()) - 1;
    return Use("AddThumbnailItem", h);
  }
  TqResult GetThumbnailItemCount(Handle h, int32_t* count) override {
    *count = static_cast<int32_t>(items.size());
    return Use("GetThumbnailItemCount", h);
  }
  TqResult GetThumbnailCurrentItem(Handle h, int32_t* index) override {
    *index = current;
    const TqResult result = Use("GetThumbnailCurrentItem", h);
    // Returns TQ_E_NOT_READY while current is -1, as before any item is added.
    return result == TQ_OK && current < 0 ? TQ_E_NOT_READY : result;
  }
  TqResult GetThumbnailItemState(Handle h, int32_t index, int32_t* state) override {
    // An out-of-range index is rejected before Use, so such a call is not logged; the same holds
    // for the check and file-name queries.
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return TQ_E_BAD_ARGUMENT;
    *state = items[index].state;
    return Use("GetThumbnailItemState", h);
  }
  TqResult GetThumbnailItemCheck(Handle h, int32_t index, int32_t* check) override {
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return TQ_E_BAD_ARGUMENT;
    *check = items[index].check;
    return Use("GetThumbnailItemCheck", h);
  }
  TqResult GetThumbnailItemFileName(Handle h, int32_t index, std::wstring* path) override {
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return TQ_E_BAD_ARGUMENT;
    *path = items[index].path;
    return Use("GetThumbnailItemFileName", h);
  }

  TqResult GetCameraFormat(Handle h, CameraFormat* format) override {
    *format = cameraFormat;
    return Use("GetCameraFormat", h);
  }
  TqResult GetCameraRole(Handle h, int32_t* role) override {
    *role = openCameraRole;
    // Logged under the camera-config query name; the answer is openCameraRole.
    return Use("GetCameraCfgInfo", h);
  }
  TqResult ShowCameraPinDlg(Handle h, QWidget*) override { return Use("ShowCameraPinDlg", h); }
  TqResult ShowCameraFilterDlg(Handle h, QWidget*) override { return Use("ShowCameraFilterDlg", h); }
  TqResult GetMikeIndex(Handle h, int32_t* index) override {
    *index = -1;
    return Use("GetMikeIndex", h);
  }

  // The Destroy* calls only check that the handle is non-null; nothing here tracks which handles
  // are alive.
  TqResult DestroyImage(TqImage image) override { return Use("DestroyImage", image); }
  TqResult DestroyAlphaImage(TqAlphaImage image) override { return Use("DestroyAlphaImage", image); }
  TqResult DestroyBuffer(TqBuffer buffer) override { return Use("DestroyBuffer", buffer); }

  std::vector<scanner::WatermarkChange> watermarksAdded;
  int32_t viewerStatus = 0;
  // False makes GetImageOfViewer and GetViewerImageSize report not ready even for a valid handle.
  bool showsPicture = true;
  TqResult fullScreenResult = TQ_OK;
  // Images handed out by each CreateImageFromViewerEx call.
  int32_t captureCount = 1;
  std::vector<int32_t> captureFlags;
  scanner::SdkEvents* viewerEvents = nullptr;
  TqResult moveTrackResult = TQ_OK;
  TqResult timerResult = TQ_OK;
  std::vector<int32_t> timerIntervals;
  std::vector<std::pair<int32_t, int32_t>> dpis;
  // When true, SaveImage fails with TQ_E_IO after the handle check and writes nothing.
  bool saveFails = false;
  std::vector<std::wstring> saved;  // paths written, in order
  std::vector<std::wstring> barcodes;
  std::vector<Item> items;
  // Index of the current strip item; -1 means none.
  int32_t current = -1;
  CameraFormat cameraFormat{};
  // What GetCameraRole reports for the open camera.
  int32_t openCameraRole = 1;

  QRect viewerPlace;
  QRect stripPlace;
  bool stripVisible = false;
  int32_t cameraIndex = 0;

  // The strip's commands act on `items` as the strip would.
  TqResult SetThumbnailAllItemsState(Handle h, bool selected) override {
    // Selecting all sets every state to 1, and clearing sets every state to 0; current is
    // unchanged.
    for (Item& item : items) item.state = selected ? 1 : 0;
    return Use("SetThumbnailAllItemsState", h);
  }
  TqResult RemoveThumbnailItem(Handle h, int32_t index, int32_t mode) override {
    // The bounds check comes first, so a bad index is not logged. With removeFails set, the call
    // is logged and reports TQ_E_FAILED, or TQ_E_NULL_HANDLE for a null handle, and items stays as
    // it was.
    if (index < 0 || index >= static_cast<int32_t>(items.size())) return TQ_E_BAD_ARGUMENT;
    if (removeFails) return Use("RemoveThumbnailItem", h) == TQ_OK ? TQ_E_FAILED : TQ_E_NULL_HANDLE;
    // The path and mode are kept and the item is erased before the handle is checked. current
    // becomes -1 only when it now points past the end. Example: with three items and current 1,
    // removing index 0 leaves current 1, which is now the former third item.
    removed.push_back({items[index].path, mode});
    items.erase(items.begin() + index);
    if (current >= static_cast<int32_t>(items.size())) current = -1;
    return Use("RemoveThumbnailItem", h);
  }
  TqResult RefreshThumbnailItem(Handle h, int32_t index) override {
    // Every index asked for, in order, even for a null handle.
    refreshed.push_back(index);
    return Use("RefreshThumbnailItem", h);
  }
  TqResult RefreshThumbnailAllItems(Handle h) override { return Use("RefreshThumbnailAllItems", h); }
  TqResult EnableThumbnailCurrentItemRename(Handle h) override { return Use("EnableThumbnailCurrentItemRename", h); }
  std::vector<std::pair<std::wstring, int32_t>> removed;  // path and mode, in order
  bool removeFails = false;
  std::vector<int32_t> refreshed;
  // Recording. The worker and the capture thread call in while the UI
  // thread does: `calls` is kept under callsLock, what they write under
  // recordLock.
  std::mutex callsLock;
  std::mutex recordLock;
  // Reported by GetViewerImageSize; the default is 1280 by 720.
  int32_t viewerWidth = 1280, viewerHeight = 720;
  // Returned whole by GetMikeFormatCaps. SetMikeFormat changes mikeFormat but not this list.
  std::vector<MikeFormat> mikeCaps{{1, 44100, 2, 16}};
  MikeFormat mikeFormat{1, 44100, 2, 16};
  // Scripts OpenMikeStream once the handle is accepted. Anything but TQ_OK leaves no stream open,
  // so SendVoice delivers nothing.
  TqResult mikeOpenResult = TQ_OK;
  // Scripts CreateRecorder after the handle check. On failure, errno is set to recorderErrno and
  // *out is left untouched.
  TqResult recorderResult = TQ_OK;
  int recorderErrno = 0;  // left in errno by a refused recorder
  // What DestroyRecorder returns once its handle is accepted.
  TqResult recorderFinishResult = TQ_OK;
  // A disk that fills: the frame writes after this many fail with 15 and
  // errno ENOSPC (-1: never). The file the recorder leaves at its path when
  // destroyed: these bytes (nothing when empty).
  int32_t diskFullAfterFrames = -1;
  std::string recordedBytes;
  Handle openMike = nullptr;  // the microphone whose stream is open
  // Set together with openMike by a successful OpenMikeStream, and cleared with it by
  // CloseMikeStream on the same handle.
  scanner::SdkEvents* mikeEvents = nullptr;
  // One entry per CreateRecorder call, kept even when creation fails. DestroyRecorder writes
  // recordedBytes at the path of the last entry.
  struct Recorder {
    std::wstring path;
    RecorderVideoParams video{};
    RecorderAudioParams audio{};
  };
  std::vector<Recorder> recorders;
  // Counts frames accepted by WriteImageToRecorder, under recordLock; it stops growing once the
  // disk-full limit is reached.
  int32_t framesWritten = 0;
  // All PCM samples written, interleaved as received, under recordLock.
  std::vector<int16_t> samplesWritten;
  // Run by a picture's write, outside recordLock, before it is taken (a
  // slow encode); set under recordLock.
  std::function<void()> whileWritingImage;
  // Counts calls with a non-null icon; iconShown reflects only the last call.
  int32_t iconsSet = 0;
  bool iconShown = false;
  // Stays -1 until SetViewerZoomRatio is called.
  int32_t zoomRatio = -1;
  // The voice handed to MikeVoice by SendVoice.
  scanner::Sdk::PcmView voice;

  // The size is written before the handle check, and the call is logged as GetImageOfViewer, so
  // picture checks by either route appear under one name. A false showsPicture gives not ready.
  TqResult GetViewerImageSize(Handle h, int32_t* width, int32_t* height) override {
    *width = viewerWidth;
    *height = viewerHeight;
    const TqResult result = Use("GetImageOfViewer", h);
    return result == TQ_OK && !showsPicture ? TQ_E_NOT_READY : result;
  }
  TqResult CreateImageFromViewer(Handle h, TqImage* image) override {
    const TqResult result = Use("CreateImageFromViewer", h);
    if (result == TQ_OK) *image = reinterpret_cast<TqImage>(NewHandle());
    return result;
  }
  TqResult SetViewerFrIcon(Handle h, const void* bgra, int32_t, int32_t, int32_t) override {
    // A null pixel pointer clears the icon: iconShown becomes false and iconsSet does not grow.
    iconShown = bgra != nullptr;
    iconsSet += iconShown ? 1 : 0;
    return Use("SetViewerFrIcon", h);
  }
  TqResult SetViewerZoomRatio(Handle h, int32_t ratio) override {
    zoomRatio = ratio;
    return Use("SetViewerZoomRatio", h);
  }
  TqResult GetMikeFormatCaps(Handle h, std::vector<MikeFormat>* formats) override {
    *formats = mikeCaps;
    return Use("GetMikeFormatCaps", h);
  }
  TqResult SetMikeFormat(Handle h, const MikeFormat& format) override {
    mikeFormat = format;
    return Use("SetMikeFormat", h);
  }
  TqResult GetMikeFormat(Handle h, MikeFormat* format) override {
    *format = mikeFormat;
    return Use("GetMikeFormat", h);
  }
  TqResult OpenMikeStream(Handle h, scanner::SdkEvents* events) override {
    const TqResult result = Use("OpenMikeStream", h);
    if (result != TQ_OK) return result;
    // The stream counts as open only when both the handle and mikeOpenResult pass; after that,
    // SendVoice reaches these events through MikeVoice.
    if (mikeOpenResult == TQ_OK) openMike = h, mikeEvents = events;
    return mikeOpenResult;
  }
  TqResult CloseMikeStream(Handle h) override {
    // Closing any other handle leaves the open microphone alone; the call is logged either way.
    if (h == openMike) openMike = nullptr, mikeEvents = nullptr;
    return Use("CloseMikeStream", h);
  }
  TqResult GetVoicePcm(TqVoice, scanner::Sdk::PcmView* pcm) override {
    *pcm = voice;
    return TQ_OK;
  }
  TqResult CreateRecorder(Handle h, const std::wstring& path, const RecorderVideoParams& video,
                          const RecorderAudioParams& audio, Handle* out) override {
    // The request is kept before the handle check, so the path and parameters of a refused
    // recorder can still be inspected.
    recorders.push_back({path, video, audio});
    const TqResult result = Use("CreateRecorder", h);
    if (result != TQ_OK) return result;
    if (recorderResult == TQ_OK) *out = NewHandle();
    else errno = recorderErrno;
    return recorderResult;
  }
  TqResult WriteImageToRecorder(Handle h, TqImage) override {
    // whileWritingImage is copied under recordLock and run with the lock released, so the hook may
    // take recordLock itself or replace the hook.
    std::function<void()> during;
    {
      std::lock_guard lock(recordLock);
      during = whileWritingImage;
    }
    if (during) during();
    std::lock_guard lock(recordLock);
    // Once framesWritten reaches diskFullAfterFrames, every write fails with ENOSPC. Example: with
    // a limit of 2, frames 1 and 2 succeed and the third and later ones fail.
    if (diskFullAfterFrames >= 0 && framesWritten >= diskFullAfterFrames) {
      errno = ENOSPC;
      return TQ_E_IO;
    }
    ++framesWritten;
    return h ? TQ_OK : TQ_E_NULL_HANDLE;
  }
  TqResult WritePcmToRecorder(Handle h, const int16_t* samples, uint32_t frames, int32_t channels) override {
    std::lock_guard lock(recordLock);
    // samples must hold frames times channels values; the product is computed in size_t. Example:
    // 1024 stereo frames copy 2048 samples.
    samplesWritten.insert(samplesWritten.end(), samples, samples + size_t{frames} * channels);
    return h ? TQ_OK : TQ_E_NULL_HANDLE;
  }
  TqResult DestroyRecorder(Handle h) override {
    const TqResult result = Use("DestroyRecorder", h);
    // Only after a successful destroy, with recordedBytes non-empty and at least one recorder
    // requested, are the bytes written over the last recorder's path. recorderFinishResult then
    // scripts the result.
    if (result == TQ_OK && !recordedBytes.empty() && !recorders.empty())
      std::ofstream(std::filesystem::path(recorders.back().path), std::ios::binary | std::ios::trunc) << recordedBytes;
    return result == TQ_OK ? recorderFinishResult : result;
  }
  // One buffer of the open microphone, as its capture thread would send it.
  void SendVoice(const scanner::Sdk::PcmView& pcm) {
    // The buffer is stored first, so GetVoicePcm answers with it if called during the MikeVoice
    // handler. With no open sink, nothing is delivered.
    voice = pcm;
    if (mikeEvents) mikeEvents->MikeVoice(openMike, nullptr);
  }

  // ID readers, collectors, the matcher and picture panes. Cards are
  // records of `cards` (the IdInfo handle is the card's address).
  struct Card {
    int32_t type = TQ_IDI_TYPE_IDCARD;
    // 77 empty strings, so GetIdInfoText accepts fields 1 to 76 and rejects field 0 and anything
    // beyond.
    std::vector<std::wstring> texts = std::vector<std::wstring>(77);  // by field id
    TqImage face = nullptr;
  };
  // The handle is the card's own address, so the Card must outlive every use of that IdInfo.
  static IdInfo AsIdInfo(Card& card) { return reinterpret_cast<IdInfo>(&card); }
  int32_t idReaderIndex = 0;       // what GetIdReaderIndex answers
  int32_t fpCollectorIndex = 0;    // what GetFpCollectorIndex answers
  TqResult createDeviceResult = TQ_OK;  // CreateIdReader / CreateFpCollector
  TqResult detectResult = TQ_OK;        // EnableFp*Detect
  TqResult stopDetectResult = TQ_OK;    // DisableFpCollectorDetect
  // Anything but TQ_OK makes CompareFpFeature return it, with match 0.
  TqResult compareResult = TQ_OK;
  TqResult cloneResult = TQ_OK;
  // The match written when compareResult is TQ_OK.
  int32_t compareMatch = 0;
  std::vector<std::pair<TqBuffer, TqBuffer>> compared;  // (kept template, feature)
  std::vector<std::pair<Handle, TqImage>> shown;        // WriteImageToShow
  std::vector<Handle> showsMade;
  std::vector<QRect> showPlaces;
  scanner::SdkEvents* deviceEvents = nullptr;  // of the last loop started

  // A handle made from another (a device of a manager, a copy): none
  // without the source, or when `fail` says so.
  TqResult MakeFrom(const std::string& name, const void* source, TqResult fail, Handle* out) {
    // A null source fails first with Use's result. Otherwise fail, if not TQ_OK, is returned and
    // *out is left untouched. Example: a valid manager with a failing createDeviceResult logs the
    // call and returns that failure without a handle.
    const TqResult result = Use(name, source);
    if (result != TQ_OK || fail != TQ_OK) return result != TQ_OK ? result : fail;
    *out = NewHandle();
    return TQ_OK;
  }
  TqResult CreateIdReader(Handle h, int32_t, Handle* out) override {
    return MakeFrom("CreateIdReader", h, createDeviceResult, out);
  }
  TqResult GetIdReaderIndex(Handle h, int32_t* index) override {
    *index = idReaderIndex;
    return Use("GetIdReaderIndex", h);
  }
  TqResult StartReadIdCard(Handle h, scanner::SdkEvents* events) override {
    // Keeps the sink so a test can push card events through deviceEvents; the read itself produces
    // none.
    deviceEvents = events;
    return Use("StartReadIdCard", h);
  }
  TqResult StopReadIdCard(Handle h) override { return Use("StopReadIdCard", h); }
  TqResult GetIdInfoType(IdInfo info, int32_t* type) override {
    *type = reinterpret_cast<Card*>(info)->type;
    return TQ_OK;
  }
  TqResult GetIdInfoText(IdInfo info, int32_t field, std::wstring* text) override {
    const auto& texts = reinterpret_cast<Card*>(info)->texts;
    if (field < 1 || field >= static_cast<int32_t>(texts.size())) return TQ_E_BAD_ARGUMENT;
    *text = texts[field];
    return TQ_OK;
  }
  TqResult GetIdInfoFaceImage(IdInfo info, TqImage* image) override {
    *image = reinterpret_cast<Card*>(info)->face;
    return TQ_OK;
  }
  TqResult CreateFpCollector(Handle h, int32_t, Handle* out) override {
    return MakeFrom("CreateFpCollector", h, createDeviceResult, out);
  }
  TqResult GetFpCollectorIndex(Handle h, int32_t* index) override {
    *index = fpCollectorIndex;
    return Use("GetFpCollectorIndex", h);
  }
  TqResult EnableFpTemplateDetect(Handle h, Handle, scanner::SdkEvents* events) override {
    // Logged under the SDK's template-detect name. detectResult scripts success once the collector
    // handle is accepted, and the second handle is ignored.
    deviceEvents = events;
    const TqResult result = Use("EnableFpCollectorGetFpTemplateDetect", h);
    return result == TQ_OK ? detectResult : result;
  }
  TqResult EnableFpFeatureDetect(Handle h, Handle, scanner::SdkEvents* events) override {
    deviceEvents = events;
    const TqResult result = Use("EnableFpCollectorGetFpFeatureDetect", h);
    return result == TQ_OK ? detectResult : result;
  }
  TqResult DisableFpCollectorDetect(Handle h) override {
    const TqResult result = Use("DisableFpCollectorDetect", h);
    return result == TQ_OK ? stopDetectResult : result;
  }
  TqResult CompareFpFeature(Handle h, TqBuffer kept, TqBuffer feature, double, int32_t* match) override {
    // Every pair is kept, even with a null matcher. match is written only when the handle is
    // accepted.
    compared.emplace_back(kept, feature);
    const TqResult result = Use("CompareFpFeature", h);
    if (result != TQ_OK) return result;
    *match = compareResult == TQ_OK ? compareMatch : 0;
    return compareResult;
  }
  // Copies are new handles.
  TqResult CloneImage(TqImage source, TqImage* copy) override {
    // Image and buffer copies share cloneResult. The new handle is a counter value, not a copy of
    // any content.
    return MakeFrom("CloneImage", source, cloneResult, reinterpret_cast<Handle*>(copy));
  }
  TqResult CloneBuffer(TqBuffer source, TqBuffer* copy) override {
    return MakeFrom("CloneBuffer", source, cloneResult, reinterpret_cast<Handle*>(copy));
  }
  TqResult CreateShow(QWidget*, Handle* out) override {
    // Always succeeds, and showsMade collects each new pane's handle.
    const TqResult result = Make("CreateShow", true, out);
    showsMade.push_back(*out);
    return result;
  }
  TqResult DestroyShow(Handle h) override { return Use("DestroyShow", h); }
  TqResult SetShowPosition(Handle h, const QRect& r) override {
    showPlaces.push_back(r);
    return Use("SetShowPosition", h);
  }
  TqResult SetShowBkColor(Handle h, uint32_t) override { return Use("SetShowBkColor", h); }
  TqResult SetShowVisible(Handle h, bool) override { return Use("SetShowVisible", h); }
  TqResult WriteImageToShow(Handle h, TqImage image) override {
    // Every (pane, image) pair written, in order.
    shown.emplace_back(h, image);
    return Use("WriteImageToShow", h);
  }
  TqResult ClearShowImage(Handle h) override { return Use("ClearShowImage", h); }
  // Composition and printing: the stand-in decodes no picture and writes no
  // document (tests that compose or print use the real SDK for these calls).
  TqResult LoadImage(const std::wstring&, TqImage*) override { return TQ_E_NOT_DECODABLE; }
  // These return fixed failures without logging, so calls never contains them.
  TqResult CreateImageWriter(const std::wstring&, TqImage, int32_t, Handle*) override { return TQ_E_NOT_SUPPORTED; }
  TqResult SaveImageToImageWriter(Handle, TqImage, int32_t) override { return TQ_E_NOT_SUPPORTED; }
  TqResult DestroyImageWriter(Handle) override { return TQ_E_NOT_SUPPORTED; }
  TqResult OpenImageReader(const std::wstring&, Handle*) override { return TQ_E_NOT_DECODABLE; }
  TqResult GetImageReaderPageCount(Handle, int32_t*) override { return TQ_E_NOT_SUPPORTED; }
  TqResult ReadImageReaderPage(Handle, int32_t, QImage*) override { return TQ_E_NOT_SUPPORTED; }
  TqResult CloseImageReader(Handle) override { return TQ_E_NOT_SUPPORTED; }

 private:
  // Defined in RecordingSdk.cpp; every logged override passes through Record.
  TqResult Record(const std::string& name);
  TqResult Make(const std::string& name, bool exists, Handle* out);
  TqResult Use(const std::string& name, const void* handle);
  // Pre-increment makes the first handle 0x1001 and each later one one greater, so handles from
  // one instance are non-null and distinct.
  Handle NewHandle() { return reinterpret_cast<Handle>(++lastHandle_); }
  uintptr_t lastHandle_ = 0x1000;
};

}  // namespace scannertest
