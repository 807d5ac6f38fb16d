// The program's calls forwarded to TqBase.
#include "app/sdk/Sdk.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>
#include <cwchar>
#include <memory>

#include "app/sdk/FontFace.h"

namespace scanner {
namespace {

// Implements Sdk by forwarding each call to the matching Tq function: Handles are cast to the
// SDK's typed handles, QWidget pointers and QRects become the SDK's window handles and edge
// rectangles, and the SDK's C callbacks come back through static functions or a lambda that cast
// their user pointer to SdkEvents and call the matching handler. The creates that hand back a
// Handle pass through Created, so a failed one leaves the caller's handle null.
class TqBaseSdk final : public Sdk {
 public:
  TqResult InitSdk() override { return TqInitSdk(); }
  TqResult DeinitSdk() override { return TqDeinitSdk(); }
  // Initialised only when the configuration query succeeds and its lowest flag bit is set; a
  // failed query counts as not initialised.
  bool IsSdkInitialised() override {
    TqSdkCfgInfo flags = 0;
    return TqGetSdkCfgInfo(&flags) == TQ_OK && (flags & 1u) != 0;
  }

  // events is the user pointer of OnViewerEvent, so it has to stay valid for as long as the viewer
  // can report events.
  TqResult CreateViewer(QWidget* parent, SdkEvents* events, Handle* viewer) override {
    return Created(TqCreateViewer(Window(parent), OnViewerEvent, events, reinterpret_cast<TqViewer*>(viewer)), viewer);
  }
  TqResult DestroyViewer(Handle viewer) override { return TqDestroyViewer(AsViewer(viewer)); }
  // The reverse of Window: the SDK's window handle is taken as the QWidget's address; null when
  // the query fails.
  QWidget* ViewerWindow(Handle viewer) override {
    TqWnd window = nullptr;
    return TqGetViewerHWND(AsViewer(viewer), &window) == TQ_OK ? reinterpret_cast<QWidget*>(window) : nullptr;
  }
  TqResult SetViewerBkColor(Handle viewer, uint32_t colour) override {
    return TqSetViewerBkColor(AsViewer(viewer), colour);
  }
  // QRect(10, 20, 100, 50) goes to the SDK as left 10, top 20, right 110, bottom 70.
  TqResult SetViewerPosition(Handle viewer, const QRect& rect) override {
    const TqRect place = Edges(rect);
    return TqSetViewerPosition(AsViewer(viewer), &place);
  }
  TqResult SetViewerDirection(Handle viewer, int32_t direction) override {
    return TqSetViewerDirection(AsViewer(viewer), direction);
  }
  TqResult GetViewerDirection(Handle viewer, int32_t* direction) override {
    return TqGetViewerDirection(AsViewer(viewer), direction);
  }
  TqResult SetViewerROIRatio(Handle viewer, const RoiRatio* ratio) override {
    return TqSetViewerROIRatio(static_cast<TqViewer>(viewer), ratio);
  }
  TqResult GetViewerROIRatio(Handle viewer, RoiRatio* ratio) override {
    return TqGetViewerROIRatio(static_cast<TqViewer>(viewer), ratio);
  }
  TqResult WriteImageToViewer(Handle viewer, TqImage image) override {
    return TqWriteImageToViewer(AsViewer(viewer), image);
  }
  TqResult ClearViewerImage(Handle viewer) override { return TqClearViewerImage(AsViewer(viewer)); }
  TqResult UpdateViewerWatermark(Handle viewer, Handle watermark, const WatermarkChange& change) override;

  // The strip's events, context menu and menu commands all share the one events pointer, each
  // through its own static forwarder.
  TqResult CreateThumbnail(QWidget* parent, int32_t mode, SdkEvents* events, Handle* strip) override {
    return Created(TqCreateThumbnail(Window(parent), mode, OnThumbnailEvent, events, OnThumbnailMenu, events, OnThumbnailCommand, events,
                                     reinterpret_cast<TqThumbnail*>(strip)),
                   strip);
  }
  TqResult DestroyThumbnail(Handle strip) override { return TqDestroyThumbnail(AsStrip(strip)); }
  TqResult SetThumbnailBkColor(Handle strip, uint32_t colour) override {
    return TqSetThumbnailBkColor(AsStrip(strip), colour);
  }
  TqResult SetThumbnailZoomRatio(Handle strip, int32_t ratio) override {
    return TqSetThumbnailZoomRatio(AsStrip(strip), ratio);
  }
  TqResult SetThumbnailPosition(Handle strip, const QRect& rect) override {
    const TqRect place = Edges(rect);
    return TqSetThumbnailPosition(AsStrip(strip), &place);
  }
  TqResult SetThumbnailVisible(Handle strip, bool visible) override {
    return TqSetThumbnailVisible(AsStrip(strip), visible ? 1 : 0);
  }
  TqResult SetThumbnailAllItemsCheck(Handle strip, bool checked) override {
    return TqSetThumbnailAllItemsCheck(AsStrip(strip), checked ? 1 : 0);
  }

