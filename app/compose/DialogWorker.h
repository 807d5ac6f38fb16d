#pragma once
// The worker thread of a modal window (composition, barcode reading). The
// work runs on its own thread and reports only through the window's event
// queue; the thread is always joined before what it uses can go: when the
// object is destroyed (make it the window's last member, so it goes first),
// and when the window's owner, the main window that owns the SDK's objects,
// is about to close.
#include <QObject>
#include <functional>
#include <thread>

class QWidget;

namespace scanner {

class DialogWorker : public QObject {
 public:
  // `window`'s owner window is watched for closing.
  explicit DialogWorker(QWidget& window);
  ~DialogWorker() override { Join(); }

  // Runs `work` on a new thread; when it has ended, the thread is joined and
  // `done` runs on this object's thread, unless the worker was joined by
  // another road first.
  void Start(std::function<void()> work, std::function<void()> done);
  bool Running() const { return thread_.joinable(); }
  // Waits for the work to end.
  void Join();
  // Queues `call` to run on this object's thread (for the work's reports);
  // dropped when this object is gone by then.
  void Post(std::function<void()> call);
  // Called on the owner's first close while the worker runs, before the
  // owner tears anything down; it must stop and join the worker.
  void SetOwnerClosing(std::function<void()> handler) { ownerClosing_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* owner_ = nullptr;
  std::function<void()> ownerClosing_;
  std::thread thread_;
};

}  // namespace scanner
