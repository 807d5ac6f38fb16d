/*
 * Runs the composition on a DialogWorker: the worker posts progress and its end to the window's
 * thread, where the handler moves the bar or closes with exitCode_. A cancel only sets cancel_,
 * which ComposeDocument reads after each file; the window closes when the worker's end arrives, or
 * at once when no worker runs.
 */
#include "app/compose/Compose.h"

#include <QProgressBar>

namespace scanner {

Compose::Compose(QWidget* owner, Sdk& sdk)
    : SkinDialog(owner, "TqScannerCompose", "compose", QSize(400, 250)),
      sdk_(sdk),
      worker_(*this, [this](uint32_t message, uintptr_t count, intptr_t index) {
        if (message == kComposeProgress) ShowProgress(static_cast<int32_t>(count), static_cast<int32_t>(index));
        else if (message == kWorkerDone) Close(exitCode_);
      }) {
  // Runs when the main window closes under the work: Finish stops the list after the current file
  // and waits for the worker, then the window closes with the worker's code.
  worker_.SetOwnerClosing([this] {
    stopped_ = true;
    Close(Finish());
  });
}

void Compose::SetJob(const std::wstring& output, const std::vector<std::wstring>& files, int32_t quality) {
  if (WorkerRunning()) return;
  job_ = {output, files, quality};
}

void Compose::Notify(const Notification& notification) {
  if (notification.type == "windowinit") {
    const int32_t count = static_cast<int32_t>(job_.files.size());
    ShowProgress(count, 0);
    cancel_ = false;
    worker_.Start([this, count] {
      exitCode_ = ComposeDocument(sdk_, job_, cancel_, [this, count](int32_t index) {
        worker_.Post(kComposeProgress, static_cast<uintptr_t>(count), index);
      }, &report_);
    });
  } else if (notification.type == "click" &&
             (notification.sender == "closebtn" || notification.sender == "cancelbtn")) {
    Cancel();
  }
}

void Compose::ShowProgress(int32_t count, int32_t index) {
  auto* bar = Ui().Find<QProgressBar>("progress");
  if (!bar) return;
  bar->setRange(0, count);
  bar->setValue(index);
  // int64_t keeps index times 100 from overflowing; for example, 3 of 8 files gives 37%.
  const int64_t percent = count > 0 ? int64_t{index} * 100 / count : 0;
  bar->setFormat(QString::asprintf("%d%%", static_cast<int>(percent)));
}

int Compose::Finish() {
  cancel_ = true;
  worker_.Join();
  return exitCode_;
}

void Compose::Cancel() {
  cancel_ = true;
  stopped_ = true;
  // With no worker running there is nothing to wait for.
  if (!WorkerRunning()) {
    Close(exitCode_);
    return;
  }
  // The worker's end closes the window once the current file is done.
  Ui().SetEnabled("cancelbtn", false);
}

}  // namespace scanner
