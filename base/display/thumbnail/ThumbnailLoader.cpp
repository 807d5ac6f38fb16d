/*
 * Runs one loader thread per strip that takes requests off a queue guarded by queueLock, makes
 * each picture outside every lock, and sets it on the tile found by id under itemLock. Producers
 * push a request and set signalled before notifying, so a wake that arrives before the thread
 * waits is not lost. Each delivered picture triggers the strip's loaded wake, which relays out and
 * repaints on the window thread. StopLoader must run before the strip's items and wakes go,
 * because the thread uses both until it is joined.
 */
#include "display/thumbnail/ThumbnailLoader.h"

#include <atomic>

#include "platform/ThreadWake.h"

namespace tq::thumbnail {
namespace {

// Read atomically by the loader thread on every request, so tests may swap it while the thread
// runs; null means MakeTilePicture is used.
std::atomic<PictureMaker> pictureMaker{nullptr};

QImage MakePicture(const StripIcons& icons, const std::wstring& path) {
  const PictureMaker maker = pictureMaker.load();
  return maker ? maker(icons, path) : MakeTilePicture(icons, path);
}

// Sets the picture of the tile with this id; false when it is gone.
bool DeliverPicture(Strip& strip, const std::wstring& id, QImage picture) {
  std::lock_guard<std::mutex> lock(strip.itemLock);
  const int32_t index = FindItemById(strip, id);
  // A null picture is dropped as well, leaving the tile's placeholder in place.
  if (index < 0 || picture.isNull()) return false;
  strip.items[index]->bitmap = std::move(picture);
  return true;
}

void RunLoader(Strip* strip) {
  LoaderState& loader = strip->loader;
  for (;;) {
    LoadRequest request;
    {
      std::unique_lock<std::mutex> lock(loader.queueLock);
      if (loader.stop) return;
      if (loader.queue.empty()) {
        // After waking, the loop starts over so that stop is checked again and the queue is
        // re-read under the same lock.
        loader.wake.wait(lock, [&] { return loader.signalled || loader.stop; });
        loader.signalled = false;
        continue;
      }
      request = std::move(loader.queue.front());
      loader.queue.pop_front();
      // Marks a picture as in the making, so LoaderIdle stays false between the pop and the
      // delivery.
      loader.working = true;
    }
    // Decoding happens outside every lock.
    QImage picture = MakePicture(strip->icons, request.path);
    if (DeliverPicture(*strip, request.id, std::move(picture))) strip->loaded->Wake();
    std::lock_guard<std::mutex> lock(loader.queueLock);
    loader.working = false;
  }
}

void Wake(LoaderState& loader) {
  // Called with queueLock held; the flag is what the wait's predicate sees, so a notify that finds
  // no waiter still counts.
  loader.signalled = true;
  loader.wake.notify_one();
}

}  // namespace

void SetPictureMaker(PictureMaker maker) { pictureMaker.store(maker); }

void StartLoader(Strip& strip) {
  strip.loader.stop = false;
  strip.loader.thread = std::thread(RunLoader, &strip);
}

void StopLoader(Strip& strip) {
  LoaderState& loader = strip.loader;
  {
    std::lock_guard<std::mutex> lock(loader.queueLock);
    loader.stop = true;
    loader.queue.clear();
    loader.wake.notify_one();
  }
  if (loader.thread.joinable()) loader.thread.join();
}

void QueueLoad(Strip& strip, const ThumbnailItem& item) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  strip.loader.queue.push_back({item.id, item.path});
  Wake(strip.loader);
}

void QueueLoadOnce(Strip& strip, const ThumbnailItem& item) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  for (const LoadRequest& queued : strip.loader.queue)
    if (queued.id == item.id) return;
  strip.loader.queue.push_back({item.id, item.path});
  Wake(strip.loader);
}

void DropQueuedLoad(Strip& strip, const std::wstring& id) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  auto& queue = strip.loader.queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->id == id) {
      queue.erase(it);
      return;
    }
  }
}

void RetargetQueuedLoad(Strip& strip, const std::wstring& id, const std::wstring& path) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  for (LoadRequest& queued : strip.loader.queue) {
    if (queued.id == id) {
      queued.path = path;
      return;
    }
  }
}

void ClearLoadQueue(Strip& strip) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  strip.loader.queue.clear();
}

size_t QueuedLoads(Strip& strip) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  return strip.loader.queue.size();
}

bool LoaderIdle(Strip& strip) {
  std::lock_guard<std::mutex> lock(strip.loader.queueLock);
  return strip.loader.queue.empty() && !strip.loader.working;
}

}  // namespace tq::thumbnail