  TqResult CreateBarcodeMgr(Handle* manager) override {
    return Created(TqCreateBarcodeMgr(nullptr, reinterpret_cast<TqBarcodeMgr*>(manager)), manager);
  }
  TqResult DestroyBarcodeMgr(Handle manager) override { return TqDestroyBarcodeMgr(static_cast<TqBarcodeMgr>(manager)); }
  // Presence events of ID readers reach IdReaderChanged through OnIdReaderPresence with the same
  // events pointer.
  TqResult CreateIdReaderMgr(SdkEvents* events, Handle* manager) override {
    return Created(TqCreateIdReaderMgr(OnIdReaderPresence, events, reinterpret_cast<TqIdReaderMgr*>(manager)),
                   manager);
  }
  TqResult DestroyIdReaderMgr(Handle manager) override {
    return TqDestroyIdReaderMgr(static_cast<TqIdReaderMgr>(manager));
  }
  TqResult DestroyIdReader(Handle reader) override { return TqDestroyIdReader(static_cast<TqIdReader>(reader)); }
  // Collector presence events reach FpCollectorChanged the same way.
  TqResult CreateFpCollectorMgr(SdkEvents* events, Handle* manager) override {
    return Created(
        TqCreateFpCollectorMgr(nullptr, OnFpCollectorPresence, events, reinterpret_cast<TqFpCollectorMgr*>(manager)),
        manager);
  }
  TqResult DestroyFpCollectorMgr(Handle manager) override {
    return TqDestroyFpCollectorMgr(static_cast<TqFpCollectorMgr>(manager));
  }
  TqResult DestroyFpCollector(Handle collector) override {
    return TqDestroyFpCollector(static_cast<TqFpCollector>(collector));
  }
  TqResult CreateMediaMgr(Handle* manager) override {
    return Created(TqCreateMediaMgr(0, reinterpret_cast<TqMediaMgr*>(manager)), manager);
  }
  TqResult DestroyMediaMgr(Handle manager) override { return TqDestroyMediaMgr(static_cast<TqMediaMgr>(manager)); }
  TqResult CreateFpMgr(Handle* matcher) override {
    return Created(TqCreateFpMgr(nullptr, reinterpret_cast<TqFpMgr*>(matcher)), matcher);
  }
  TqResult DestroyFpMgr(Handle matcher) override { return TqDestroyFpMgr(static_cast<TqFpMgr>(matcher)); }

  // Device events reach DeviceChanged with the device type, index and event code as the SDK gives
  // them.
  TqResult CreateDeviceMgr(SdkEvents* events, Handle* manager) override {
    return Created(TqCreateDeviceMgr(OnDeviceEvent, events, reinterpret_cast<TqDeviceMgr*>(manager)), manager);
  }
  TqResult DestroyDeviceMgr(Handle manager) override { return TqDestroyDeviceMgr(AsDevices(manager)); }
  TqResult GetDeviceCount(Handle manager, int32_t type, int32_t* count) override {
    return TqGetDeviceCount(AsDevices(manager), type, count);
  }
  // Fetches the whole configuration record of the device at index but hands back only its role;
  // role is left untouched when the query fails.
  TqResult GetDeviceCameraRole(Handle manager, int32_t index, int32_t* role) override {
    CameraCfgInfo info{};
    const TqResult result = TqGetDeviceCameraCfgInfo(AsDevices(manager), index, &info);
    if (result == TQ_OK) *role = static_cast<int32_t>(info.role);
    return result;
  }
  TqResult CreateCamera(Handle manager, int32_t index, Handle* camera) override {
    return Created(TqCreateCamera(AsDevices(manager), index, reinterpret_cast<TqCamera*>(camera)), camera);
  }
  TqResult DestroyCamera(Handle camera) override { return TqDestroyCamera(AsCamera(camera)); }
  TqResult GetCameraIndex(Handle camera, int32_t* index) override { return TqGetCameraIndex(AsCamera(camera), index); }
  TqResult SetCameraFormat(Handle camera, const CameraFormat& format) override {
    return TqSetCameraFormat(AsCamera(camera), &format);
  }
  // Each frame reaches CameraFrame from the SDK's callback; the image handle is passed on as it
  // comes.
  TqResult OpenCameraStream(Handle camera, SdkEvents* events) override {
    return TqOpenCameraStream(AsCamera(camera), OnCameraFrame, events);
  }
  TqResult CloseCameraStream(Handle camera) override { return TqCloseCameraStream(AsCamera(camera)); }
  // Microphones are made from the same device manager as cameras, by index.
  TqResult CreateMike(Handle manager, int32_t index, Handle* mike) override {
    return Created(TqCreateMike(AsDevices(manager), index, reinterpret_cast<TqMike*>(mike)), mike);
  }
  TqResult DestroyMike(Handle mike) override { return TqDestroyMike(static_cast<TqMike>(mike)); }
  TqResult GetMikeName(Handle mike, std::wstring* name) override {
    // One more element than the SDK's limit, all zero, so the name is terminated even at full
    // length; wcsnlen also stops at the array's end, and name is written only on success.
    std::array<wchar_t, TQ_DEVICE_TEXT_MAX + 1> text{};
    const TqResult result = TqGetMikeName(static_cast<TqMike>(mike), text.data(), nullptr);
    if (result == TQ_OK) *name = std::wstring(text.data(), wcsnlen(text.data(), text.size()));
    return result;
  }

