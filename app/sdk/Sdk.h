#pragma once
// The program's view of TqBase: every export the windows call, behind one
// interface so the start-up and shut-down order can be checked against a
// recording stand-in, and so families of the SDK that arrive later plug in
// without touching the windows. RealSdk() forwards each call to the export of
// the same name; handles are the SDK's own, passed through as opaque values.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>
#include <vector>

#include "base/TqBase.h"

class QWidget;

namespace scanner {

using Handle = void*;  // any TqBase object handle; null when absent

// Field mask bits of a watermark change.
enum WatermarkField : uint32_t {
  kWatermarkText = TQ_WATERMARK_MASK_TEXT,
  kWatermarkFont = TQ_WATERMARK_MASK_FONT,
  kWatermarkColour = TQ_WATERMARK_MASK_COLOR,
  kWatermarkOpacity = TQ_WATERMARK_MASK_OPACITY,
  kWatermarkPosition = TQ_WATERMARK_MASK_POSITION,
  kWatermarkSize = TQ_WATERMARK_MASK_SIZE,
};

// The whole picture as a region of interest.
inline constexpr RoiRatio kWholePicture = {0, 0, 10000, 10000};

// One change of a text watermark: only the groups named in `mask` count.
struct WatermarkChange {
  uint32_t mask = 0;
  std::wstring text;
  std::wstring fontFace;  // the font is made with height 1 and this escapement
  int32_t fontAngle = 0;
  uint32_t colour = 0;  // 0x00BBGGRR
  uint8_t opacity = 0;
  int32_t position = 0;  // the viewer's position code
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 0;
};

// What the SDK reports back; the main window implements it. Every call comes
// on the UI thread except CameraFrame (the camera's streaming thread).
class SdkEvents {
 public:
  virtual ~SdkEvents() = default;
  virtual void DeviceChanged(Handle manager, int32_t type, int32_t index, int32_t event) = 0;
  virtual void CameraFrame(Handle camera, TqImage image) = 0;
  virtual void ViewerStatus(Handle /*viewer*/, int32_t /*status*/) {}
  virtual void ThumbnailEvent(Handle /*strip*/, int32_t /*event*/, int32_t /*param*/) {}
  virtual void IdReaderChanged(Handle /*manager*/, int32_t /*index*/, int32_t /*event*/) {}
  virtual void FpCollectorChanged(Handle /*manager*/, int32_t /*index*/, int32_t /*event*/) {}
  // The viewer's automatic capture (the picture came to rest after moving)
  // and its capture timer.
  virtual void ViewerMoveTrack(Handle /*viewer*/) {}
  virtual void ViewerTimer(Handle /*viewer*/) {}
  // The strip's context menu is about to open: fill at most `capacity`
  // records (zeroed) and give how many were filled.
  virtual int32_t ThumbnailMenu(Handle /*strip*/, ThumbnailMenuItem* /*items*/, int32_t /*capacity*/) { return 0; }
  // The command text of the menu entry the user chose.
  virtual void ThumbnailCommand(Handle /*strip*/, const std::wstring& /*command*/) {}
  // One buffer of the microphone opened with Sdk::OpenMikeStream, on its
  // capture thread; the voice lives only during the call.
  virtual void MikeVoice(Handle /*mike*/, TqVoice /*voice*/) {}
  // A card read by the open ID reader (the record lives only during the
  // call), and the results of the collector's template and feature loops
  // (image and buffer live only during the call; both null unless state is
  // TQ_FP_NEW_FINGER, the buffer also null when no feature could be made).
  virtual void IdCardRead(Handle /*reader*/, IdInfo /*info*/) {}
  virtual void FpTemplate(Handle /*collector*/, int32_t /*state*/, TqImage /*image*/, TqBuffer /*buffer*/) {}
  virtual void FpFeature(Handle /*collector*/, int32_t /*state*/, TqImage /*image*/, TqBuffer /*buffer*/) {}
};

// Most images one capture from the viewer hands back.
inline constexpr size_t kMaxCaptureImages = 64;

class Sdk {
 public:
  virtual ~Sdk() = default;

