#pragma once
// The recording stand-in with the real SDK's decoder and document writer
// behind the composition calls (the SDK must be initialised), and ways to
// make those calls wait or fail as a full disk would. The composition calls
// come from the window's worker thread: their bookkeeping has its own lock.
#include <QTimer>
#include <atomic>
#include <memory>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "../RecordingSdk.h"

namespace scannertest {

struct ComposeSdk : RecordingSdk {
  ComposeSdk();
  // Run on the worker before the picture of this 0-based load is decoded.
  std::function<void(int32_t load)> beforeLoad;
  int32_t refusedAppend = -1;        // this 0-based append answers appendCode, writing nothing
  TqResult appendCode = TQ_E_IO;     // 15 leaves the writer unable to complete, as the SDK's does
  int32_t failedCreates = 0;         // the first n writers cannot be made (15)
  int32_t failedFinishes = 0;        // the first n documents cannot be completed (15)

  TqResult LoadImage(const std::wstring& path, TqImage* image) override;
  TqResult CreateImageWriter(const std::wstring& path, TqImage first, int32_t quality, Handle* writer) override;
  TqResult SaveImageToImageWriter(Handle writer, TqImage image, int32_t quality) override;
  TqResult DestroyImageWriter(Handle writer) override;
  TqResult DestroyImage(TqImage image) override;
  TqResult DestroyThumbnail(Handle strip) override;

  // From the worker: runs `call` on the thread that made this object (the
  // test's UI thread), picked up there by a timer; RunOnUiThread waits for
  // it. Not Qt's queue, whose locks the thread sanitizer cannot see.
  void PostToUiThread(std::function<void()> call);
  void RunOnUiThread(const std::function<void()>& call);

  // Composition calls and the strip's end, in the order they happened.
  std::vector<std::string> Events() const;
  std::vector<int32_t> Qualities() const;
  int32_t ImagesAlive() const;

 private:
  void Log(const std::string& event);
  // What the target held before a writer began (nothing when absent), put
  // back when that document cannot be completed.
  struct Target {
    std::wstring path;
    std::optional<std::string> before;
    bool broken = false;
  };

  void RunUiCalls();

  mutable std::mutex lock_;
  std::unique_ptr<QTimer> uiPoll_;
  std::vector<std::function<void()>> uiCalls_;
  std::vector<std::string> events_;
  std::vector<int32_t> qualities_;
  std::set<TqImage> images_;
  std::map<Handle, Target> writers_;
  int32_t loads_ = 0;
  int32_t appends_ = 0;
};

// Pages of a PDF (checked whole by qpdf) or TIFF (by tiffinfo); -1 when the
// file is missing or broken.
int32_t DocumentPages(const std::wstring& path);

// A picture file written by the SDK (the extension picks the format).
void WritePicture(const std::wstring& path, int32_t width, int32_t height);

}  // namespace scannertest