  // Mode 0 switches the transform off; any other value switches it on with that mode.
  TqResult SetViewerColorTransform(Handle viewer, int32_t mode) override {
    return mode == 0 ? TqDisableViewerColorTransform(AsViewer(viewer))
                     : TqEnableViewerColorTransform(AsViewer(viewer), mode);
  }
  // On and off map to the SDK's separate enable and disable calls; likewise for denoising below.
  TqResult SetViewerClearBkgnd(Handle viewer, bool on) override {
    return on ? TqEnableViewerClearBkgnd(AsViewer(viewer)) : TqDisableViewerClearBkgnd(AsViewer(viewer));
  }
  TqResult SetViewerDenoising(Handle viewer, bool on) override {
    return on ? TqEnableViewerDenoising(AsViewer(viewer)) : TqDisableViewerDenoising(AsViewer(viewer));
  }
  TqResult AddViewerWatermark(Handle viewer, const WatermarkChange& mark, Handle* watermark) override;
  TqResult RemoveViewerWatermark(Handle viewer, Handle watermark) override {
    return TqRemoveViewerWatermark(AsViewer(viewer), static_cast<TqWatermark>(watermark));
  }
  // One disable call serves both kinds of detection enabled below.
  TqResult DisableViewerDetect(Handle viewer) override { return TqDisableViewerDetect(AsViewer(viewer)); }
  TqResult EnableViewerObjectDetect(Handle viewer) override { return TqEnableViewerObjectDetect(AsViewer(viewer)); }
  TqResult EnableViewerMultiObjectDetect(Handle viewer) override {
    return TqEnableViewerMultiObjectDetect(AsViewer(viewer));
  }
  // The region editor, zoom, full screen and the timer are the part of the
  // viewer's input family not in this build yet.
  TqResult SetViewerStatus(Handle viewer, int32_t status) override { return TqSetViewerStatus(static_cast<TqViewer>(viewer), status); }
  TqResult SetViewerZoomIn(Handle viewer) override { return TqSetViewerZoomIn(static_cast<TqViewer>(viewer)); }
  TqResult SetViewerZoomOut(Handle viewer) override { return TqSetViewerZoomOut(static_cast<TqViewer>(viewer)); }
  TqResult RotateViewerLeft(Handle viewer) override { return TqRotateViewerLeft(AsViewer(viewer)); }
  TqResult RotateViewerRight(Handle viewer) override { return TqRotateViewerRight(AsViewer(viewer)); }
  TqResult RotateViewerMirror(Handle viewer) override { return TqRotateViewerMirror(AsViewer(viewer)); }
  // All three outputs are null, so only the result code of the query comes back.
  TqResult GetImageOfViewer(Handle viewer) override {
    return TqGetImageOfViewer(AsViewer(viewer), nullptr, nullptr, nullptr);
  }
  TqResult EnableViewerFullScreen(Handle viewer) override { return TqEnableViewerFullScreen(static_cast<TqViewer>(viewer)); }
  TqResult DisableViewerFullScreen(Handle viewer) override { return TqDisableViewerFullScreen(static_cast<TqViewer>(viewer)); }
  TqResult CreateImageFromViewerEx(Handle viewer, int32_t flags, std::vector<TqImage>* images) override;
  // Each tracked move reaches ViewerMoveTrack through OnMoveTrack with the same events pointer.
  TqResult EnableViewerMoveTrack(Handle viewer, SdkEvents* events) override {
    return TqEnableViewerMoveTrack(AsViewer(viewer), OnMoveTrack, events);
  }
  TqResult DisableViewerMoveTrack(Handle viewer) override { return TqDisableViewerMoveTrack(AsViewer(viewer)); }
  // The period is in milliseconds; each tick reaches ViewerTimer.
  TqResult EnableViewerTimer(Handle viewer, int32_t milliseconds, SdkEvents* events) override {
    return TqEnableViewerTimer(static_cast<TqViewer>(viewer), milliseconds, OnViewerTimer, events);
  }
  TqResult DisableViewerTimer(Handle viewer) override { return TqDisableViewerTimer(static_cast<TqViewer>(viewer)); }
  // X is set first and Y only when X succeeded; when Y fails, the new X resolution stays on the
  // image.
  TqResult SetImageDpi(TqImage image, int32_t xDpi, int32_t yDpi) override {
    const TqResult result = TqSetImageXDPI(image, xDpi);
    return result != TQ_OK ? result : TqSetImageYDPI(image, yDpi);
  }
  TqResult SaveImage(TqImage image, const std::wstring& path, int32_t quality) override {
    return TqSaveImage(image, path.c_str(), quality);
  }
  TqResult ReadBarcodes(Handle manager, TqImage image, std::vector<std::wstring>* texts) override;

  // The strip is given a file path; GetThumbnailItemFileName reads an item's path back.
  TqResult AddThumbnailItem(Handle strip, const std::wstring& path) override {
    return TqAddThumbnailItem(AsStrip(strip), path.c_str());
  }
  TqResult GetThumbnailItemCount(Handle strip, int32_t* count) override {
    return TqGetThumbnailItemCount(AsStrip(strip), count);
  }
  TqResult GetThumbnailCurrentItem(Handle strip, int32_t* index) override {
    return TqGetThumbnailCurrentItem(AsStrip(strip), index);
  }
  TqResult GetThumbnailItemState(Handle strip, int32_t index, int32_t* state) override {
    return TqGetThumbnailItemState(AsStrip(strip), index, state);
  }
  TqResult GetThumbnailItemCheck(Handle strip, int32_t index, int32_t* checked) override {
    return TqGetThumbnailItemCheck(AsStrip(strip), index, checked);
  }
  TqResult GetThumbnailItemFileName(Handle strip, int32_t index, std::wstring* path) override;

