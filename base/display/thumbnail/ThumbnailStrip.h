#pragma once
// The record behind TqThumbnail and the strip's operations on its tiles.
//
// Threads: everything here runs on the strip's window thread (the thread
// that created it) except the loader (ThumbnailLoader.h). The window thread
// changes `items` only under itemLock and reads it without; the loader only
// replaces bitmaps of items, under itemLock; painting takes itemLock. The
// load queue is guarded by queueLock. No code holds both locks at once.
#include <QFont>
#include <QImage>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "core/image/ImageRecord.h"
#include "display/thumbnail/ThumbnailGeometry.h"
#include "display/thumbnail/ThumbnailPicture.h"

class QThread;
namespace platform {
class FolderWatch;
class ThreadWake;
}  // namespace platform

namespace tq::thumbnail {

class ThumbnailWindow;

enum ItemState : int32_t { kNormal = 0, kHot = 1, kSelected = 2 };
enum MouseMode : int32_t { kIdle = 0, kBand = 1, kPressedOnTile = 2 };
enum RemoveMode : int32_t { kKeepFile = 0, kDeleteFile = 1, kTrashFile = 2 };

struct ThumbnailItem {
  std::wstring id;    // never changes: how the loader finds the tile again
  std::wstring path;  // changes by rename
  QImage bitmap;      // a shared icon or the loader's picture; never null once set
  // The bitmap scaled to where painting last put it, and the bitmap it came
  // from; painting only, under itemLock.
  QImage shown;
  qint64 shownFrom = 0;
  int32_t state = kNormal;
  int32_t check = 0;
};

struct LoadRequest {
  std::wstring id;
  std::wstring path;
};

// The loader thread's side of the record.
struct LoaderState {
  std::mutex queueLock;
  std::condition_variable wake;
  bool signalled = false;  // an auto-reset event: set by producers, cleared by the loader
  bool stop = false;
  bool working = false;    // a request was taken and its picture is not delivered yet
  std::deque<LoadRequest> queue;
  std::thread thread;
};

}  // namespace tq::thumbnail

struct TqThumbnailRec {
  uint32_t backColor = 0xC0AC00;
  TqImageRec* backImage = nullptr;  // owned
  QImage backPicture;               // backImage scaled to the window, made when painting needs it
  tq::thumbnail::StripIcons icons;
  QFont nameFont;
  std::mutex itemLock;

  int32_t mode = tq::thumbnail::kGrid;
  ThumbnailNotifyProc notifyProc = nullptr;
  void* notifyUser = nullptr;
  ThumbnailMenuProc menuProc = nullptr;
  void* menuUser = nullptr;
  ThumbnailCommandProc commandProc = nullptr;
  void* commandUser = nullptr;

  QThread* owner = nullptr;
  QPointer<tq::thumbnail::ThumbnailWindow> window;  // null once the parent took it down
  QImage backBuffer;
  int32_t tileWidth = tq::thumbnail::kMinTileWidth;
  int32_t tileHeight = tq::thumbnail::kMinTileHeight;

  std::vector<std::unique_ptr<tq::thumbnail::ThumbnailItem>> items;
  int32_t scrollX = 0, scrollY = 0;
  int32_t dropIndex = -1;
  int32_t anchor = -1, caret = -1, current = -1;

  int32_t mouseMode = tq::thumbnail::kIdle;
  int32_t pressX = -1, pressY = -1;
  bool bandShown = false;
  tq::thumbnail::Rect bandRect;

  tq::thumbnail::LoaderState loader;
  std::unique_ptr<platform::ThreadWake> loaded;  // the loader's word back to this thread: pictures arrived
  // Visibility asked from another thread (-1: none), applied on this one.
  // visibleWakeLock guards the wake itself: the destroy takes it away under
  // the lock, so a request never wakes one that is gone.
  std::atomic<int32_t> visibleRequest{-1};
  std::mutex visibleWakeLock;
  std::unique_ptr<platform::ThreadWake> visibleWake;
  std::unique_ptr<platform::FolderWatch> watch;

  std::map<uint32_t, std::wstring> menuCommands;
};

namespace tq::thumbnail {

using Strip = TqThumbnailRec;

int32_t Count(const Strip& strip);
bool ValidIndex(const Strip& strip, int32_t index);
// The layout of the strip's numbers with the window's client size.
Layout LayoutOf(const Strip& strip);

// Index of the tile whose path is exactly `path` (paths on this system are
// case-sensitive), -1 when none.
int32_t FindItem(const Strip& strip, const std::wstring& path);
// Index of the tile with this id, -1 when none.
int32_t FindItemById(const Strip& strip, const std::wstring& id);

// Clamps the scroll offsets, updates the scroll bars and, with trackHot,
// marks the unselected tile under the pointer hot.
void Relayout(Strip& strip, bool trackHot = true);
void RelayoutAndPaint(Strip& strip);
void ScrollIntoView(Strip& strip, int32_t index);
// Reports an event to the caller's callback, if any.
void Notify(Strip& strip, uint32_t event, uint32_t param);

// Tiles.
TqResult AddItem(Strip& strip, const std::wstring& path);
TqResult InsertItem(Strip& strip, const std::wstring& path, int32_t index);
// Puts a new tile for `path` at `index`, selected, and queues its picture.
void InsertNewItem(Strip& strip, const std::wstring& path, int32_t index);
// Moves tile `from` to position `to` (of the list without it).
void MoveItem(Strip& strip, int32_t from, int32_t to);
// A tile whose file was to be deleted or trashed but is still there stays:
// 15 with errno the system's reason.
TqResult RemoveItem(Strip& strip, int32_t index, RemoveMode removeMode);
TqResult RemoveAllItems(Strip& strip, RemoveMode removeMode);
// Takes one tile out (no relayout, no file operation): the list, the
// anchor, caret and current indices and its queued request.
void DropItem(Strip& strip, int32_t index);
void RefreshItem(Strip& strip, int32_t index);
void RefreshAllItems(Strip& strip);
// Changes a tile's path (rename here or elsewhere); its queued request follows.
void RenameItemPath(Strip& strip, int32_t index, const std::wstring& path);
// The folders to follow for the current tiles changed.
void UpdateWatchedFolders(Strip& strip);

void SetAllStates(Strip& strip, int32_t state);
int32_t CountChecked(const Strip& strip);
std::vector<std::wstring> SelectedPaths(const Strip& strip);

// Zoom: the new tile size, then relayout, paint and event 1.
void ZoomIn(Strip& strip);
void ZoomOut(Strip& strip);
void ZoomToRatio(Strip& strip, int32_t ratio);

}  // namespace tq::thumbnail