  // Life cycle.
  virtual TqResult InitSdk() = 0;
  virtual TqResult DeinitSdk() = 0;
  virtual bool IsSdkInitialised() = 0;

  // Viewer.
  virtual TqResult CreateViewer(QWidget* parent, SdkEvents* events, Handle* viewer) = 0;
  virtual TqResult DestroyViewer(Handle viewer) = 0;
  virtual QWidget* ViewerWindow(Handle viewer) = 0;
  virtual TqResult SetViewerBkColor(Handle viewer, uint32_t colour) = 0;
  virtual TqResult SetViewerPosition(Handle viewer, const QRect& rect) = 0;
  virtual TqResult SetViewerDirection(Handle viewer, int32_t direction) = 0;
  virtual TqResult GetViewerDirection(Handle viewer, int32_t* direction) = 0;
  virtual TqResult SetViewerROIRatio(Handle viewer, const RoiRatio* ratio) = 0;
  virtual TqResult GetViewerROIRatio(Handle viewer, RoiRatio* ratio) = 0;
  virtual TqResult WriteImageToViewer(Handle viewer, TqImage image) = 0;
  virtual TqResult ClearViewerImage(Handle viewer) = 0;
  virtual TqResult UpdateViewerWatermark(Handle viewer, Handle watermark, const WatermarkChange& change) = 0;

  // Thumbnail strip.
  virtual TqResult CreateThumbnail(QWidget* parent, int32_t mode, SdkEvents* events, Handle* strip) = 0;
  virtual TqResult DestroyThumbnail(Handle strip) = 0;
  virtual TqResult SetThumbnailBkColor(Handle strip, uint32_t colour) = 0;
  virtual TqResult SetThumbnailZoomRatio(Handle strip, int32_t ratio) = 0;
  virtual TqResult SetThumbnailPosition(Handle strip, const QRect& rect) = 0;
  virtual TqResult SetThumbnailVisible(Handle strip, bool visible) = 0;
  virtual TqResult SetThumbnailAllItemsCheck(Handle strip, bool checked) = 0;

  // Managers.
  virtual TqResult CreateBarcodeMgr(Handle* manager) = 0;
  virtual TqResult DestroyBarcodeMgr(Handle manager) = 0;
  virtual TqResult CreateIdReaderMgr(SdkEvents* events, Handle* manager) = 0;
  virtual TqResult DestroyIdReaderMgr(Handle manager) = 0;
  virtual TqResult DestroyIdReader(Handle reader) = 0;
  virtual TqResult CreateFpCollectorMgr(SdkEvents* events, Handle* manager) = 0;
  virtual TqResult DestroyFpCollectorMgr(Handle manager) = 0;
  virtual TqResult DestroyFpCollector(Handle collector) = 0;
  virtual TqResult CreateMediaMgr(Handle* manager) = 0;
  virtual TqResult DestroyMediaMgr(Handle manager) = 0;
  virtual TqResult CreateFpMgr(Handle* matcher) = 0;
  virtual TqResult DestroyFpMgr(Handle matcher) = 0;

  // Capture devices.
  virtual TqResult CreateDeviceMgr(SdkEvents* events, Handle* manager) = 0;
  virtual TqResult DestroyDeviceMgr(Handle manager) = 0;
  virtual TqResult GetDeviceCount(Handle manager, int32_t type, int32_t* count) = 0;
  // The CameraRole mask of a video device's model record.
  virtual TqResult GetDeviceCameraRole(Handle manager, int32_t index, int32_t* role) = 0;
  virtual TqResult CreateCamera(Handle manager, int32_t index, Handle* camera) = 0;
  virtual TqResult DestroyCamera(Handle camera) = 0;
  virtual TqResult GetCameraIndex(Handle camera, int32_t* index) = 0;
  virtual TqResult SetCameraFormat(Handle camera, const CameraFormat& format) = 0;
  virtual TqResult OpenCameraStream(Handle camera, SdkEvents* events) = 0;
  virtual TqResult CloseCameraStream(Handle camera) = 0;
  virtual TqResult CreateMike(Handle manager, int32_t index, Handle* mike) = 0;
  virtual TqResult DestroyMike(Handle mike) = 0;
  // The microphone's name, whatever its length.
  virtual TqResult GetMikeName(Handle mike, std::wstring* name) = 0;

