#pragma once
// What the SDK's windows (viewer, show window) share: private messages
// posted to them from any thread, and work run on their thread on behalf of
// exports that any thread may call. The window belongs to the thread that
// made it (the GUI thread).
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace tq::display {

struct CallCompletion;

// Work queued for a window's thread that the caller may wait for. Queueing
// and waiting are apart so that the caller can queue while it holds the lock
// that keeps the window from going, and wait after letting it go.
class PendingCall {
 public:
  PendingCall() = default;
  explicit PendingCall(std::shared_ptr<CallCompletion> completion) : completion_(std::move(completion)) {}
  // Blocks until the work has run (true) or was dropped with the window
  // (false). An empty call has nothing to wait for: false at once.
  bool Wait() const;

 private:
  std::shared_ptr<CallCompletion> completion_;
};

class SdkWindow : public QWidget {
 public:
  using QWidget::QWidget;

  // Queues message (with its parameter) for OnMessage. Any thread; never
  // blocks. Messages still queued when the window goes are dropped.
  void PostMessage(uint32_t message, uintptr_t wParam = 0);

  // Runs `work` on the window's thread: at once when called there, else
  // queued (dropped if the window goes first). Never blocks.
  void Run(std::function<void()> work);
  // The same, waiting until it has run (or was dropped). The window's thread
  // must not be waiting for the caller meanwhile (for a lock the caller
  // holds), or both wait for ever.
  void RunAndWait(std::function<void()> work);
  // Queues `work` for the window's thread, from any thread (also its own:
  // the work then runs on a later turn of the event loop). Never blocks.
  PendingCall Queue(std::function<void()> work);

 protected:
  bool event(QEvent* event) override;
  virtual void OnMessage(uint32_t message, uintptr_t wParam) = 0;
};

}  // namespace tq::display
