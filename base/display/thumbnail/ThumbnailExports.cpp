// Thumbnail strip exports: the common checks, then one operation on the strip.
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cwchar>

#include "core/ExportGate.h"
#include "display/WindowHandles.h"
#include "display/thumbnail/ThumbnailInput.h"
#include "display/thumbnail/ThumbnailLifecycle.h"
#include "display/thumbnail/ThumbnailPainter.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/ThreadWake.h"
#include "platform/Application.h"

using tq::Gate;
using tq::Guarded;
using namespace tq::thumbnail;

namespace {

// Initialised, and a handle of a live strip (a destroyed one counts as null).
TqResult CheckStrip(TqThumbnail strip) {
  // A null or no-longer-listed strip reaches Handle as nullptr and fails like a null handle. It
  // must pass before CheckThread, which reads strip->owner.
  return Gate().Handle(strip && FindStrip(strip) ? strip : nullptr);
}

// The thread test of an export whose other checks passed.
TqResult CheckThread(TqThumbnail strip) { return Gate().Thread(strip->owner); }

// Null and "" both fail.
bool NonEmpty(const wchar_t* text) { return text && text[0] != L'\0'; }
// Checked before the cast to RemoveMode in the removal exports.
bool ValidRemoveMode(int32_t mode) { return mode >= kKeepFile && mode <= kTrashFile; }
bool ValidState(int32_t state) { return state == 0 || state == 1; }

}  // namespace

extern "C" {

TQAPI TqResult TqCreateThumbnail(TqWnd parent, int32_t mode, ThumbnailNotifyProc notifyProc, void* notifyUser,
                                 ThumbnailMenuProc menuProc, void* menuUser, ThumbnailCommandProc commandProc,
                                 void* commandUser, TqThumbnail* thumbnail) {
  if (TqResult r = Gate().Out(thumbnail).Arg(mode >= kRow && mode <= kGrid)) return r;
  return Guarded([&]() -> TqResult {
    // Widgets live on the application's thread only.
    if (platform::HasApplication() && !tq::display::OnGuiThread()) return TQ_E_WRONG_THREAD;
    QWidget* parentWidget = tq::display::LiveWidget(parent);
    if (!parentWidget) return TQ_E_BAD_ARGUMENT;
    *thumbnail = CreateStrip(parentWidget, mode,
                             {notifyProc, notifyUser, menuProc, menuUser, commandProc, commandUser});
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyThumbnail(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    DestroyStrip(thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailVisible(TqThumbnail thumbnail, int32_t visible) {
  // Only the null test comes first: whether the strip is still live is checked inside, with a held
  // reference.
  if (TqResult r = Gate().Handle(thumbnail)) return r;
  return Guarded([&]() -> TqResult {
    // Any thread: the strip stays alive while this holds it.
    const std::shared_ptr<Strip> held = FindStrip(thumbnail);
    if (!held) return TQ_E_NULL_HANDLE;
    // Widgets are touched on their own thread only: from elsewhere the change
    // is handed to it.
    if (QThread::currentThread() != thumbnail->owner) {
      // visibleWake is nulled under this lock at destruction, so it is tested and used under it.
      std::lock_guard lock(thumbnail->visibleWakeLock);
      if (!thumbnail->visibleWake) return TQ_E_NULL_HANDLE;  // destroyed meanwhile
      // Only the latest request counts: two calls before the owner wakes leave the second value.
      thumbnail->visibleRequest.store(visible != 0 ? 1 : 0);
      thumbnail->visibleWake->Wake();
    } else if (thumbnail->window) {
      thumbnail->window->setVisible(visible != 0);
    }
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailPosition(TqThumbnail thumbnail, const TqRect* rect) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  // The Arg expression tests rect for null before reading it.
  if (TqResult r = Gate().In(rect).Arg(rect && rect->left < rect->right && rect->top < rect->bottom)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&]() -> TqResult {
    if (thumbnail->window)
      thumbnail->window->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailBkColor(TqThumbnail thumbnail, uint32_t color) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&]() -> TqResult {
    thumbnail->backColor = color;
    RelayoutAndPaint(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailBkImage(TqThumbnail thumbnail, TqImage image) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&]() -> TqResult {
    // The old record and the picture made from it go first; a null image only clears the
    // background.
    if (thumbnail->backImage) tq::DeleteImageRecord(thumbnail->backImage);
    thumbnail->backImage = nullptr;
    thumbnail->backPicture = QImage();
    TqResult result = TQ_OK;
    if (image) result = tq::CloneImageRoi(*image, &thumbnail->backImage);
    // The strip is repainted even when cloning failed, and the clone's result is returned.
    RelayoutAndPaint(*thumbnail);
    return result;
  });
}

TQAPI TqResult TqSetThumbnailZoomIn(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    ZoomIn(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailZoomOut(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    ZoomOut(*thumbnail);
    return TQ_OK;
  });
}

// Ratios outside 0..kMaxZoomRatio fail before the thread test.
TQAPI TqResult TqSetThumbnailZoomRatio(TqThumbnail thumbnail, int32_t ratio) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ratio >= 0 && ratio <= kMaxZoomRatio)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    ZoomToRatio(*thumbnail, ratio);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetThumbnailItemCount(TqThumbnail thumbnail, int32_t* count) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Out(count).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    *count = Count(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqAddThumbnailItem(TqThumbnail thumbnail, const wchar_t* path) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(NonEmpty(path)).Thread(thumbnail->owner)) return r;
  return Guarded([&] { return AddItem(*thumbnail, path); });
}

TQAPI TqResult TqInsertThumbnailItem(TqThumbnail thumbnail, const wchar_t* path, int32_t index) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  // index may equal the count, which appends.
  if (TqResult r = Gate().Arg(NonEmpty(path)).Arg(index >= 0 && index <= Count(*thumbnail)).Thread(thumbnail->owner))
    return r;
  return Guarded([&] { return InsertItem(*thumbnail, path, index); });
}

TQAPI TqResult TqRemoveThumbnailItem(TqThumbnail thumbnail, int32_t index, int32_t removeMode) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Arg(ValidRemoveMode(removeMode)).Thread(thumbnail->owner))
    return r;
  return Guarded([&] { return RemoveItem(*thumbnail, index, static_cast<RemoveMode>(removeMode)); });
}

TQAPI TqResult TqRemoveThumbnailAllItems(TqThumbnail thumbnail, int32_t removeMode) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidRemoveMode(removeMode)).Thread(thumbnail->owner)) return r;
  return Guarded([&] { return RemoveAllItems(*thumbnail, static_cast<RemoveMode>(removeMode)); });
}

