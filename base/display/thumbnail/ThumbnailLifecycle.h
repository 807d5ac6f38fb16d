#pragma once
// Making and ending strips, and the registry of live strip handles: a handle
// that was destroyed is refused like a null one instead of being used.
#include "display/thumbnail/ThumbnailStrip.h"

class QWidget;

namespace tq::thumbnail {

struct StripCallbacks {
  ThumbnailNotifyProc notifyProc = nullptr;
  void* notifyUser = nullptr;
  ThumbnailMenuProc menuProc = nullptr;
  void* menuUser = nullptr;
  ThumbnailCommandProc commandProc = nullptr;
  void* commandUser = nullptr;
};

// A widget of this process that is alive now (`candidate` is never
// dereferenced unless it is).
QWidget* LiveWidget(const void* candidate);

// On the application's thread, with a live parent and a valid mode.
Strip* CreateStrip(QWidget* parent, int32_t mode, const StripCallbacks& callbacks);
void DestroyStrip(Strip* strip);
bool IsLiveStrip(const void* handle);

}  // namespace tq::thumbnail
