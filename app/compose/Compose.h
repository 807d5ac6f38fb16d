#pragma once
// The composition window: composes a list of picture files into one PDF or
// multi-page TIFF on a worker thread while a progress bar shows the file
// just handled ("%d%%" of the list) and "取消" stops after the current file.
// Its modal result is 1 when a document was written, 0 otherwise.
//
// The worker is joined before the window, the job or the main window's
// objects can go (see DialogWorker). A cancel does not block the window: it
// closes once the worker has finished the file it is on.
#include <atomic>

#include "app/compose/ComposeDocument.h"
#include "app/compose/DialogWorker.h"
#include "app/skin/SkinDialog.h"

namespace scanner {

class Compose : public SkinDialog {
 public:
  Compose(QWidget* owner, Sdk& sdk);
  // Stops the worker after its current file and waits for it.
  ~Compose() override { Finish(); }

  // Taken unless a worker runs. Call between construction and ShowModal.
  void SetJob(const std::wstring& output, const std::vector<std::wstring>& files, int32_t quality);
  bool WorkerRunning() const { return worker_.Running(); }
  // After ShowModal: stops a worker still running (the program was asked to
  // quit under the window) after its current file, and gives 1 when a
  // document was written. Equals the modal result when the window closed
  // by itself.
  int Finish();
  // After Finish: what was left out of the document and why none was
  // written; whether the user ended the list.
  const ComposeReport& Report() const { return report_; }
  bool Cancelled() const { return stopped_; }

  void Notify(const Notification& notification) override;
  // Escape and a close asked by the window system cancel like "取消".
  void reject() override { Cancel(); }

 private:
  void ShowProgress(int32_t count, int32_t index);
  void Cancel();

  Sdk& sdk_;
  ComposeJob job_;
  std::atomic<bool> cancel_{false};
  int exitCode_ = 0;  // written by the worker, read once it is joined
  ComposeReport report_;  // the same
  bool stopped_ = false;  // the user cancelled, or the main window closed under the work
  DialogWorker worker_;  // last: joined before the members it uses go
};

}  // namespace scanner