  TqResult GetCameraFormat(Handle camera, CameraFormat* format) override {
    return TqGetCameraFormat(AsCamera(camera), format);
  }
  TqResult GetCameraRole(Handle camera, int32_t* role) override {
    CameraCfgInfo info{};
    const TqResult result = TqGetCameraCfgInfo(AsCamera(camera), &info);
    if (result == TQ_OK) *role = static_cast<int32_t>(info.role);
    return result;
  }
  TqResult ShowCameraPinDlg(Handle camera, QWidget* owner) override {
    return TqShowCameraPinDlg(AsCamera(camera), Window(owner));
  }
  TqResult ShowCameraFilterDlg(Handle camera, QWidget* owner) override {
    return TqShowCameraFilterDlg(AsCamera(camera), Window(owner));
  }
  TqResult GetMikeIndex(Handle mike, int32_t* index) override {
    return TqGetMikeIndex(static_cast<TqMike>(mike), index);
  }

  TqResult DestroyImage(TqImage image) override { return TqDestroyImage(image); }
  TqResult DestroyAlphaImage(TqAlphaImage image) override { return TqDestroyAlphaImage(image); }
  TqResult DestroyBuffer(TqBuffer buffer) override { return TqDestroyBuffer(buffer); }

  // selected is passed as 1 or 0, like the other flags of this class.
  TqResult SetThumbnailAllItemsState(Handle strip, bool selected) override {
    return TqSetThumbnailAllItemsState(AsStrip(strip), selected ? 1 : 0);
  }
  TqResult RemoveThumbnailItem(Handle strip, int32_t index, int32_t mode) override {
    return TqRemoveThumbnailItem(AsStrip(strip), index, mode);
  }
  TqResult RefreshThumbnailItem(Handle strip, int32_t index) override {
    return TqRefreshThumbnailItem(AsStrip(strip), index);
  }
  TqResult RefreshThumbnailAllItems(Handle strip) override { return TqRefreshThumbnailAllItems(AsStrip(strip)); }
  TqResult EnableThumbnailCurrentItemRename(Handle strip) override {
    return TqEnableThumbnailCurrentItemRename(AsStrip(strip));
  }
  // The handler fills at most TQ_THUMBNAIL_MENU_MAX entries of the SDK's array and returns how
  // many; with either pointer null, nothing is asked and count is left as it was.
  static void OnThumbnailMenu(TqThumbnail strip, ThumbnailMenuItem* items, int32_t* count, void* user) {
    if (items && count) *count = static_cast<SdkEvents*>(user)->ThumbnailMenu(strip, items, TQ_THUMBNAIL_MENU_MAX);
  }
  // A null command is ignored, and at most 16 characters are read.
  static void OnThumbnailCommand(TqThumbnail strip, const wchar_t* command, void* user) {
    // The text is one of our own menu commands, which fit their record.
    if (command) static_cast<SdkEvents*>(user)->ThumbnailCommand(strip, std::wstring(command, wcsnlen(command, 16)));
  }

