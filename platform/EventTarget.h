#pragma once
// The event target of an object that reports events: the stand-in for a
// hidden window with private messages. It belongs to the thread that created
// it; worker threads post it messages (a number with two parameters) and it
// calls its handler with them on that thread, in the order they were posted.
// Timers, named by the component's own ids, fire on that thread as well.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>

class QThread;

namespace platform {

// Message numbers: timers arrive as kTimerMessage with the timer's id as
// wParam; a component numbers its own messages from kUserMessage up.
inline constexpr uint32_t kTimerMessage = 0x0113;
inline constexpr uint32_t kUserMessage = 0x0400;

class EventTarget : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  // Owned by the calling thread, which must run a Qt event loop (or pump
  // events) for messages and timers to arrive. The handler may destroy the
  // target.
  explicit EventTarget(Handler handler);
  ~EventTarget() override;

  QThread* OwnerThread() const { return thread(); }
  bool OnOwnerThread() const;

  // Any thread; never blocks. Messages still queued when the target is
  // destroyed are dropped with it.
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Calls the handler and gives its result: directly on the owner thread,
  // from any other thread by waiting until the owner's event loop has run it
  // (0 when the target is destroyed first). The owner must not be waiting
  // for the caller meanwhile.
  intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

  // Starts timer `id` (or restarts it with the new interval). From another
  // thread the request is queued to the owner. Intervals below 0 count as 0.
  void SetTimer(uint32_t id, int intervalMs);
  void KillTimer(uint32_t id);
  // Owner thread only.
  bool HasTimer(uint32_t id) const { return timers_.count(id) != 0; }

 protected:
  bool event(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  intptr_t Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void StartTimerHere(uint32_t id, int intervalMs);
  void KillTimerHere(uint32_t id);

  Handler handler_;
  std::map<uint32_t, int> timers_;  // component timer id -> Qt timer id
};

}  // namespace platform
