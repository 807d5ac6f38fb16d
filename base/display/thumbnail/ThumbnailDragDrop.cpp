/*
 * Moves the strip's selected files out through a drag, and takes files dropped onto the strip as
 * moved or new tiles at an insertion index. While files hover, dropIndex holds the insertion mark
 * for painting; a drop or a hide sets it back to -1.
 */
#include "display/thumbnail/ThumbnailDragDrop.h"

#include <QDrag>
#include <QMimeData>
#include <atomic>

#include "display/thumbnail/ThumbnailFileKind.h"
#include "display/thumbnail/ThumbnailFileList.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "display/thumbnail/ThumbnailWindow.h"

namespace tq::thumbnail {
namespace {

// Atomic so that SetDragRunner and a drag may run on different threads.
std::atomic<DragRunner> dragRunner{nullptr};

// Only copying is offered: the strip lists files, it does not hand them
// over, so no target may delete them as the end of a move.
void RunQDrag(Strip& strip, QMimeData* data) {
  if (!strip.window) {
    // No drag takes the data without a window, so it is freed here.
    delete data;
    return;
  }
  auto* drag = new QDrag(strip.window);
  drag->setMimeData(data);
  // exec blocks in its own loop until the drop ends; the QDrag owns the mime data.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

}  // namespace

void SetDragRunner(DragRunner runner) { dragRunner.store(runner); }

void DragSelectionOut(Strip& strip) {
  const std::vector<std::wstring> paths = SelectedPaths(strip);
  if (paths.empty()) return;
  const DragRunner runner = dragRunner.load();
  (runner ? runner : RunQDrag)(strip, MakeFilesMimeData(paths));
  // Set after the drag has ended, so the press that began it no longer steers the mouse.
  strip.mouseMode = kIdle;
}

void ShowDropMark(Strip& strip, QPoint point) {
  strip.dropIndex = LayoutOf(strip).InsertIndex(point.x(), point.y());
  PaintThumbnail(strip);
}

void HideDropMark(Strip& strip) {
  strip.dropIndex = -1;
  PaintThumbnail(strip);
}

bool HandleDrop(Strip& strip, const std::optional<std::vector<std::wstring>>& files, QPoint point) {
  // An open rename is committed before the list changes under it.
  CommitRename(strip);
  if (files && !files->empty()) {
    SetAllStates(strip, kNormal);
    int32_t first = LayoutOf(strip).InsertIndex(point.x(), point.y());
    int32_t at = first;
    for (const std::wstring& path : *files) {
      const int32_t listed = FindItem(strip, path);
      if (listed >= 0) {
        strip.items[listed]->state = kSelected;
        // A listed tile taken from before the insertion point shifts the later ones down. Example:
        // dropping the tile at index 0 at insertion index 3 makes both at and first 2. first
        // follows only while nothing has been placed yet.
        if (listed < at) {
          if (first == at) --first;
          --at;
        }
        MoveItem(strip, listed, at);
      } else if (PathExists(path)) {
        InsertNewItem(strip, path, at);
      } else {
        continue;
      }
      strip.caret = strip.current = at;
      ++at;
    }
    // At least one path was placed: the selection anchor goes to the first of them.
    if (at != first) {
      strip.anchor = first;
      ScrollIntoView(strip, first);
    }
    UpdateWatchedFolders(strip);
  }
  // The mark is cleared and the strip repainted even when the data carried no file list.
  strip.dropIndex = -1;
  RelayoutAndPaint(strip);
  if (!files) return false;
  Notify(strip, TQ_THUMBNAIL_EVENT_DROP, 0);
  return true;
}

}  // namespace tq::thumbnail
