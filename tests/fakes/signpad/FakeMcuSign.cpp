// Fake mcu_Sign library for the sign pad tests.
#include "FakeMcuSign.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "identity/signpad/McuSignApi.h"
#include "FakeVendor.h"

namespace {

struct Touch {
  int x, y, pressure, type;
};

// The whole fake pad, shared by every entry point and guarded by one mutex. The condition variable
// serves three waits: Run waits for a touch or stop, UnregisterTouchInfoCallBack waits for
// delivery to end, and FakeSignPad_Drain waits for an empty queue with no delivery running.
struct Pad {
  std::mutex mutex;
  std::condition_variable changed;
  int connected = 1;
  int rect[4] = {0, 0, 10000, 6000};
  int maxPressure = 1024;
  int commandResult = 0;
  // A set, so registering the same function twice keeps one entry, and one unregister removes it;
  // FakeSignPad_HandlerCount reports its size.
  std::set<SignPadTouchCallback> handlers;
  std::deque<Touch> queue;
  // True only while Run calls handlers with the mutex released; waiters use it to tell that a
  // popped touch is still being handed out.
  bool delivering = false;
  fake::CallLog log;
  std::thread thread;
  bool stop = false;

  // Started once every member above is set.
  Pad() { thread = std::thread([this] { Run(); }); }
  // Stop is set under the lock so that Run's wait predicate sees it. Run then returns at once, so
  // touches still queued are never delivered.
  ~Pad() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    thread.join();
  }

  // The library's own thread: hands each touch to the handlers, outside the
  // lock, as a vendor's reader thread would.
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stop || !queue.empty(); });
      if (stop) return;
      const Touch touch = queue.front();
      queue.pop_front();
      // Handlers run on a copy, so the set may change through Register or Unregister while the
      // lock is released.
      const std::set<SignPadTouchCallback> now = handlers;
      delivering = true;
      lock.unlock();
      for (SignPadTouchCallback handler : now) handler(touch.x, touch.y, touch.pressure, touch.type);
      lock.lock();
      delivering = false;
      // Wakes UnregisterTouchInfoCallBack and FakeSignPad_Drain, which wait for delivering to turn
      // false.
      changed.notify_all();
    }
  }
};

// Built on the first call of any entry point, which also starts the delivery thread; destroyed at
// program exit.
Pad& ThePad() {
  static Pad pad;
  return pad;
}

}  // namespace

FAKE_EXPORT int GetDeviceStatus(void) {
  std::lock_guard lock(ThePad().mutex);
  return ThePad().connected ? 0 : -1;
}

FAKE_EXPORT int GetDeviceInfo(void* info) {
  Pad& pad = ThePad();
  std::lock_guard lock(pad.mutex);
  auto* bytes = static_cast<unsigned char*>(info);
  // The whole info block is filled with 0x5A first, so every byte outside the rectangle and
  // maximum pressure fields reads 0x5A.
  std::memset(bytes, 0x5A, tq::kSignPadInfoBytes);
  std::memcpy(bytes + tq::kSignPadRectOffset, pad.rect, sizeof pad.rect);
  std::memcpy(bytes + tq::kSignPadMaxPressureOffset, &pad.maxPressure, sizeof pad.maxPressure);
  pad.log.Add("GetDeviceInfo");
  return 0;
}

FAKE_EXPORT int RegisterTouchInfoCallBack(SignPadTouchCallback handler) {
  Pad& pad = ThePad();
  std::lock_guard lock(pad.mutex);
  pad.handlers.insert(handler);
  pad.log.Add("Register");
  return 0;
}

// Waits for a touch being delivered, as a vendor that stops its callbacks
// before returning would.
FAKE_EXPORT int UnregisterTouchInfoCallBack(SignPadTouchCallback handler) {
  Pad& pad = ThePad();
  std::unique_lock lock(pad.mutex);
  // Once this returns, no delivery that was already running still calls the handler; a touch
  // queued later goes to the handlers left in the set.
  pad.changed.wait(lock, [&] { return !pad.delivering; });
  pad.handlers.erase(handler);
  pad.log.Add("Unregister");
  return 0;
}

FAKE_EXPORT int SetCmdToDevice(int command) {
  Pad& pad = ThePad();
  std::lock_guard lock(pad.mutex);
  pad.log.Add("SetCmdToDevice " + std::to_string(command));
  return pad.commandResult;
}

FAKE_EXPORT void FakeSignPad_SetConnected(int connected) {
  std::lock_guard lock(ThePad().mutex);
  ThePad().connected = connected;
}

FAKE_EXPORT void FakeSignPad_SetInfo(int left, int top, int right, int bottom, int maxPressure) {
  Pad& pad = ThePad();
  std::lock_guard lock(pad.mutex);
  pad.rect[0] = left, pad.rect[1] = top, pad.rect[2] = right, pad.rect[3] = bottom;
  pad.maxPressure = maxPressure;
}

FAKE_EXPORT void FakeSignPad_SetCommandResult(int result) {
  std::lock_guard lock(ThePad().mutex);
  ThePad().commandResult = result;
}

FAKE_EXPORT void FakeSignPad_Touch(int x, int y, int pressure, int type) {
  Pad& pad = ThePad();
  {
    std::lock_guard lock(pad.mutex);
    pad.queue.push_back({x, y, pressure, type});
  }
  pad.changed.notify_all();
}

FAKE_EXPORT void FakeSignPad_Drain(void) {
  Pad& pad = ThePad();
  std::unique_lock lock(pad.mutex);
  // Run pops a touch and sets delivering under the same lock, so there is no moment when the queue
  // is empty and a touch is still on its way.
  pad.changed.wait(lock, [&] { return pad.queue.empty() && !pad.delivering; });
}

FAKE_EXPORT const char* FakeSignPad_CallLog(void) { return ThePad().log.Text(); }

FAKE_EXPORT int FakeSignPad_HandlerCount(void) {
  std::lock_guard lock(ThePad().mutex);
  return static_cast<int>(ThePad().handlers.size());
}

// Draining first keeps touches from an earlier test away from handlers after the reset. Registered
// handlers stay registered.
FAKE_EXPORT void FakeSignPad_Reset(void) {
  FakeSignPad_Drain();
  Pad& pad = ThePad();
  std::lock_guard lock(pad.mutex);
  pad.connected = 1;
  pad.rect[0] = 0, pad.rect[1] = 0, pad.rect[2] = 10000, pad.rect[3] = 6000;
  pad.maxPressure = 1024;
  pad.commandResult = 0;
  pad.log.Clear();
}
