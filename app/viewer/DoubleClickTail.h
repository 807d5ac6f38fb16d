#pragma once
// The second half of a double click that began before a window change. The
// window system pairs two presses into a double click by time and place
// alone: a click that puts a new window under the pointer (full screen from
// its button) and a second press there make a double click in the new
// window, which would act on it (leave full screen again, or press an
// overlay's button). Armed right after such a change, this takes the next
// press out of the program's way when it is that double click, with its
// release; any plain press ends it, so the user's own clicks and double
// clicks in the new window count as ever.
#include <QObject>

namespace scanner {

class DoubleClickTail : public QObject {
 public:
  ~DoubleClickTail() override;
  void Arm();
  void Disarm();
  bool Armed() const { return armed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool armed_ = false;
  bool releasePending_ = false;
};

}  // namespace scanner