  // Viewer operations: processing, watermarks, detection, region editor,
  // zoom, orientation, full screen.
  virtual TqResult SetViewerColorTransform(Handle viewer, int32_t mode) = 0;  // 0 off, 1 grey, 2 black and white
  virtual TqResult SetViewerClearBkgnd(Handle viewer, bool on) = 0;
  virtual TqResult SetViewerDenoising(Handle viewer, bool on) = 0;
  virtual TqResult AddViewerWatermark(Handle viewer, const WatermarkChange& mark, Handle* watermark) = 0;
  virtual TqResult RemoveViewerWatermark(Handle viewer, Handle watermark) = 0;
  virtual TqResult DisableViewerDetect(Handle viewer) = 0;
  virtual TqResult EnableViewerObjectDetect(Handle viewer) = 0;
  virtual TqResult EnableViewerMultiObjectDetect(Handle viewer) = 0;
  virtual TqResult SetViewerStatus(Handle viewer, int32_t status) = 0;  // 0 dragging pans, 1 draws a region
  virtual TqResult SetViewerZoomIn(Handle viewer) = 0;
  virtual TqResult SetViewerZoomOut(Handle viewer) = 0;
  virtual TqResult RotateViewerLeft(Handle viewer) = 0;
  virtual TqResult RotateViewerRight(Handle viewer) = 0;
  virtual TqResult RotateViewerMirror(Handle viewer) = 0;
  // TQ_OK while the viewer shows a picture.
  virtual TqResult GetImageOfViewer(Handle viewer) = 0;
  virtual TqResult EnableViewerFullScreen(Handle viewer) = 0;
  virtual TqResult DisableViewerFullScreen(Handle viewer) = 0;

  // Capture from the viewer: at most kMaxCaptureImages images, which the
  // caller owns.
  virtual TqResult CreateImageFromViewerEx(Handle viewer, int32_t flags, std::vector<TqImage>* images) = 0;
  virtual TqResult EnableViewerMoveTrack(Handle viewer, SdkEvents* events) = 0;
  virtual TqResult DisableViewerMoveTrack(Handle viewer) = 0;
  virtual TqResult EnableViewerTimer(Handle viewer, int32_t milliseconds, SdkEvents* events) = 0;
  virtual TqResult DisableViewerTimer(Handle viewer) = 0;
  virtual TqResult SetImageDpi(TqImage image, int32_t xDpi, int32_t yDpi) = 0;
  virtual TqResult SaveImage(TqImage image, const std::wstring& path, int32_t quality) = 0;
  // The texts of every barcode in the image; TQ_E_NOT_FOUND when none.
  virtual TqResult ReadBarcodes(Handle manager, TqImage image, std::vector<std::wstring>* texts) = 0;

  // Thumbnail strip items.
  virtual TqResult AddThumbnailItem(Handle strip, const std::wstring& path) = 0;
  virtual TqResult GetThumbnailItemCount(Handle strip, int32_t* count) = 0;
  virtual TqResult GetThumbnailCurrentItem(Handle strip, int32_t* index) = 0;
  virtual TqResult GetThumbnailItemState(Handle strip, int32_t index, int32_t* state) = 0;
  virtual TqResult GetThumbnailItemCheck(Handle strip, int32_t index, int32_t* checked) = 0;
  virtual TqResult GetThumbnailItemFileName(Handle strip, int32_t index, std::wstring* path) = 0;

