#pragma once
// Making and ending strips, and the registry of live strip handles: a handle
// that was destroyed is refused like a null one instead of being used.
#include <memory>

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

// On the application's thread, with a live parent and a valid mode. The
// handle is the record's address.
Strip* CreateStrip(QWidget* parent, int32_t mode, const StripCallbacks& callbacks);
void DestroyStrip(Strip* strip);
// The strip behind a handle, kept alive while it is held; null for a handle
// that was destroyed or never made (never dereferenced then).
std::shared_ptr<Strip> FindStrip(const Strip* handle);

}  // namespace tq::thumbnail