TQAPI TqResult TqGetThumbnailItemFileName(TqThumbnail thumbnail, int32_t index, wchar_t* buffer, int32_t capacity,
                                          int32_t* length) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Thread(thumbnail->owner)) return r;
  // At least one of buffer and length is needed: with only length the call is a size query.
  if (TqResult r = Gate().Arg(buffer || length)) return r;
  return Guarded([&]() -> TqResult {
    const std::wstring& path = thumbnail->items[index]->path;
    // Counts the terminator: a 5-character path needs 6. With too small a capacity, length is
    // still set and the call fails.
    const auto needed = static_cast<int32_t>(path.size() + 1);
    if (length) *length = needed;
    if (!buffer) return TQ_OK;
    if (capacity < needed) return TQ_E_BAD_ARGUMENT;
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailItemState(TqThumbnail thumbnail, int32_t index, int32_t state) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Arg(ValidState(state)).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    // 1 selects, 0 deselects; ValidState rejects other values.
    thumbnail->items[index]->state = state ? kSelected : kNormal;
    RelayoutAndPaint(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailAllItemsState(TqThumbnail thumbnail, int32_t state) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidState(state)).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    SetAllStates(*thumbnail, state ? kSelected : kNormal);
    RelayoutAndPaint(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetThumbnailItemState(TqThumbnail thumbnail, int32_t index, int32_t* state) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Out(state).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    *state = thumbnail->items[index]->state == kSelected ? 1 : 0;
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailItemCheck(TqThumbnail thumbnail, int32_t index, int32_t check) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    // Any nonzero value counts as checked, and the value is stored as given. The event carries the
    // new count of checked tiles.
    thumbnail->items[index]->check = check;
    RelayoutAndPaint(*thumbnail);
    Notify(*thumbnail, TQ_THUMBNAIL_EVENT_CHECKS, static_cast<uint32_t>(CountChecked(*thumbnail)));
    return TQ_OK;
  });
}

TQAPI TqResult TqSetThumbnailAllItemsCheck(TqThumbnail thumbnail, int32_t check) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&]() -> TqResult {
    for (const auto& item : thumbnail->items) item->check = check;
    RelayoutAndPaint(*thumbnail);
    // The count is taken from the new state directly: all tiles or none.
    Notify(*thumbnail, TQ_THUMBNAIL_EVENT_CHECKS, check ? static_cast<uint32_t>(Count(*thumbnail)) : 0);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetThumbnailItemCheck(TqThumbnail thumbnail, int32_t index, int32_t* check) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Out(check).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    *check = thumbnail->items[index]->check;
    return TQ_OK;
  });
}

TQAPI TqResult TqGetThumbnailCurrentItem(TqThumbnail thumbnail, int32_t* index) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Out(index).Thread(thumbnail->owner)) return r;
  return Guarded([&]() -> TqResult {
    // -1 means no current tile, which gives TQ_E_NOT_READY.
    if (thumbnail->current == -1) return TQ_E_NOT_READY;
    *index = thumbnail->current;
    return TQ_OK;
  });
}

TQAPI TqResult TqEnableThumbnailCurrentItemRename(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] { return OpenRename(*thumbnail); });
}

TQAPI TqResult TqDisableThumbnailCurrentItemRename(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    CommitRename(*thumbnail);
    return TQ_OK;
  });
}

TQAPI TqResult TqRefreshThumbnailItem(TqThumbnail thumbnail, int32_t index) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = Gate().Arg(ValidIndex(*thumbnail, index)).Thread(thumbnail->owner)) return r;
  return Guarded([&] {
    RefreshItem(*thumbnail, index);
    return TQ_OK;
  });
}

TQAPI TqResult TqRefreshThumbnailAllItems(TqThumbnail thumbnail) {
  if (TqResult r = CheckStrip(thumbnail)) return r;
  if (TqResult r = CheckThread(thumbnail)) return r;
  return Guarded([&] {
    RefreshAllItems(*thumbnail);
    return TQ_OK;
  });
}

}  // extern "C"
