/*
 * The "windowinit" notification resets the bar, starts the 50 ms sweep and runs Read on the
 * worker. The worker's kWorkerDone message, or the owner closing, stops the sweep and closes the
 * window with 0. ReadBarcodesInBusyWindow copies the texts out only after the join.
 */
#include "app/barcode/Reco.h"

#include <QProgressBar>
#include <QTimerEvent>

#include "app/FrameWnd.h"
#include "app/capture/BarcodeTexts.h"

namespace scanner {
namespace {

constexpr int kSweepMilliseconds = 50;

}  // namespace

Reco::Reco(QWidget* owner, Sdk& sdk)
    : SkinDialog(owner, "TqScannerReco", "reco", QSize(320, 62)),
      sdk_(sdk),
      worker_(*this, [this](uint32_t message, uintptr_t, intptr_t) {
        if (message == kWorkerDone) Done();
      }) {
  // The main window frees the barcode manager when it closes: not before
  // the reading has ended.
  worker_.SetOwnerClosing([this] {
    worker_.Join();
    Done();
  });
}

void Reco::SetJob(Handle manager, TqImage image) {
  // A new job is ignored while a worker runs, because Read uses manager_ and image_ from that
  // thread.
  if (worker_.Running()) return;
  manager_ = manager;
  image_ = image;
}

void Reco::Notify(const Notification& notification) {
  if (notification.type != "windowinit") return;
  if (auto* bar = Ui().Find<QProgressBar>("progress")) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  sweep_.start(kSweepMilliseconds, this);
  worker_.Start([this] { Read(); });
}

void Reco::Done() {
  sweep_.stop();
  Close(0);
}

void Reco::Read() { ReadBarcodeTexts(sdk_, manager_, image_, &result_, &error_); }

void Reco::timerEvent(QTimerEvent* event) {
  if (event->timerId() != sweep_.timerId()) return SkinDialog::timerEvent(event);
  // ticks_ % 11 runs 0 to 10, so the bar steps 0, 10, ..., 100 and then starts again at 0; at 50
  // ms per tick, one sweep takes 550 ms.
  if (auto* bar = Ui().Find<QProgressBar>("progress")) bar->setValue(static_cast<int>(ticks_ % 11) * 10);
  ++ticks_;
}

void ReadBarcodesInBusyWindow(FrameWnd& frame, TqImage image, QString* result, QString* error) {
  Reco reco(&frame, frame.SdkCalls());
  reco.SetJob(frame.BarcodeMgr(), image);
  reco.ShowModal();
  reco.WaitForReading();
  *result = reco.GetResult();
  *error = reco.GetError();
}

}  // namespace scanner
