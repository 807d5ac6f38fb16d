#pragma once
// The strip's loader thread: makes tile pictures off the window thread, one
// queued request at a time, and wakes the window thread when a tile got its
// picture. A request whose tile was removed meanwhile finds nothing and its
// picture is dropped.
#include <string>

#include "display/thumbnail/ThumbnailStrip.h"

namespace tq::thumbnail {

// Makes a tile's final picture. Replaceable by tests that need to hold the
// loader inside a decode.
using PictureMaker = QImage (*)(const StripIcons& icons, const std::wstring& path);
void SetPictureMaker(PictureMaker maker);  // null restores the real one

void StartLoader(Strip& strip);
// Asks the loader to end and waits for it; queued requests are dropped.
void StopLoader(Strip& strip);

// Queue changes, each under queueLock; producers wake the loader.
void QueueLoad(Strip& strip, const ThumbnailItem& item);
// Queues unless a request with the item's id is queued already.
void QueueLoadOnce(Strip& strip, const ThumbnailItem& item);
void DropQueuedLoad(Strip& strip, const std::wstring& id);
void RetargetQueuedLoad(Strip& strip, const std::wstring& id, const std::wstring& path);
void ClearLoadQueue(Strip& strip);
size_t QueuedLoads(Strip& strip);
// True when nothing is queued and no picture is in the making.
bool LoaderIdle(Strip& strip);

}  // namespace tq::thumbnail
