/*
 * Keeps the strip's tile list and its bookkeeping on the window thread: adding, moving, removing,
 * refreshing and renaming tiles. After each change it brings the anchor, caret and current
 * indices, the load queue and the watched folders back in line with the list. Most public list
 * operations first commit an open rename, then change `items` under itemLock, then update the
 * watched folders and relayout and paint. LayoutOf rebuilds the layout numbers from the record on
 * every call, so clamping, scrolling and hit tests always use the current window size and tile
 * count.
 */
#include "display/thumbnail/ThumbnailStrip.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include "display/thumbnail/ThumbnailFileKind.h"
#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/FolderWatch.h"
#include "platform/Guid.h"
#include "platform/Text.h"
#include "platform/Trash.h"

namespace tq::thumbnail {
namespace {

// Deletes or trashes the file of a tile about to be removed. False, with
// errno the system's reason, when the file is still there (a read-only
// disk): its tile must stay. A file already gone is no failure.
bool DisposeFile(const std::wstring& path, RemoveMode removeMode) {
  const std::string native = platform::WideToUtf8(path);
  std::error_code error;
  if (removeMode == kTrashFile) {
    if (platform::MoveToTrash(native)) return true;
    // MoveToTrash reports only success or failure, so errno is taken as the reason.
    error.assign(errno, std::generic_category());
  } else if (removeMode == kDeleteFile) {
    std::filesystem::remove_all(native, error);
  }
  // A failed delete still counts as done when the path is gone afterwards. kKeepFile leaves
  // `error` unset, so it always succeeds without touching the file.
  if (!error || !PathExists(path)) return true;
  errno = error.value();
  return false;
}

// After a tile at `index` left the list, the indices that pointed past it.
void ShiftIndicesAfterRemoval(Strip& strip, int32_t index) {
  // The removed tile's own mark becomes -1, and marks after it shift down by one: with current 5,
  // dropping tile 3 leaves current at 4.
  for (int32_t* mark : {&strip.anchor, &strip.caret, &strip.current}) {
    if (*mark == index) *mark = -1;
    else if (*mark > index) --*mark;
  }
}

void SelectOnly(Strip& strip, int32_t index) {
  SetAllStates(strip, kNormal);
  strip.items[index]->state = kSelected;
}

void MakeCurrent(Strip& strip, int32_t index) {
  strip.anchor = strip.caret = strip.current = index;
  ScrollIntoView(strip, index);
  Relayout(strip);
  PaintThumbnail(strip);
}

// The folder part of a path ("" when it has none).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // A slash at position 0 means the root: "/x.jpg" gives "/", and "x.jpg" gives "".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

int32_t Count(const Strip& strip) { return static_cast<int32_t>(strip.items.size()); }

bool ValidIndex(const Strip& strip, int32_t index) { return index >= 0 && index < Count(strip); }

Layout LayoutOf(const Strip& strip) {
  Layout layout;
  layout.mode = strip.mode;
  layout.tileWidth = strip.tileWidth;
  layout.tileHeight = strip.tileHeight;
  if (strip.window) {
    const QSize client = strip.window->ClientSize();
    layout.clientWidth = client.width();
    layout.clientHeight = client.height();
  }
  layout.scrollX = strip.scrollX;
  layout.scrollY = strip.scrollY;
  layout.count = Count(strip);
  return layout;
}

int32_t FindItem(const Strip& strip, const std::wstring& path) {
  for (int32_t i = 0; i < Count(strip); ++i)
    if (strip.items[i]->path == path) return i;
  return -1;
}

int32_t FindItemById(const Strip& strip, const std::wstring& id) {
  for (int32_t i = 0; i < Count(strip); ++i)
    if (strip.items[i]->id == id) return i;
  return -1;
}

void Relayout(Strip& strip, bool trackHot) {
  Layout layout = LayoutOf(strip);
  // The clamped offsets are written back even without a window, so they stay inside the content
  // for the current count.
  layout.ClampScroll();
  strip.scrollX = layout.scrollX;
  strip.scrollY = layout.scrollY;
  if (!strip.window) return;
  const Size content = layout.ContentSize();
  strip.window->SetScrollBars(ScrollBar(content.width, layout.clientWidth, layout.scrollX),
                              ScrollBar(content.height, layout.clientHeight, layout.scrollY));
  QPoint pointer;
  // When the pointer is outside the client area, hot tracking is skipped and the tiles keep their
  // earlier states.
  if (!trackHot || !strip.window->PointerInClient(&pointer)) return;
  for (int32_t i = 0; i < Count(strip); ++i) {
    ThumbnailItem& item = *strip.items[i];
    // Selected tiles keep their state; every other tile becomes hot only when its rect contains
    // the pointer.
    if (item.state != kSelected) item.state = layout.TileRect(i).Contains(pointer.x(), pointer.y()) ? kHot : kNormal;
  }
}

void RelayoutAndPaint(Strip& strip) {
  Relayout(strip);
  PaintThumbnail(strip);
}

void ScrollIntoView(Strip& strip, int32_t index) {
  Layout layout = LayoutOf(strip);
  layout.ScrollIntoView(index);
  strip.scrollX = layout.scrollX;
  strip.scrollY = layout.scrollY;
}

void Notify(Strip& strip, uint32_t event, uint32_t param) {
  if (strip.notifyProc) strip.notifyProc(&strip, event, param, strip.notifyUser);
}

void InsertNewItem(Strip& strip, const std::wstring& path, int32_t index) {
  auto item = std::make_unique<ThumbnailItem>();
  item->id = platform::GuidText(platform::NewGuid());
  item->path = path;
  item->bitmap = PlaceholderPicture(strip.icons, path);
  item->state = kSelected;
  // The reference is taken before the unique_ptr is moved into the vector; the item itself does
  // not move, so `added` stays valid for QueueLoad.
  ThumbnailItem& added = *item;
  {
    std::lock_guard<std::mutex> lock(strip.itemLock);
    strip.items.insert(strip.items.begin() + index, std::move(item));
  }
  // Queued after itemLock is released, in keeping with the rule that no code holds both locks at
  // once.
  QueueLoad(strip, added);
}

void MoveItem(Strip& strip, int32_t from, int32_t to) {
  std::lock_guard<std::mutex> lock(strip.itemLock);
  auto item = std::move(strip.items[from]);
  strip.items.erase(strip.items.begin() + from);
  strip.items.insert(strip.items.begin() + to, std::move(item));
}

TqResult AddItem(Strip& strip, const std::wstring& path) { return InsertItem(strip, path, Count(strip)); }

TqResult InsertItem(Strip& strip, const std::wstring& path, int32_t index) {
  CommitRename(strip);
  const int32_t listed = FindItem(strip, path);
  int32_t final = index;
  if (listed < 0) {
    if (!PathExists(path)) return TQ_E_FILE_NOT_FOUND;
    SetAllStates(strip, kNormal);
    InsertNewItem(strip, path, index);
    UpdateWatchedFolders(strip);
  } else {
    // A listed tile moves; its picture stays as it is.
    SelectOnly(strip, listed);
    // `index` counts positions in the list without the moved tile: in a list of 6, moving tile 2
    // to index 5 puts it at 4, because the tiles after it shift down once it is taken out.
    final = listed < index ? index - 1 : index;
    MoveItem(strip, listed, final);
  }
  // Sets anchor, caret and current to the tile, scrolls it into view, relayouts and paints.
  MakeCurrent(strip, final);
  return TQ_OK;
}

void DropItem(Strip& strip, int32_t index) {
  std::unique_ptr<ThumbnailItem> item;
  {
    std::lock_guard<std::mutex> lock(strip.itemLock);
    // The item leaves the list under the lock but is destroyed only when `item` goes out of scope,
    // so DropQueuedLoad can still read its id.
    item = std::move(strip.items[index]);
    strip.items.erase(strip.items.begin() + index);
  }
  ShiftIndicesAfterRemoval(strip, index);
  DropQueuedLoad(strip, item->id);
}

TqResult RemoveItem(Strip& strip, int32_t index, RemoveMode removeMode) {
  CommitRename(strip);
  // The file is handled first; if that fails, the tile and all indices stay as they were and errno
  // holds the reason.
  if (!DisposeFile(strip.items[index]->path, removeMode)) return TQ_E_IO;
  DropItem(strip, index);
  UpdateWatchedFolders(strip);
  RelayoutAndPaint(strip);
  return TQ_OK;
}

TqResult RemoveAllItems(Strip& strip, RemoveMode removeMode) {
  CommitRename(strip);
  std::vector<bool> stays(strip.items.size());
  int error = 0;
  for (size_t i = 0; i < strip.items.size(); ++i)
    if (!DisposeFile(strip.items[i]->path, removeMode)) {
      stays[i] = true;
      // Only the last failure's errno is kept.
      error = errno;
    }
  if (error == 0) {
    {
      std::lock_guard<std::mutex> lock(strip.itemLock);
      strip.items.clear();
    }
    strip.anchor = strip.caret = strip.current = -1;
    ClearLoadQueue(strip);
  } else {
    // Backwards, so each DropItem keeps the `stays` flags lined up with the indices still to be
    // visited.
    for (int32_t i = Count(strip) - 1; i >= 0; --i)
      if (!stays[i]) DropItem(strip, i);
  }
  UpdateWatchedFolders(strip);
  RelayoutAndPaint(strip);
  // errno is set last, so the caller sees the disposal result: 0 on success.
  errno = error;
  return error == 0 ? TQ_OK : TQ_E_IO;
}

void RefreshItem(Strip& strip, int32_t index) {
  CommitRename(strip);
  if (PathExists(strip.items[index]->path)) {
    QueueLoadOnce(strip, *strip.items[index]);
  } else {
    DropItem(strip, index);
    UpdateWatchedFolders(strip);
  }
  RelayoutAndPaint(strip);
}

void RefreshAllItems(Strip& strip) {
  CommitRename(strip);
  for (int32_t i = Count(strip) - 1; i >= 0; --i)
    if (!PathExists(strip.items[i]->path)) DropItem(strip, i);
  // The whole queue is rebuilt, so every remaining tile reloads its picture, changed or not.
  ClearLoadQueue(strip);
  for (const auto& item : strip.items) QueueLoad(strip, *item);
  UpdateWatchedFolders(strip);
  RelayoutAndPaint(strip);
}

void RenameItemPath(Strip& strip, int32_t index, const std::wstring& path) {
  ThumbnailItem& item = *strip.items[index];
  {
    std::lock_guard<std::mutex> lock(strip.itemLock);
    item.path = path;
  }
  // The queued request is found by the tile's id, which a rename never changes.
  RetargetQueuedLoad(strip, item.id, path);
}

void UpdateWatchedFolders(Strip& strip) {
  if (!strip.watch) return;
  // A tile's own folder shows its renames and deletions; the folder above
  // shows that folder being renamed or removed.
  std::set<std::string> folders;
  for (const auto& item : strip.items) {
    const std::string folder = FolderOf(platform::WideToUtf8(item->path));
    if (folder.empty()) continue;
    folders.insert(folder);
    // For "/p/q/r.jpg" this watches "/p/q" and "/p". For "/r.jpg", FolderOf("/") returns "/"
    // again, and the set keeps it only once.
    const std::string above = FolderOf(folder);
    if (!above.empty()) folders.insert(above);
  }
  strip.watch->SetFolders(folders);
}

void SetAllStates(Strip& strip, int32_t state) {
  for (const auto& item : strip.items) item->state = state;
}

int32_t CountChecked(const Strip& strip) {
  return static_cast<int32_t>(
      std::count_if(strip.items.begin(), strip.items.end(), [](const auto& item) { return item->check != 0; }));
}

std::vector<std::wstring> SelectedPaths(const Strip& strip) {
  std::vector<std::wstring> paths;
  for (const auto& item : strip.items)
    if (item->state == kSelected) paths.push_back(item->path);
  return paths;
}

namespace {

void ApplyZoom(Strip& strip, Size tile, uint32_t ratio) {
  // An open rename box is applied before the tiles change size.
  CommitRename(strip);
  strip.tileWidth = tile.width;
  strip.tileHeight = tile.height;
  RelayoutAndPaint(strip);
  // The zoom event comes only after the strip has been relaid out and painted.
  Notify(strip, TQ_THUMBNAIL_EVENT_ZOOM, ratio);
}

}  // namespace

void ZoomIn(Strip& strip) {
  const Size tile = thumbnail::ZoomIn({strip.tileWidth, strip.tileHeight});
  ApplyZoom(strip, tile, ZoomRatioOf(tile.width));
}

void ZoomOut(Strip& strip) {
  const Size tile = thumbnail::ZoomOut({strip.tileWidth, strip.tileHeight});
  ApplyZoom(strip, tile, ZoomRatioOf(tile.width));
}

void ZoomToRatio(Strip& strip, int32_t ratio) { ApplyZoom(strip, ZoomFromRatio(ratio), ratio); }

}  // namespace tq::thumbnail
