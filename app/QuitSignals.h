#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl+C in the terminal, the session ending)
// become a call on the UI thread, so the program closes its window the
// ordinary way and nothing it would save on closing is lost. The handler
// only writes a byte to a pipe; the call comes from the event loop.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace scanner {

class QuitSignals : public QObject {
 public:
  // One object at a time; the signals' earlier handlers come back when it
  // is destroyed.
  explicit QuitSignals(std::function<void()> onQuit);
  ~QuitSignals() override;
  bool Active() const { return notifier_ != nullptr; }

 private:
  std::function<void()> onQuit_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace scanner
