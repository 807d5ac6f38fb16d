#pragma once
// The busy window of barcode capture: reads the barcodes of one picture on a
// worker thread while a bar sweeps 0, 10, ..., 100 every 50 ms. It has no
// caption band and no close button: it closes itself, with 0, when the
// worker has finished; the result and error texts are read afterwards.
#include <QBasicTimer>
#include <QString>

#include "app/compose/DialogWorker.h"
#include "app/sdk/Sdk.h"
#include "app/skin/SkinDialog.h"

namespace scanner {

class FrameWnd;

class Reco : public SkinDialog {
 public:
  Reco(QWidget* owner, Sdk& sdk);

  // The barcode manager and picture to read (neither owned); taken unless a
  // worker runs. Call between construction and ShowModal.
  void SetJob(Handle manager, TqImage image);
  // Waits for the reading to end. The window's loop can end before it does
  // (every loop is told to end when the program quits); the texts are whole
  // only once the worker has stopped writing them.
  void WaitForReading() { worker_.Join(); }
  // Every text read, each followed by "\r\n"; empty when none.
  QString GetResult() const { return result_; }
  // "识别条码失败!" when nothing was read, else empty.
  QString GetError() const { return error_; }

  void Notify(const Notification& notification) override;
  // The user cannot close it while it reads (Escape included).
  void reject() override {}

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  void Read();
  void Done();

  Sdk& sdk_;
  Handle manager_ = nullptr;
  TqImage image_ = nullptr;
  QString result_;  // written by the worker, read once it is joined
  QString error_;
  QBasicTimer sweep_;
  unsigned ticks_ = 0;
  DialogWorker worker_;  // last: joined before the members it uses go
};

// Reads the barcodes of `image` with the main window's barcode manager in
// the busy window; the texts joined as GetResult gives them, or the error.
void ReadBarcodesInBusyWindow(FrameWnd& frame, TqImage image, QString* result, QString* error);

}  // namespace scanner
