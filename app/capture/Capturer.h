#pragma once
// The main window's road from the live picture to files: capture (one file
// per document the viewer finds, or the region shown), automatic capture
// when the picture comes to rest, timed capture, barcode capture and
// printing. Everything runs on the UI thread, the viewer's move-track and
// timer callbacks included.
#include <QString>
#include <functional>
#include <string>

#include "app/capture/FileNaming.h"
#include "app/capture/Printing.h"
#include "app/capture/SaveFailures.h"
#include "app/sdk/Sdk.h"

namespace scanner {

class FrameWnd;

class Capturer : private SdkEvents {
 public:
  // Hooks itself to the window's buttons of these names: "capture",
  // "auto_capture", "stop_auto_capture", "timer_capture",
  // "stop_timer_capture", "print" and "barcode".
  explicit Capturer(FrameWnd& frame);

  // Saves what the viewer holds into <save path>/Image. With messages, an
  // empty viewer is reported to the user; automatic and timed captures stay
  // silent about it. Pages that could not be saved are always told, once
  // per capture.
  void Capture(bool showMessages);

  void StartAutoCapture();
  void StopAutoCapture();
  void StartTimerCapture();
  void StopTimerCapture();
  // True while the timer runs ("stop_timer_capture" shown).
  bool IsTimerCaptureOn() const;

  // Prints the current tile when it is selected, else the first selected
  // tile, when it is a picture file; one picture per click.
  void Print();
  // Reads the barcodes of the current picture and shows, stores or uses
  // their text as the barcode result type says. A text or picture file that
  // cannot be written is told with the system's reason.
  void CaptureBarcode();

  // Seams: the clock names come from; what the user is told; how a picture
  // is printed; how barcodes are read (the texts, each ended by "\r\n", or
  // an error text); how a result is shown.
  void SetClock(const Clock& clock) { clock_ = &clock; }
  void SetMessageSink(std::function<void(const QString&)> sink) { message_ = std::move(sink); }
  void SetPrinter(PrintPicture printer) { print_ = std::move(printer); }
  void SetBarcodeReader(std::function<void(TqImage, QString* result, QString* error)> reader) {
    readBarcodes_ = std::move(reader);
  }
  void SetBarcodeResultView(std::function<void(const QString&)> view) { showResult_ = std::move(view); }

 private:
  void DeviceChanged(Handle, int32_t, int32_t, int32_t) override {}
  void CameraFrame(Handle, TqImage) override {}
  void ViewerMoveTrack(Handle) override { Capture(false); }
  void ViewerTimer(Handle) override { Capture(false); }

  // A new file in the save path's `folder`, reserved (ReserveSaveFile).
  std::wstring ReserveName(const wchar_t* folder, const std::wstring& name, const std::wstring& extension,
                           int* error) const;
  // Saves one image into its reserved file (`path`; empty when none could
  // be reserved, for `reserveError`); true when it reached the strip, else
  // the page is added to `failures`.
  bool SaveToStrip(TqImage image, const std::wstring& path, int reserveError, SaveFailures* failures, int page);
  void TellFailures(const SaveFailures& failures);
  void SaveBarcodeText(const QString& result);
  void SaveBarcodeImage(TqImage image, const QString& result);
  void ShowButtons(const char* start, const char* stop, bool running);

  FrameWnd& frame_;
  const Clock* clock_ = &SystemClock();
  std::function<void(const QString&)> message_;
  PrintPicture print_;
  std::function<void(TqImage, QString*, QString*)> readBarcodes_;
  std::function<void(const QString&)> showResult_;
  bool tellingFailures_ = false;
};


}  // namespace scanner
