/*
 * Turns the viewer's pictures into files in the save path and tiles in the strip. Button clicks
 * and the SDK's move-track and timer callbacks all lead to Capture or CaptureBarcode. There, each
 * image gets a reserved file, SaveToStrip writes it or records the failure in SaveFailures, and
 * TellFailures reports the failures once.
 */
#include "app/capture/Capturer.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>

#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "app/capture/BarcodeTexts.h"
#include "app/capture/Printing.h"
#include "app/sdk/StripItems.h"
#include "platform/Text.h"

namespace scanner {
namespace {

// These are bits of the flags given to CreateImageFromViewerEx; with both set, the value is 3.
enum CaptureFlags : int32_t { kFlash = 1, kShutterSound = 2 };
// These are the values of the barcode result type option; any value other than 1 or 2 shows the
// result window.
enum BarcodeResult : int32_t { kResultWindow = 0, kResultFile = 1, kResultFileName = 2 };

const QString kNoCamera = QStringLiteral("你还未打开摄像头!");
const QString kNothingSelected = QStringLiteral("你还未选中任何图片!");
const QString kBarcodeTextNotSaved = QStringLiteral("条码文本未能保存：%1");

// Images of one capture, destroyed together whatever happens to each.
class CapturedImages {
 public:
  explicit CapturedImages(Sdk& sdk) : sdk_(sdk) {}
  // Every image left in `images` is destroyed through the SDK on any exit, so callers never free
  // them; copying is deleted so no image is destroyed twice.
  ~CapturedImages() {
    for (TqImage image : images) sdk_.DestroyImage(image);
  }
  CapturedImages(const CapturedImages&) = delete;
  CapturedImages& operator=(const CapturedImages&) = delete;
  std::vector<TqImage> images;