  // The same query as GetImageOfViewer, now asking for the width and height only.
  TqResult GetViewerImageSize(Handle viewer, int32_t* width, int32_t* height) override {
    return TqGetImageOfViewer(AsViewer(viewer), width, height, nullptr);
  }
  TqResult CreateImageFromViewer(Handle viewer, TqImage* image) override {
    return TqCreateImageFromViewer(AsViewer(viewer), image);
  }
  TqResult SetViewerFrIcon(Handle viewer, const void* bgra, int32_t width, int32_t height, int32_t stride) override {
    // A null picture clears the viewer's icon.
    if (!bgra) return TqSetViewerFrIcon(AsViewer(viewer), nullptr);
    TqAlphaImage icon = nullptr;
    // The BGRA rows are read top-down with the given stride; when the icon cannot be made, the
    // viewer's icon is left as it was and that result is returned.
    const TqResult made = TqCreateAlphaImageFromRawData(bgra, width, height, stride, TQ_ROWS_TOP_DOWN, &icon);
    if (made != TQ_OK) return made;
    const TqResult result = TqSetViewerFrIcon(AsViewer(viewer), icon);  // the viewer keeps a copy
    TqDestroyAlphaImage(icon);
    return result;
  }
  TqResult SetViewerZoomRatio(Handle viewer, int32_t ratio) override {
    return TqSetViewerZoomRatio(AsViewer(viewer), ratio);
  }
  TqResult GetMikeFormatCaps(Handle mike, std::vector<MikeFormat>* formats) override {
    std::array<MikeFormat, TQ_MIKE_FORMAT_MAX> listed{};
    int32_t count = 0;
    // The SDK fills a fixed array of TQ_MIKE_FORMAT_MAX records and reports a count.
    const TqResult result = TqGetMikeFormatCaps(static_cast<TqMike>(mike), listed.data(), &count);
    formats->clear();
    if (result == TQ_OK)
      formats->assign(listed.begin(), listed.begin() + std::clamp<int32_t>(count, 0, TQ_MIKE_FORMAT_MAX));
    return result;
  }
  TqResult SetMikeFormat(Handle mike, const MikeFormat& format) override {
    return TqSetMikeFormat(static_cast<TqMike>(mike), &format);
  }
  TqResult GetMikeFormat(Handle mike, MikeFormat* format) override {
    return TqGetMikeFormat(static_cast<TqMike>(mike), format);
  }
  // A lambda without captures converts to the plain function pointer the SDK takes; each buffer
  // reaches MikeVoice on the thread the SDK calls back on.
  TqResult OpenMikeStream(Handle mike, SdkEvents* events) override {
    return TqOpenMikeStream(
        static_cast<TqMike>(mike),
        [](TqMike source, TqVoice voice, void* user) { static_cast<SdkEvents*>(user)->MikeVoice(source, voice); },
        events);
  }
  TqResult CloseMikeStream(Handle mike) override { return TqCloseMikeStream(static_cast<TqMike>(mike)); }
  TqResult GetVoicePcm(TqVoice voice, PcmView* pcm) override {
    unsigned char* bits = nullptr;
    PcmView view;
    // A zero result is success; the first non-zero result of the four queries is returned at once
    // and pcm is left untouched.
    if (const TqResult r = TqGetVoiceBits(voice, &bits)) return r;
    if (const TqResult r = TqGetVoiceSamples(voice, &view.frames)) return r;
    if (const TqResult r = TqGetVoiceChannels(voice, &view.channels)) return r;
    if (const TqResult r = TqGetVoiceBitsPerSample(voice, &view.bits)) return r;
    view.bytes = bits;
    *pcm = view;
    return TQ_OK;
  }
  TqResult CreateRecorder(Handle mediaMgr, const std::wstring& path, const RecorderVideoParams& video,
                          const RecorderAudioParams& audio, Handle* recorder) override {
    // The path and both parameter records go to the SDK by address; a failed create leaves
    // recorder null.
    return Created(TqCreateRecorder(static_cast<TqMediaMgr>(mediaMgr), path.c_str(), &video, &audio,
                                    reinterpret_cast<TqRecorder*>(recorder)),
                   recorder);
  }
  // Pictures here and sound through WritePcmToRecorder may go to one recorder from two threads at
  // once.
  TqResult WriteImageToRecorder(Handle recorder, TqImage image) override {
    return TqWriteImageToRecorder(static_cast<TqRecorder>(recorder), image);
  }
  TqResult WritePcmToRecorder(Handle recorder, const int16_t* samples, uint32_t frames, int32_t channels) override {
    // The voice only wraps the samples for the call.
    TqVoice voice = nullptr;
    // const_cast because the SDK's create call takes a non-const pointer; the samples are
    // interleaved 16-bit, channels per frame.
    const TqResult made =
        TqCreateVoiceWithRawData(const_cast<int16_t*>(samples), frames, channels, 16, &voice);
    if (made != TQ_OK) return made;
    const TqResult result = TqWriteVoiceToRecorder(static_cast<TqRecorder>(recorder), voice);
    // The voice is destroyed whether or not the write succeeded, and the write's result is
    // returned.
    TqDestroyVoice(voice);
    return result;
  }
  TqResult DestroyRecorder(Handle recorder) override { return TqDestroyRecorder(static_cast<TqRecorder>(recorder)); }
  TqResult CreateIdReader(Handle manager, int32_t index, Handle* reader) override {
    return Created(TqCreateIdReader(static_cast<TqIdReaderMgr>(manager), index, reinterpret_cast<TqIdReader*>(reader)),
                   reader);
  }
  TqResult GetIdReaderIndex(Handle reader, int32_t* index) override {
    return TqGetIdReaderIndex(static_cast<TqIdReader>(reader), index);
  }
  // Each card read reaches IdCardRead with the reader and its info.
  TqResult StartReadIdCard(Handle reader, SdkEvents* events) override {
    return TqStartReadIdCard(static_cast<TqIdReader>(reader), OnIdCardRead, events);
  }
  TqResult StopReadIdCard(Handle reader) override { return TqStopReadIdCard(static_cast<TqIdReader>(reader)); }
  TqResult GetIdInfoType(IdInfo info, int32_t* type) override { return TqGetIdInfoType(info, type); }
  TqResult GetIdInfoText(IdInfo info, int32_t field, std::wstring* text) override {
    const wchar_t* inside = nullptr;
    const TqResult result = TqGetIdInfoText(info, field, &inside);
    // text becomes empty when the query fails or gives no text; otherwise the SDK's string is
    // copied.
    text->assign(result == TQ_OK && inside ? inside : L"");
    return result;
  }
  TqResult GetIdInfoFaceImage(IdInfo info, TqImage* image) override { return TqGetIdInfoFaceImage(info, image); }

