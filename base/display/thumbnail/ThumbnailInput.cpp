/*
 * Turns mouse, wheel, keyboard, scroll-bar, context-menu and clipboard input into changes to a
 * Strip's selection, caret, anchor, scroll offsets and gesture state. Handlers find tiles with
 * HitTest over the Layout from LayoutOf, update item states, then repaint. A left press starts
 * either a rubber band or a possible drag. OnPointerMove advances the gesture, and OnLeftRelease
 * or OnFocusLost resets it. The caller is reached through Notify, menuProc and commandProc.
 */
#include "display/thumbnail/ThumbnailInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cmath>

#include "display/thumbnail/ThumbnailDragDrop.h"
#include "display/thumbnail/ThumbnailFileList.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "display/thumbnail/ThumbnailWindow.h"

namespace tq::thumbnail {
namespace {

constexpr int32_t kLineStep = 30;
constexpr int32_t kPageStep = 90;
constexpr int32_t kWheelStep = 90;
// Pointer travel in pixels that a press on a tile must exceed before it becomes a drag.
constexpr int32_t kDragDistance = 5;

// Toggles a check box and reports the new count. The report comes last:
// the caller's callback may destroy the strip.
void ToggleCheck(Strip& strip, int32_t index) {
  ThumbnailItem& item = *strip.items[index];
  // Any nonzero check value reads as checked and is cleared to 0.
  item.check = item.check == 0 ? 1 : 0;
  RelayoutAndPaint(strip);
  Notify(strip, TQ_THUMBNAIL_EVENT_CHECKS, static_cast<uint32_t>(CountChecked(strip)));
}

// A plain press (or a right press) on tile i: a tile that is not selected
// becomes the only selected one; pressing a selected tile keeps the others
// selected so that they can be dragged together.
void PressTile(Strip& strip, int32_t index) {
  if (strip.items[index]->state != kSelected) SetAllStates(strip, kNormal);
  strip.items[index]->state = kSelected;
  // Both range ends move here, so a later Shift-click or Shift-arrow extends the range from this
  // tile.
  strip.anchor = strip.caret = index;
}

void SelectRange(Strip& strip) {
  // Selects the inclusive range between anchor and caret and deselects the rest; anchor 5 and
  // caret 2 select tiles 2 to 5.
  const int32_t from = std::min(strip.anchor, strip.caret), to = std::max(strip.anchor, strip.caret);
  for (int32_t i = 0; i < Count(strip); ++i) strip.items[i]->state = (i >= from && i <= to) ? kSelected : kNormal;
}

void ResetGesture(Strip& strip) {
  strip.bandShown = false;
  strip.bandRect = {};
  strip.mouseMode = kIdle;
  // -1 marks that no press position is held.
  strip.pressX = strip.pressY = -1;
}

}  // namespace

bool InClient(const Strip& strip, int32_t x, int32_t y) {
  const Layout layout = LayoutOf(strip);
  return x >= 0 && y >= 0 && x < layout.clientWidth && y < layout.clientHeight;
}

Hit HitTest(const Strip& strip, int32_t x, int32_t y) {
  const Layout layout = LayoutOf(strip);
  for (int32_t i = 0; i < Count(strip); ++i) {
    const Rect tile = layout.TileRect(i);
    // The first tile containing the point wins, and the check-box flag belongs to that tile; a
    // miss returns a default Hit, which callers test as tile < 0.
    if (tile.Contains(x, y)) return {i, CheckBoxRect(strip, tile).Contains(x, y)};
  }
  return {};
}

void OnLeftPress(Strip& strip, int32_t x, int32_t y, Qt::KeyboardModifiers modifiers) {
  if (!InClient(strip, x, y)) return;
  const Hit hit = HitTest(strip, x, y);
  // A press on empty space clears the selection and starts a rubber band anchored at the press
  // point.
  if (hit.tile < 0) {
    strip.current = -1;
    SetAllStates(strip, kNormal);
    strip.mouseMode = kBand;
    strip.pressX = x;
    strip.pressY = y;
  } else if (hit.checkBox) {
    // Returns without the final repaint: ToggleCheck has already painted, and its notification may
    // have destroyed the strip.
    ToggleCheck(strip, hit.tile);
    return;
  } else {
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
    strip.current = hit.tile;
    if (!shift && !ctrl) {
      PressTile(strip, hit.tile);
    } else if (shift && !ctrl) {
      // Shift moves only the caret, so the range grows from the kept anchor.
      strip.caret = hit.tile;
      SelectRange(strip);
    } else if (ctrl && !shift) {
      ThumbnailItem& item = *strip.items[hit.tile];
      // Ctrl toggles one tile, dropping it to kHot rather than kNormal.
      item.state = item.state == kSelected ? kHot : kSelected;
      strip.anchor = strip.caret = hit.tile;
    }
    // Ctrl with Shift changes no selection but still arms a possible drag.
    strip.mouseMode = kPressedOnTile;
    strip.pressX = x;
    strip.pressY = y;
  }
  RelayoutAndPaint(strip);
}

void OnPointerMove(Strip& strip, int32_t x, int32_t y) {
  if (strip.mouseMode == kBand) {
    // Normalised so the band is a valid rectangle whichever way the pointer moves from the press
    // point.
    strip.bandRect = {std::min(strip.pressX, x), std::min(strip.pressY, y), std::max(strip.pressX, x),
                      std::max(strip.pressY, y)};
    strip.bandShown = strip.bandRect.Width() > 0 && strip.bandRect.Height() > 0;
    const Layout layout = LayoutOf(strip);
    for (int32_t i = 0; i < Count(strip); ++i)
      strip.items[i]->state = layout.TileRect(i).Intersects(strip.bandRect) ? kSelected : kNormal;
    RelayoutAndPaint(strip);
  } else if (strip.mouseMode == kPressedOnTile) {
    const int64_t dx = x - strip.pressX, dy = y - strip.pressY;
    // Euclidean distance truncated to whole pixels; a move of 3 by 4 gives 5, which is still not a
    // drag.
    const auto distance = static_cast<int64_t>(std::sqrt(double(dx * dx + dy * dy)));
    if (distance <= kDragDistance) return;
    // The mode is cleared before dragging, so moves arriving during or after the drag start no
    // second one.
    strip.mouseMode = kIdle;
    DragSelectionOut(strip);
  } else {
    // Moves outside a gesture only repaint.
    RelayoutAndPaint(strip);
  }
}

void OnLeftRelease(Strip& strip) {
  ResetGesture(strip);
  RelayoutAndPaint(strip);
}

void OnFocusLost(Strip& strip) {
  ResetGesture(strip);
  RelayoutAndPaint(strip);
}

void OnDoubleClick(Strip& strip, int32_t x, int32_t y) {
  if (!InClient(strip, x, y)) return;
  const Hit hit = HitTest(strip, x, y);
  if (hit.tile >= 0 && hit.checkBox) {
    ToggleCheck(strip, hit.tile);
  } else {
    // A double-click anywhere other than a check box, including empty space, is reported.
    Notify(strip, TQ_THUMBNAIL_EVENT_DOUBLE_CLICK, 0);
  }
}

void OnRightPress(Strip& strip, int32_t x, int32_t y) {
  if (!InClient(strip, x, y)) return;
  const Hit hit = HitTest(strip, x, y);
  // A right press on a check box changes nothing but still repaints.
  if (hit.tile >= 0 && !hit.checkBox) {
    strip.current = hit.tile;
    PressTile(strip, hit.tile);
  } else if (hit.tile < 0) {
    strip.current = -1;
    SetAllStates(strip, kNormal);
  }
  RelayoutAndPaint(strip);
}

void OnPointerLeave(Strip& strip) {
  for (const auto& item : strip.items)
    if (item->state != kSelected) item->state = kNormal;
  RelayoutAndPaint(strip);
}

void OnWheel(Strip& strip, int32_t delta, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::ControlModifier) {
    if (delta > 0) ZoomIn(strip);
    else ZoomOut(strip);
    return;
  }
  // Row mode scrolls sideways and the other modes vertically; a positive delta always moves back
  // by 90 pixels, whatever its size.
  int32_t& offset = strip.mode == kRow ? strip.scrollX : strip.scrollY;
  offset += delta > 0 ? -kWheelStep : kWheelStep;
  RelayoutAndPaint(strip);
}

