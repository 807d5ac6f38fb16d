#pragma once
// The worker thread of a modal window (composition, barcode reading). The
// work runs on its own thread and reports only by posting messages, which
// the window receives on its own thread in the order they were posted; the
// last one, kWorkerDone, comes once the work has ended. The thread is always
// joined before what it uses can go: when this object is destroyed (make it
// the window's last member, so it goes first), and when the window's owner,
// the main window that owns the SDK's objects, is about to close.
//
// Messages wait in a mailbox of our own that the window's thread empties on
// a short timer while the work runs: the worker never touches Qt, whose
// cross-thread queue takes locks that the thread sanitizer cannot see.
#include <QBasicTimer>
#include <QObject>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QWidget;

namespace scanner {

// Messages of the program's worker threads.
inline constexpr uint32_t kComposeProgress = 2000;  // wParam files, lParam index just handled
inline constexpr uint32_t kWorkerDone = 2001;

class DialogWorker : public QObject {
 public:
  using MessageHandler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  // `window`'s owner window is watched for closing. `onMessage` gets the
  // work's messages, and kWorkerDone once the thread has been joined (not
  // when it was joined another way first).
  DialogWorker(QWidget& window, MessageHandler onMessage);
  ~DialogWorker() override { Join(); }

  void Start(std::function<void()> work);
  bool Running() const { return thread_.joinable(); }
  // Waits for the work to end.
  void Join();
  // From the work: queues a message for the window.
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Called on the owner's close while the worker runs, before the owner
  // tears anything down; it must stop the work (the thread is joined
  // after it).
  void SetOwnerClosing(std::function<void()> handler) { ownerClosing_ = std::move(handler); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  void Deliver();

  MessageHandler onMessage_;
  QWidget* owner_ = nullptr;
  std::function<void()> ownerClosing_;
  QBasicTimer delivery_;
  std::mutex mailboxLock_;
  std::deque<Message> mailbox_;
  std::thread thread_;
};

}  // namespace scanner
