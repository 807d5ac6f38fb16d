// The main window's side of the thumbnail strip: its three callbacks handed
// to the strip's commands.
#include "app/FrameWnd.h"
#include "app/thumbs/ThumbCommands.h"

namespace scanner {

void FrameWnd::ThumbnailEvent(Handle, int32_t event, int32_t param) {
  if (thumbs_) thumbs_->OnEvent(event, param);
}

int32_t FrameWnd::ThumbnailMenu(Handle, ThumbnailMenuItem* items, int32_t capacity) {
  return thumbs_ ? thumbs_->BuildMenu(items, capacity) : 0;
}

void FrameWnd::ThumbnailCommand(Handle, const std::wstring& command) {
  if (thumbs_) thumbs_->OnCommand(command);
}

}  // namespace scanner