void OnKey(Strip& strip, int key, Qt::KeyboardModifiers modifiers) {
  const int32_t count = Count(strip);
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Delete:
      Notify(strip, TQ_THUMBNAIL_EVENT_DELETE_KEY, 0);
      return;
    case Qt::Key_A:
      if (!ctrl) return;
      SetAllStates(strip, kSelected);
      RelayoutAndPaint(strip);
      return;
    case Qt::Key_C:
    case Qt::Key_X:
      if (ctrl) PutSelectionOnClipboard(strip, key == Qt::Key_X);
      return;
    case Qt::Key_Home:
      if (strip.caret > 0) strip.caret = 0;
      break;
    case Qt::Key_End:
      if (strip.caret < count - 1) strip.caret = count - 1;
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Left and Right do nothing in column mode, just as Up and Down do nothing in row mode.
      if (strip.mode == kColumn) return;
      if (key == Qt::Key_Left && strip.caret > 0) --strip.caret;
      if (key == Qt::Key_Right && strip.caret < count - 1) ++strip.caret;
      break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (strip.mode == kRow) return;
      const int32_t step =
          strip.mode == kColumn ? 1 : std::max(1, (LayoutOf(strip).clientWidth - 15) / (strip.tileWidth + 5));
      // Up stays put when less than a full row lies above the caret; Down stops at the last tile.
      if (key == Qt::Key_Up && strip.caret >= step) strip.caret -= step;
      if (key == Qt::Key_Down && strip.caret < count - 1) strip.caret = std::min(strip.caret + step, count - 1);
      break;
    }
    default:
      return;
  }
  // Every navigation key ends here: the caret becomes current, the anchor follows it unless Shift
  // is held, and the selection is rebuilt as the range.
  strip.current = strip.caret;
  if (!(modifiers & Qt::ShiftModifier)) strip.anchor = strip.caret;
  SelectRange(strip);
  // Skipped while there is no caret, as on an empty strip.
  if (strip.caret != -1) ScrollIntoView(strip, strip.caret);
  RelayoutAndPaint(strip);
}

