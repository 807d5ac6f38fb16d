#pragma once
// What the strip does with the pointer, the keys, the scroll bars and its
// context menu. The window turns Qt events into these calls; each takes
// points in client pixels and the modifier keys of its event.
#include <Qt>
#include <cstdint>
#include <vector>

#include "display/thumbnail/ThumbnailStrip.h"

namespace tq::thumbnail {

struct Hit {
  int32_t tile = -1;        // -1: empty space
  bool checkBox = false;
};
Hit HitTest(const Strip& strip, int32_t x, int32_t y);
bool InClient(const Strip& strip, int32_t x, int32_t y);

void OnLeftPress(Strip& strip, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers);
void OnPointerMove(Strip& strip, int32_t x, int32_t y);
void OnLeftRelease(Strip& strip);
void OnDoubleClick(Strip& strip, int32_t x, int32_t y);
void OnRightPress(Strip& strip, int32_t x, int32_t y);
void OnPointerLeave(Strip& strip);
void OnFocusLost(Strip& strip);
void OnWheel(Strip& strip, int32_t delta, Qt::KeyboardModifiers modifiers);
void OnKey(Strip& strip, int key, Qt::KeyboardModifiers modifiers);

enum class ScrollRequest { kLineBack, kLineForward, kPageBack, kPageForward, kToPosition, kToStart, kToEnd };
// A request of the horizontal (or vertical) scroll bar; `position` in
// ten-thousandths of the content for kToPosition.
void OnScroll(Strip& strip, bool horizontal, ScrollRequest request, int32_t position = 0);

// One entry of the context menu as the window shows it.
struct MenuEntry {
  bool separator = false;
  bool enabled = true;
  uint32_t id = 0;  // 40000 + position in the menu
  std::wstring text;
};
constexpr uint32_t kFirstMenuId = 40000;
// Asks the caller's menu procedure for the records and turns them into menu
// entries, noting each item's command in menuCommands. Empty when there is
// no menu procedure, nothing was filled, or the point hits a check box.
std::vector<MenuEntry> BuildContextMenu(Strip& strip, int32_t x, int32_t y);
// A menu entry was chosen: its command goes to the command procedure.
void OnMenuCommand(Strip& strip, uint32_t id);

// The selected tiles as a copy (cut = false) or a cut on the clipboard.
void PutSelectionOnClipboard(Strip& strip, bool cut);

}  // namespace tq::thumbnail
