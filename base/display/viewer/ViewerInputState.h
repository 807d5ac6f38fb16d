#pragma once
// Window-thread state of the viewer's input: the periodic timer, drag-out of
// files and the placement kept while the window is full screen.
#include <QRect>

#include "TqBase.h"

namespace tq::display {

struct ViewerInputState {
  int32_t timerOn = 0;
  ViewerTimerProc timerProc = nullptr;
  void* timerUser = nullptr;
  int32_t dragFilesOn = 0;
  ViewerDragFilesProc dragFilesProc = nullptr;
  void* dragFilesUser = nullptr;
  QRect savedPlacement;
};

}  // namespace tq::display