 private:
  Sdk& sdk_;
};

// Writes `bytes` into the file at `path`, which exists; false with the
// system's error when not all of it reached the file.
bool WriteWholeFile(const std::wstring& path, const QByteArray& bytes, int* error) {
  // O_TRUNC without O_CREAT: the file must already exist, as the reservation made it, and its
  // contents are replaced.
  const int fd = ::open(platform::WideToUtf8(path).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const char* data = bytes.constData();
  size_t left = static_cast<size_t>(bytes.size());
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    // A write interrupted by a signal is tried again.
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes would loop forever, so it is reported as a full device (ENOSPC).
    if (written <= 0) {
      *error = written < 0 ? errno : ENOSPC;
      ::close(fd);
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // A file system that writes late (a network one, a quota) reports here.
  if (::close(fd) != 0 && errno != EINTR) {
    *error = errno;
    return false;
  }
  return true;
}

}  // namespace

// By default, the hooks show messages and results over the main window, print through the dialog,
// and read barcodes on the UI thread; the setters replace them.
Capturer::Capturer(FrameWnd& frame) : frame_(frame) {
  message_ = [&frame](const QString& text) { ShowMessage(&frame, text); };
  print_ = [&frame](const std::wstring& path, PrintFailure* failure) {
    return PrintWithDialog(frame.SdkCalls(), &frame, path, failure);
  };
  readBarcodes_ = [this](TqImage image, QString* result, QString* error) {
    ReadBarcodeTexts(frame_.SdkCalls(), frame_.BarcodeMgr(), image, result, error);
  };
  showResult_ = [&frame](const QString& text) { ShowMessage(&frame, text); };

  frame.SetClickHandler("capture", [this] { Capture(true); });
  frame.SetClickHandler("auto_capture", [this] { StartAutoCapture(); });
  frame.SetClickHandler("stop_auto_capture", [this] { StopAutoCapture(); });
  frame.SetClickHandler("timer_capture", [this] { StartTimerCapture(); });
  frame.SetClickHandler("stop_timer_capture", [this] { StopTimerCapture(); });
  frame.SetClickHandler("print", [this] { Print(); });
  frame.SetClickHandler("barcode", [this] { CaptureBarcode(); });
}

bool Capturer::SaveToStrip(TqImage image, const std::wstring& path, int reserveError, SaveFailures* failures,
                           int page) {
  const OptionStore& options = frame_.Options();
  const std::wstring folder = SaveFolderPath(options.GetSavePath(), L"Image");
  // An empty path means the reservation failed; its error is recorded with TQ_E_IO, and the folder
  // is named rather than a file.
  if (path.empty()) {
    failures->Add(page, reserveError, TQ_E_IO, folder);
    return false;
  }
  Sdk& sdk = frame_.SdkCalls();
  sdk.SetImageDpi(image, options.GetXDpi(), options.GetYDpi());
  // errno is cleared so that, after a failed save, it holds only what the save itself set, or 0.
  errno = 0;
  const TqResult result = sdk.SaveImage(image, path, options.GetCaptureQuality());
  if (result != TQ_OK) {
    failures->Add(page, errno, result, folder);
    // The reserved file is removed, so a failed page leaves nothing behind at its name.
    DropReservedFile(path);
    return false;
  }
  sdk.AddThumbnailItem(frame_.Strip(), path);
  return true;
}

std::wstring Capturer::ReserveName(const wchar_t* folder, const std::wstring& name, const std::wstring& extension,
                                   int* error) const {
  const OptionStore& options = frame_.Options();
  return ReserveSaveFile(options.GetSavePath(), folder, name, extension, options.GetNameStyle(), *clock_, error);
}

void Capturer::TellFailures(const SaveFailures& failures) {
  // One message per capture; while it is open, the failures of captures
  // that come meanwhile (timed ones) are not piled on top of it.
  if (failures.Empty() || tellingFailures_) return;
  tellingFailures_ = true;
  message_(failures.Message());
  tellingFailures_ = false;
}

void Capturer::Capture(bool showMessages) {
  const OptionStore& options = frame_.Options();
  const int32_t flags = (options.GetCaptureVision() != 0 ? kFlash : 0) | (options.GetCaptureVoice() != 0 ? kShutterSound : 0);
  CapturedImages captured(frame_.SdkCalls());
  frame_.SdkCalls().CreateImageFromViewerEx(frame_.Viewer(), flags, &captured.images);
  const std::wstring extension = CaptureExtension(options.GetCaptureFormat());
  // A page that cannot be saved leaves the rest to be tried; the user hears
  // of all of them at the end, since the flash and the sound told of pages.
  SaveFailures failures;
  int page = 0;
  for (TqImage image : captured.images) {
    int error = 0;
    // Each page reserves its own file in turn; a failed reservation still reaches SaveToStrip,
    // which records that page.
    const std::wstring path = ReserveName(L"Image", L"", extension, &error);
    SaveToStrip(image, path, error, &failures, ++page);
  }
  if (captured.images.empty() && showMessages) message_(kNoCamera);
  TellFailures(failures);
}

void Capturer::ShowButtons(const char* start, const char* stop, bool running) {
  frame_.Ui().SetVisible(start, !running);
  frame_.Ui().SetVisible(stop, running);
}

void Capturer::StartAutoCapture() {
  Sdk& sdk = frame_.SdkCalls();
  // Tracking is switched off first so each start begins from none; the buttons swap only when the
  // SDK accepts the new tracking.
  sdk.DisableViewerMoveTrack(frame_.Viewer());
  if (sdk.EnableViewerMoveTrack(frame_.Viewer(), this) == TQ_OK) ShowButtons("auto_capture", "stop_auto_capture", true);
}

void Capturer::StopAutoCapture() {
  frame_.SdkCalls().DisableViewerMoveTrack(frame_.Viewer());
  ShowButtons("auto_capture", "stop_auto_capture", false);
}

void Capturer::StartTimerCapture() {
  Sdk& sdk = frame_.SdkCalls();
  sdk.DisableViewerTimer(frame_.Viewer());
  // The interval is taken now; a later change waits for the next start.
  const int32_t milliseconds = frame_.Options().GetTimerCaptureInterval() * 1000;
  if (sdk.EnableViewerTimer(frame_.Viewer(), milliseconds, this) == TQ_OK)
    ShowButtons("timer_capture", "stop_timer_capture", true);
}

void Capturer::StopTimerCapture() {
  frame_.SdkCalls().DisableViewerTimer(frame_.Viewer());
  ShowButtons("timer_capture", "stop_timer_capture", false);
}

// The class keeps no flag for this: the stop button's visibility, set by ShowButtons, is the
// timer's state.
bool Capturer::IsTimerCaptureOn() const { return frame_.Ui().IsVisible("stop_timer_capture"); }

void Capturer::Print() {
  Sdk& sdk = frame_.SdkCalls();
  const Handle strip = frame_.Strip();
  const auto selectedImage = [&](int32_t index, std::wstring* path) {
    return IsStripItemSelected(sdk, strip, index) && sdk.GetThumbnailItemFileName(strip, index, path) == TQ_OK && IsImageFile(*path);
  };
  std::wstring path;
  int32_t current = -1;
  // The current tile is tried first, then the lowest selected index; for example, with tiles 2 and
  // 5 selected and current tile 4 not selected, tile 2 prints.
  bool found = sdk.GetThumbnailCurrentItem(strip, &current) == TQ_OK && selectedImage(current, &path);
  int32_t count = 0;
  sdk.GetThumbnailItemCount(strip, &count);
  for (int32_t index = 0; !found && index < count; ++index) found = selectedImage(index, &path);
  if (!found) return message_(kNothingSelected);
  // A cancelled print dialog needs no word.
  PrintFailure failure;
  if (print_(path, &failure) == PrintOutcome::kFailed) message_(PrintFailedMessage(path, failure));
}

void Capturer::CaptureBarcode() {
  CapturedImages captured(frame_.SdkCalls());
  frame_.SdkCalls().CreateImageFromViewerEx(frame_.Viewer(), 0, &captured.images);
  QString result;
  // The error starts as the no-camera text for the case of no images; once images exist, the
  // reader's error text is what gets told.
  QString error = kNoCamera;
  if (!captured.images.empty()) {
    error.clear();
    // Only the first image is read, even when the viewer gave several.
    readBarcodes_(captured.images.front(), &result, &error);
  }
  if (result.isEmpty()) {
    message_(error);
    return;
  }
  switch (frame_.Options().GetCaptureBarcodeResultType()) {
    case kResultFile: SaveBarcodeText(result); break;
    case kResultFileName: SaveBarcodeImage(captured.images.front(), result); break;
    default: showResult_(result); break;
  }
}

void Capturer::SaveBarcodeText(const QString& result) {
  int error = 0;
  // The name is empty, so the text file in Info gets a timestamp or counter name.
  const std::wstring path = ReserveName(L"Info", L"", L".txt", &error);
  // The text as this system's programs read it: UTF-8, no byte-order mark.
  if (!path.empty() && WriteWholeFile(path, result.toUtf8(), &error)) {
    frame_.SdkCalls().AddThumbnailItem(frame_.Strip(), path);
    return;
  }
  DropReservedFile(path);
  const std::wstring folder = SaveFolderPath(frame_.Options().GetSavePath(), L"Info");
  // When the error is 0, SaveFolderReason words TQ_E_IO instead.
  message_(kBarcodeTextNotSaved.arg(SaveFolderReason(error, TQ_E_IO, folder)));
}

void Capturer::SaveBarcodeImage(TqImage image, const QString& result) {
  const std::wstring extension = CaptureExtension(frame_.Options().GetCaptureFormat());
  // The code's text names the file, but only inside the folder and never
  // over a file already there; a text with nothing usable gets a plain name.
  int error = 0;
  // SafeFileName keeps the first line only: "AB/12\r\nX" becomes "AB_12", then "AB_12_1" if
  // "AB_12" is taken. An empty name falls back to a timestamp or counter name.
  const std::wstring path = ReserveName(L"Image", SafeFileName(result.toStdWString()), extension, &error);
  SaveFailures failures;
  SaveToStrip(image, path, error, &failures, 1);
  TellFailures(failures);
}

}  // namespace scanner