void OnScroll(Strip& strip, bool horizontal, ScrollRequest request, int32_t position) {
  // Any rename in progress is committed before the view moves.
  CommitRename(strip);
  const Layout layout = LayoutOf(strip);
  const Size content = layout.ContentSize();
  int32_t& offset = horizontal ? strip.scrollX : strip.scrollY;
  const int32_t contentSize = horizontal ? content.width : content.height;
  const int32_t clientSize = horizontal ? layout.clientWidth : layout.clientHeight;
  switch (request) {
    case ScrollRequest::kLineBack: offset -= kLineStep; break;
    case ScrollRequest::kLineForward: offset += kLineStep; break;
    case ScrollRequest::kPageBack: offset -= kPageStep; break;
    case ScrollRequest::kPageForward: offset += kPageStep; break;
    // Bar positions are ten-thousandths of the content, converted back to pixels.
    case ScrollRequest::kToPosition: offset = OffsetOfBarPosition(position, contentSize); break;
    case ScrollRequest::kToStart: offset = 0; break;
    case ScrollRequest::kToEnd: offset = contentSize - clientSize; break;
  }
  Relayout(strip, false);
  PaintThumbnail(strip);
}

std::vector<MenuEntry> BuildContextMenu(Strip& strip, int32_t x, int32_t y) {
  if (!InClient(strip, x, y)) return {};
  const Hit hit = HitTest(strip, x, y);
  if (hit.tile >= 0 && hit.checkBox) return {};
  // Old command ids are dropped before each menu is built, so ids from an earlier menu no longer
  // resolve, even when no menuProc is set.
  strip.menuCommands.clear();
  if (!strip.menuProc) return {};
  // A zeroed table of the maximum size goes to the callback, which fills in records and the count.
  std::vector<ThumbnailMenuItem> records(TQ_THUMBNAIL_MENU_MAX, ThumbnailMenuItem{});
  int32_t count = 0;
  strip.menuProc(&strip, records.data(), &count, strip.menuUser);
  // The table holds only so many records, whatever the count says.
  count = std::clamp(count, 0, static_cast<int32_t>(TQ_THUMBNAIL_MENU_MAX));
  std::vector<MenuEntry> entries;
  for (int32_t i = 0; i < count; ++i) {
    const ThumbnailMenuItem& record = records[i];
    // Records of any other kind add no entry.
    if (record.kind == TQ_THUMBNAIL_MENU_SEPARATOR) {
      entries.push_back({true, false, 0, {}});
    } else if (record.kind == TQ_THUMBNAIL_MENU_ITEM || record.kind == TQ_THUMBNAIL_MENU_GREYED) {
      // Ids count separators too: a separator at position 0 makes the first item kFirstMenuId + 1.
      const uint32_t id = kFirstMenuId + static_cast<uint32_t>(entries.size());
      // The caller may leave the texts unterminated: read at most their size.
      const std::wstring text(record.text, wcsnlen(record.text, std::size(record.text)));
      strip.menuCommands[id] = std::wstring(record.command, wcsnlen(record.command, std::size(record.command)));
      // Greyed items get an id and a command like enabled ones, but are marked disabled.
      entries.push_back({false, record.kind == TQ_THUMBNAIL_MENU_ITEM, id, text});
    }
  }
  return entries;
}

void OnMenuCommand(Strip& strip, uint32_t id) {
  const auto found = strip.menuCommands.find(id);
  if (found == strip.menuCommands.end() || !strip.commandProc) return;
  // The command is copied because the callback may build a new menu meanwhile.
  const std::wstring command = found->second;  // the callback may build a new menu meanwhile
  strip.commandProc(&strip, command.c_str(), strip.commandUser);
}

void PutSelectionOnClipboard(Strip& strip, bool cut) {
  const std::vector<std::wstring> paths = SelectedPaths(strip);
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Nothing is placed on the clipboard when the selection is empty.
  if (paths.empty() || !clipboard) return;
  QMimeData* data = MakeFilesMimeData(paths);
  // How file managers on this desktop tell a cut from a copy.
  QByteArray special = cut ? "cut" : "copy";
  for (const QString& line : QString::fromUtf8(BuildUriList(paths)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    special += "\n" + line.toUtf8();
  data->setData(QStringLiteral("x-special/gnome-copied-files"), special);
  data->setData(QStringLiteral("application/x-kde-cutselection"), cut ? "1" : "0");
  // The clipboard takes ownership of data.
  clipboard->setMimeData(data);
}

}  // namespace tq::thumbnail