  // The open camera's format, role and dialogs; microphones' device indexes.
  virtual TqResult GetCameraFormat(Handle camera, CameraFormat* format) = 0;
  virtual TqResult GetCameraRole(Handle camera, int32_t* role) = 0;
  virtual TqResult ShowCameraPinDlg(Handle camera, QWidget* owner) = 0;
  virtual TqResult ShowCameraFilterDlg(Handle camera, QWidget* owner) = 0;
  virtual TqResult GetMikeIndex(Handle mike, int32_t* index) = 0;

  // Objects the main window keeps.
  virtual TqResult DestroyImage(TqImage image) = 0;
  virtual TqResult DestroyAlphaImage(TqAlphaImage image) = 0;
  virtual TqResult DestroyBuffer(TqBuffer buffer) = 0;

  // The strip's commands: selection, removal (mode TQ_THUMBNAIL_..._FILE),
  // pictures remade after their files changed, renaming in place.
  virtual TqResult SetThumbnailAllItemsState(Handle strip, bool selected) = 0;
  virtual TqResult RemoveThumbnailItem(Handle strip, int32_t index, int32_t mode) = 0;
  virtual TqResult RefreshThumbnailItem(Handle strip, int32_t index) = 0;
  virtual TqResult RefreshThumbnailAllItems(Handle strip) = 0;
  virtual TqResult EnableThumbnailCurrentItemRename(Handle strip) = 0;
  // Samples of one voice: `frames` frames of `channels` interleaved samples
  // of `bits` (8 unsigned or 16 signed little-endian) each.
  struct PcmView {
    const uint8_t* bytes = nullptr;
    uint32_t frames = 0;
    int32_t channels = 0;
    int32_t bits = 0;
  };
  // Recording: the displayed picture's size, a copy of it as shown (with the
  // detection marks), which the caller destroys; the badge over the picture
  // from 32-bit B, G, R, A pixels with straight alpha (null pixels remove
  // it); the zoom ratio (0 fitted).
  virtual TqResult GetViewerImageSize(Handle viewer, int32_t* width, int32_t* height) = 0;
  virtual TqResult CreateImageFromViewer(Handle viewer, TqImage* image) = 0;
  virtual TqResult SetViewerFrIcon(Handle viewer, const void* bgra, int32_t width, int32_t height, int32_t stride) = 0;
  virtual TqResult SetViewerZoomRatio(Handle viewer, int32_t ratio) = 0;
  // Microphone formats and capture: every buffer goes to events->MikeVoice
  // on the capture thread until CloseMikeStream returns.
  virtual TqResult GetMikeFormatCaps(Handle mike, std::vector<MikeFormat>* formats) = 0;
  virtual TqResult SetMikeFormat(Handle mike, const MikeFormat& format) = 0;
  virtual TqResult GetMikeFormat(Handle mike, MikeFormat* format) = 0;
  virtual TqResult OpenMikeStream(Handle mike, SdkEvents* events) = 0;
  virtual TqResult CloseMikeStream(Handle mike) = 0;
  // The samples of a voice as they lie in it (valid as long as the voice).
  virtual TqResult GetVoicePcm(TqVoice voice, PcmView* pcm) = 0;
  // A recorder on the media manager writing `path`; images and interleaved
  // 16-bit samples may come from two threads at once.
  virtual TqResult CreateRecorder(Handle mediaMgr, const std::wstring& path, const RecorderVideoParams& video,
                                  const RecorderAudioParams& audio, Handle* recorder) = 0;
  virtual TqResult WriteImageToRecorder(Handle recorder, TqImage image) = 0;
  virtual TqResult WritePcmToRecorder(Handle recorder, const int16_t* samples, uint32_t frames,
                                      int32_t channels) = 0;
  virtual TqResult DestroyRecorder(Handle recorder) = 0;
  // ID readers: one reader per device index; reading reports each card
  // through SdkEvents::IdCardRead on this thread.
  virtual TqResult CreateIdReader(Handle manager, int32_t index, Handle* reader) = 0;
  virtual TqResult GetIdReaderIndex(Handle reader, int32_t* index) = 0;
  virtual TqResult StartReadIdCard(Handle reader, SdkEvents* events) = 0;
  virtual TqResult StopReadIdCard(Handle reader) = 0;
  // The record's kind, a text field (empty when the record has none) and
  // the face photo (inside the record; null when the card gave none).
  virtual TqResult GetIdInfoType(IdInfo info, int32_t* type) = 0;
  virtual TqResult GetIdInfoText(IdInfo info, int32_t field, std::wstring* text) = 0;
  virtual TqResult GetIdInfoFaceImage(IdInfo info, TqImage* image) = 0;