  TqResult CreateFpCollector(Handle manager, int32_t index, Handle* collector) override {
    return Created(TqCreateFpCollector(static_cast<TqFpCollectorMgr>(manager), index,
                                       reinterpret_cast<TqFpCollector*>(collector)),
                   collector);
  }
  TqResult GetFpCollectorIndex(Handle collector, int32_t* index) override {
    return TqGetFpCollectorIndex(static_cast<TqFpCollector>(collector), index);
  }
  // Template and feature detection differ only in the SDK call and the handler their results
  // reach: FpTemplate or FpFeature, each with the state, image and buffer.
  TqResult EnableFpTemplateDetect(Handle collector, Handle matcher, SdkEvents* events) override {
    return TqEnableFpCollectorGetFpTemplateDetect(static_cast<TqFpCollector>(collector), static_cast<TqFpMgr>(matcher),
                                                  OnFpTemplate, events);
  }
  TqResult EnableFpFeatureDetect(Handle collector, Handle matcher, SdkEvents* events) override {
    return TqEnableFpCollectorGetFpFeatureDetect(static_cast<TqFpCollector>(collector), static_cast<TqFpMgr>(matcher),
                                                 OnFpFeature, events);
  }
  TqResult DisableFpCollectorDetect(Handle collector) override {
    return TqDisableFpCollectorDetect(static_cast<TqFpCollector>(collector));
  }
  // threshold is passed through; the SDK writes the comparison outcome to match.
  TqResult CompareFpFeature(Handle matcher, TqBuffer first, TqBuffer second, double threshold,
                            int32_t* match) override {
    return TqCompareFpFeature(static_cast<TqFpMgr>(matcher), first, second, threshold, match);
  }
  TqResult CloneImage(TqImage source, TqImage* copy) override { return TqCloneImage(source, copy); }
  TqResult CloneBuffer(TqBuffer source, TqBuffer* copy) override { return TqCloneBuffer(source, copy); }

  TqResult CreateShow(QWidget* parent, Handle* show) override {
    return Created(TqCreateShow(Window(parent), reinterpret_cast<TqShow*>(show)), show);
  }
  TqResult DestroyShow(Handle show) override { return TqDestroyShow(static_cast<TqShow>(show)); }
  // Positioned with the same edge conversion as the viewer and the strip.
  TqResult SetShowPosition(Handle show, const QRect& rect) override {
    const TqRect place = Edges(rect);
    return TqSetShowPosition(static_cast<TqShow>(show), &place);
  }
  TqResult SetShowBkColor(Handle show, uint32_t colour) override {
    return TqSetShowBkColor(static_cast<TqShow>(show), colour);
  }
  TqResult SetShowVisible(Handle show, bool visible) override {
    return TqSetShowVisible(static_cast<TqShow>(show), visible ? 1 : 0);
  }
  TqResult WriteImageToShow(Handle show, TqImage image) override {
    return TqWriteImageToShow(static_cast<TqShow>(show), image);
  }
  TqResult ClearShowImage(Handle show) override { return TqClearShowImage(static_cast<TqShow>(show)); }
  static void OnIdCardRead(TqIdReader reader, IdInfo info, void* user) {
    static_cast<SdkEvents*>(user)->IdCardRead(reader, info);
  }
  static void OnFpTemplate(TqFpCollector collector, int32_t state, TqImage image, TqBuffer buffer, void* user) {
    static_cast<SdkEvents*>(user)->FpTemplate(collector, state, image, buffer);
  }
  static void OnFpFeature(TqFpCollector collector, int32_t state, TqImage image, TqBuffer buffer, void* user) {
    static_cast<SdkEvents*>(user)->FpFeature(collector, state, image, buffer);
  }
  TqResult LoadImage(const std::wstring& path, TqImage* image) override {
    return TqLoadImage(path.c_str(), TQ_IMAGE_AUTO, image);
  }
  // The writer is made with its first image; further images go through SaveImageToImageWriter, and
  // DestroyImageWriter releases it.
  TqResult CreateImageWriter(const std::wstring& path, TqImage first, int32_t quality, Handle* writer) override {
    return Created(TqCreateImageWriter(path.c_str(), first, quality, reinterpret_cast<TqImageWriter*>(writer)),
                   writer);
  }
  // quality is given per image as well as at creation.
  TqResult SaveImageToImageWriter(Handle writer, TqImage image, int32_t quality) override {
    return TqSaveImageToImageWriter(static_cast<TqImageWriter>(writer), image, quality);
  }
  TqResult DestroyImageWriter(Handle writer) override {
    return TqDestroyImageWriter(static_cast<TqImageWriter>(writer));
  }
  // Pages of an opened reader are counted with GetImageReaderPageCount and read one by one with
  // ReadImageReaderPage until CloseImageReader.
  TqResult OpenImageReader(const std::wstring& path, Handle* reader) override {
    return Created(TqOpenImageReader(path.c_str(), reinterpret_cast<TqImageReader*>(reader)), reader);
  }
  TqResult GetImageReaderPageCount(Handle reader, int32_t* count) override {
    return TqGetImageReaderPageCount(static_cast<TqImageReader>(reader), count);
  }
  TqResult ReadImageReaderPage(Handle reader, int32_t index, QImage* page) override;
  TqResult CloseImageReader(Handle reader) override { return TqCloseImageReader(static_cast<TqImageReader>(reader)); }