  // Fingerprint collectors: the template and feature loops report through
  // SdkEvents::FpTemplate and SdkEvents::FpFeature on this thread.
  virtual TqResult CreateFpCollector(Handle manager, int32_t index, Handle* collector) = 0;
  virtual TqResult GetFpCollectorIndex(Handle collector, int32_t* index) = 0;
  virtual TqResult EnableFpTemplateDetect(Handle collector, Handle matcher, SdkEvents* events) = 0;
  virtual TqResult EnableFpFeatureDetect(Handle collector, Handle matcher, SdkEvents* events) = 0;
  virtual TqResult DisableFpCollectorDetect(Handle collector) = 0;
  // *match 1 when the two come from one finger at the threshold (0..1).
  virtual TqResult CompareFpFeature(Handle matcher, TqBuffer first, TqBuffer second, double threshold,
                                    int32_t* match) = 0;
  // Copies the caller owns.
  virtual TqResult CloneImage(TqImage source, TqImage* copy) = 0;
  virtual TqResult CloneBuffer(TqBuffer source, TqBuffer* copy) = 0;

  // Show windows: a child picture pane of `parent` that the caller destroys.
  virtual TqResult CreateShow(QWidget* parent, Handle* show) = 0;
  virtual TqResult DestroyShow(Handle show) = 0;
  virtual TqResult SetShowPosition(Handle show, const QRect& rect) = 0;
  virtual TqResult SetShowBkColor(Handle show, uint32_t colour) = 0;
  virtual TqResult SetShowVisible(Handle show, bool visible) = 0;
  // Shows a copy of the image; the show keeps its picture when given none.
  virtual TqResult WriteImageToShow(Handle show, TqImage image) = 0;
  virtual TqResult ClearShowImage(Handle show) = 0;

  // Composition: a picture file decoded (automatic type) into an image the
  // caller owns, and a multi-page document (PDF for ".pdf", TIFF for ".tif"
  // and ".tiff") written page by page. DestroyImageWriter completes the
  // document and frees the writer in every case: TQ_OK only when the
  // document is whole and in place. May be called from a worker thread.
  virtual TqResult LoadImage(const std::wstring& path, TqImage* image) = 0;
  virtual TqResult CreateImageWriter(const std::wstring& path, TqImage first, int32_t quality, Handle* writer) = 0;
  virtual TqResult SaveImageToImageWriter(Handle writer, TqImage image, int32_t quality) = 0;
  virtual TqResult DestroyImageWriter(Handle writer) = 0;
  // Printing: a picture file opened page by page (every page of a TIFF), a
  // page decoded as stored (colour or grey) into a picture of its own, and
  // the reader closed.
  virtual TqResult OpenImageReader(const std::wstring& path, Handle* reader) = 0;
  virtual TqResult GetImageReaderPageCount(Handle reader, int32_t* count) = 0;
  virtual TqResult ReadImageReaderPage(Handle reader, int32_t index, QImage* page) = 0;
  virtual TqResult CloseImageReader(Handle reader) = 0;
};

// The SDK itself. One object for the process.
Sdk& RealSdk();

}  // namespace scanner