 private:
  // Handle is cast straight to each typed handle; the same cast is written inline where no helper
  // exists.
  static TqViewer AsViewer(Handle h) { return static_cast<TqViewer>(h); }
  static TqThumbnail AsStrip(Handle h) { return static_cast<TqThumbnail>(h); }
  static TqDeviceMgr AsDevices(Handle h) { return static_cast<TqDeviceMgr>(h); }
  static TqCamera AsCamera(Handle h) { return static_cast<TqCamera>(h); }
  // A window handle is the QWidget's address.
  static TqWnd Window(QWidget* widget) { return reinterpret_cast<TqWnd>(widget); }
  // QRect's right and bottom are inside it; the SDK's are just outside.
  static TqRect Edges(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  // A failed create leaves the handle null.
  static TqResult Created(TqResult result, Handle* out) {
    // out may be null, in which case only the result is returned.
    if (result != TQ_OK && out) *out = nullptr;
    return result;
  }

  static void OnDeviceEvent(TqDeviceMgr manager, int32_t type, int32_t index, int32_t event, void* user) {
    static_cast<SdkEvents*>(user)->DeviceChanged(manager, type, index, event);
  }
  // The image handle is passed on unchanged; what becomes of it is up to the handler.
  static void OnCameraFrame(TqCamera camera, TqImage image, void* user) {
    static_cast<SdkEvents*>(user)->CameraFrame(camera, image);
  }
  // The SDK's intptr_t argument is dropped; the handler gets the viewer and the event code only.
  static void OnViewerEvent(TqViewer viewer, int32_t event, intptr_t, void* user) {
    static_cast<SdkEvents*>(user)->ViewerStatus(viewer, event);
  }
  static void OnViewerTimer(TqViewer viewer, void* user) { static_cast<SdkEvents*>(user)->ViewerTimer(viewer); }
  static void OnMoveTrack(TqViewer viewer, void* user) { static_cast<SdkEvents*>(user)->ViewerMoveTrack(viewer); }
  // The presence callbacks get the manager as an untyped pointer and pass it on as it is.
  static void OnIdReaderPresence(void* manager, int32_t index, int32_t event, void* user) {
    static_cast<SdkEvents*>(user)->IdReaderChanged(manager, index, event);
  }
  static void OnFpCollectorPresence(void* manager, int32_t index, int32_t event, void* user) {
    static_cast<SdkEvents*>(user)->FpCollectorChanged(manager, index, event);
  }
  // The SDK's unsigned event and parameter are cast to int32_t for the handler.
  static void OnThumbnailEvent(TqThumbnail strip, uint32_t event, uint32_t param, void* user) {
    static_cast<SdkEvents*>(user)->ThumbnailEvent(strip, static_cast<int32_t>(event), static_cast<int32_t>(param));
  }
};

// A watermark record filled from a change. The record is large (its text
// array), so it is made once per call; its font, when the change has one,
// lives as long as the holder.
struct WatermarkRecord {
  explicit WatermarkRecord(const WatermarkChange& change) : info(std::make_unique<WatermarkInfo>()) {
    *info = WatermarkInfo{};
    info->type = TQ_WATERMARK_TEXT;
    info->mask = static_cast<int32_t>(change.mask);
    // Texts are checked for length before they get here; cut as a last guard.
    const size_t length = std::min(change.text.size(), std::size(info->text) - 1);
    std::copy_n(change.text.data(), length, info->text);
    info->text[length] = L'\0';
    info->color = change.colour;
    info->opacity = change.opacity;
    info->position = change.position;
    info->x = change.x;
    info->y = change.y;
    info->size = change.size;
    // A font is made only when the change carries kWatermarkFont; otherwise info->font keeps the
    // value it was zeroed to.
    if (change.mask & kWatermarkFont) {
      // Zero-filled, so the face name copied below without a terminator still ends in one: at most
      // size - 1 characters are copied.
      TqFontInfo fontInfo{};
      fontInfo.height = 1;
      fontInfo.escapement = change.fontAngle;
      // A face this machine lacks would be drawn with a face that has no
      // Chinese characters: ask for one that has them instead.
      const std::wstring face = InstalledFontFace(change.fontFace);
      const size_t faceLength = std::min(face.size(), std::size(fontInfo.faceName) - 1);
      std::copy_n(face.data(), faceLength, fontInfo.faceName);
      // The created font is stored in the holder and destroyed with it.
      TqCreateFont(&fontInfo, &font);
      info->font = font;
    }
  }
  // The record lives only through one Update or Add call, so the font is destroyed as soon as that
  // SDK call returns.
  ~WatermarkRecord() {
    if (font) TqDestroyFont(font);
  }
  // Copying is deleted so the font is destroyed exactly once.
  WatermarkRecord(const WatermarkRecord&) = delete;
  WatermarkRecord& operator=(const WatermarkRecord&) = delete;

  std::unique_ptr<WatermarkInfo> info;
  TqFont font = nullptr;
};

TqResult TqBaseSdk::UpdateViewerWatermark(Handle viewer, Handle watermark, const WatermarkChange& change) {
  // Built anew from the change for each call; the record's info pointer is valid only for this
  // call.
  const WatermarkRecord record(change);
  return TqUpdateViewerWatermark(AsViewer(viewer), static_cast<TqWatermark>(watermark), record.info.get());
}

TqResult TqBaseSdk::AddViewerWatermark(Handle viewer, const WatermarkChange& mark, Handle* watermark) {
  const WatermarkRecord record(mark);
  // A failed add leaves watermark null.
  return Created(TqAddViewerWatermark(AsViewer(viewer), record.info.get(), reinterpret_cast<TqWatermark*>(watermark)),
                 watermark);
}

TqResult TqBaseSdk::CreateImageFromViewerEx(Handle viewer, int32_t flags, std::vector<TqImage>* images) {
  // Every image the viewer can return must fit in a capture, checked at compile time.
  static_assert(TQ_MAX_REGIONS <= kMaxCaptureImages, "the viewer hands back more images than a capture keeps");
  // Cleared first, so a failure leaves images empty; on success the count is clamped to the array,
  // as for microphone formats.
  images->clear();
  std::array<TqImage, TQ_MAX_REGIONS> made{};
  int32_t count = 0;
  const TqResult result =
      TqCreateImageFromViewerEx(AsViewer(viewer), static_cast<uint32_t>(flags), made.data(), &count);
  if (result != TQ_OK) return result;
  images->assign(made.begin(), made.begin() + std::clamp<int32_t>(count, 0, TQ_MAX_REGIONS));
  return TQ_OK;
}

TqResult TqBaseSdk::ReadBarcodes(Handle manager, TqImage image, std::vector<std::wstring>* texts) {
  texts->clear();
  TqBarcodeInfo info = nullptr;
  // When the image cannot be analysed, its result is returned with texts already empty.
  const TqResult result = TqCreateBarcodeInfo(static_cast<TqBarcodeMgr>(manager), image, &info);
  if (result != TQ_OK) return result;
  int32_t count = 0;
  TqGetBarcodeCount(info, &count);
  for (int32_t index = 0; index < count; ++index) {
    const wchar_t* text = nullptr;
    // A text that cannot be read is left out.
    if (TqGetBarcodeText(info, static_cast<uint32_t>(index), &text) == TQ_OK && text) texts->push_back(text);
  }
  // The texts were copied into std::wstring, so destroying the info afterwards leaves them intact;
  // the result is TQ_OK even when no barcode was found.
  TqDestroyBarcodeInfo(info);
  return TQ_OK;
}

TqResult TqBaseSdk::GetThumbnailItemFileName(Handle strip, int32_t index, std::wstring* path) {
  int32_t length = 0;
  // The first call, with no buffer, asks only for the length; it may come back as TQ_OK or
  // TQ_E_BAD_ARGUMENT, and any other result ends here.
  TqResult result = TqGetThumbnailItemFileName(AsStrip(strip), index, nullptr, 0, &length);
  if (result != TQ_OK && result != TQ_E_BAD_ARGUMENT) return result;
  // No length means no name: TQ_E_FAILED after an OK call, else the bad-argument result is passed
  // on.
  if (length <= 0) return result == TQ_OK ? TQ_E_FAILED : result;
  std::wstring buffer(static_cast<size_t>(length), L'\0');
  // The second call fills a buffer of exactly the reported length.
  result = TqGetThumbnailItemFileName(AsStrip(strip), index, buffer.data(), length, nullptr);
  if (result != TQ_OK) return result;
  // Trims at the first terminator: a buffer of 12 whose text ends after 11 characters keeps those
  // 11; path is written only after this.
  buffer.resize(std::wcslen(buffer.c_str()));
  *path = std::move(buffer);
  return TQ_OK;
}

TqResult TqBaseSdk::ReadImageReaderPage(Handle reader, int32_t index, QImage* page) {
  if (!page) return TQ_E_BAD_ARGUMENT;
  TqImage image = nullptr;
  // Decoding a page makes a new image, which is destroyed at the end on every path past this
  // point.
  TqResult result = TqLoadImageFromImageReader(static_cast<TqImageReader>(reader), index, TQ_IMAGE_AUTO, &image);
  if (result != TQ_OK) return result;
  unsigned char* bits = nullptr;
  int32_t width = 0, height = 0, stride = 0, type = 0;
  // Each query runs only while the ones before succeeded, so result holds the first failure.
  result = TqGetImageBits(image, &bits);
  if (result == TQ_OK) result = TqGetImageWidth(image, &width);
  if (result == TQ_OK) result = TqGetImageHeight(image, &height);
  if (result == TQ_OK) result = TqGetImageWidthStep(image, &stride);
  if (result == TQ_OK) result = TqGetImageType(image, &type);
  // A null pixel pointer counts as failure even when every query succeeded.
  if (result == TQ_OK && !bits) result = TQ_E_FAILED;
  if (result == TQ_OK) {
    // The SDK keeps 24-bit B, G, R or 8-bit grey rows bottom-up.
    QImage picture(width, height, type == TQ_IMAGE_GRAY ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    // An allocation QImage could not make leaves it null; that is reported as TQ_E_NO_MEMORY.
    if (picture.isNull()) {
      result = TQ_E_NO_MEMORY;
    } else {
      // Only the pixel bytes of each row are copied, since the SDK's stride may be wider than
      // width x 3 (or width for grey).
      const size_t rowBytes = static_cast<size_t>(width) * (type == TQ_IMAGE_GRAY ? 1 : 3);
      // Output row y takes SDK row height - 1 - y: with height 3, rows 2, 1, 0 become rows 0, 1,
      // 2.
      for (int32_t y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), bits + static_cast<ptrdiff_t>(height - 1 - y) * stride, rowBytes);
      *page = std::move(picture);
    }
  }
  // page is replaced only on full success; the SDK image is freed either way.
  TqDestroyImage(image);
  return result;
}

}  // namespace

// A function-local static: one TqBaseSdk for the whole process, made on the first call.
Sdk& RealSdk() {
  static TqBaseSdk sdk;
  return sdk;
}

}  // namespace scanner
