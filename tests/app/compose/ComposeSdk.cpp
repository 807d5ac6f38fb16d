/*
 * Composition tests run the real SDK's decoder and document writer through this class, which
 * records each call, counts decoded images and writers, and can fail or pause those calls on
 * demand. All bookkeeping sits behind one mutex because the calls arrive on a worker thread.
 * LoadImage records each decoded image so DestroyImage can send it back to the real SDK and
 * ImagesAlive can count what is still held. CreateImageWriter saves the target's old bytes so that
 * a failed finish in DestroyImageWriter can put them back. A timer on the constructing thread
 * drains queued calls, so the worker can run code on the UI thread.
 */
#include "ComposeSdk.h"

#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "BarcodePictures.h"
#include "platform/Spawn.h"
#include "platform/Text.h"

namespace scannertest {
namespace {

scanner::Sdk& Real() { return scanner::RealSdk(); }

// Returns the whole file's bytes, or nullopt when it cannot be opened, so a later restore knows
// the target did not exist.
std::optional<std::string> Contents(const std::wstring& path) {
  std::ifstream file(platform::WideToUtf8(path), std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Output of a tool, or nothing when it failed. Run without Qt's process
// class, whose child would share the test's memory before it runs the tool.
std::optional<std::string> Run(const std::vector<std::string>& argv) {
  const platform::ProgramResult result = platform::RunProgram(argv, 1 << 20, 30000);
  // A tool that does not start, does not exit or exits nonzero gives nullopt, which callers read
  // as a broken document.
  if (!result.started || !result.exited || result.exitCode != 0) return std::nullopt;
  return result.output;
}

}  // namespace

void ComposeSdk::Log(const std::string& event) {
  const std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(event);
}

std::vector<std::string> ComposeSdk::Events() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return events_;
}

std::vector<int32_t> ComposeSdk::Qualities() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return qualities_;
}

int32_t ComposeSdk::ImagesAlive() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int32_t>(images_.size());
}

TqResult ComposeSdk::LoadImage(const std::wstring& path, TqImage* image) {
  int32_t load = 0;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // The post-increment makes the first load 0, matching beforeLoad's index. The hook runs after
    // the lock is released, so it can block or call RunOnUiThread without deadlocking on lock_.
    load = loads_++;
  }
  if (beforeLoad) beforeLoad(load);
  const TqResult result = Real().LoadImage(path, image);
  if (result == TQ_OK) {
    const std::lock_guard<std::mutex> hold(lock_);
    images_.insert(*image);
  }
  Log("LoadImage");
  return result;
}

TqResult ComposeSdk::CreateImageWriter(const std::wstring& path, TqImage first, int32_t quality, Handle* writer) {
  Log("CreateImageWriter");
  {
    const std::lock_guard<std::mutex> hold(lock_);
    qualities_.push_back(quality);
    // The quality is recorded even for refused calls. With failedCreates 1, only the first call
    // returns TQ_E_IO, and the real writer is never reached.
    if (failedCreates > 0) {
      --failedCreates;
      return TQ_E_IO;
    }
  }
  std::optional<std::string> before = Contents(path);
  const TqResult result = Real().CreateImageWriter(path, first, quality, writer);
  if (result == TQ_OK) {
    const std::lock_guard<std::mutex> hold(lock_);
    writers_[*writer] = {path, std::move(before), false};
  }
  return result;
}

TqResult ComposeSdk::SaveImageToImageWriter(Handle writer, TqImage image, int32_t quality) {
  Log("SaveImageToImageWriter");
  {
    const std::lock_guard<std::mutex> hold(lock_);
    qualities_.push_back(quality);
    // Every append counts, from 0. With refusedAppend 2, the third append returns appendCode. Only
    // TQ_E_IO marks the writer broken, so its finish fails too; other codes leave the writer
    // usable.
    if (appends_++ == refusedAppend) {
      if (appendCode == TQ_E_IO) writers_[writer].broken = true;
      return appendCode;
    }
  }
  return Real().SaveImageToImageWriter(writer, image, quality);
}

TqResult ComposeSdk::DestroyImageWriter(Handle writer) {
  Target target;
  bool fail = false;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    target = writers_[writer];
    writers_.erase(writer);
    // A broken writer fails without using up a failedFinishes count. With failedFinishes 1 and no
    // broken writer, the first finish fails and the second succeeds.
    fail = target.broken || failedFinishes > 0;
    if (!target.broken && failedFinishes > 0) --failedFinishes;
  }
  // The real writer is destroyed even when its result is replaced, so its handle is always
  // released.
  const TqResult result = Real().DestroyImageWriter(writer);
  Log("DestroyImageWriter");
  if (!fail) return result;
  // The document the real writer completed never happened: the target is
  // as it was before.
  std::filesystem::remove(target.path);
  // The old bytes are written back only when the file existed before; otherwise the removal alone
  // leaves it absent.
  if (target.before) std::ofstream(platform::WideToUtf8(target.path), std::ios::binary) << *target.before;
  return TQ_E_IO;
}

TqResult ComposeSdk::DestroyImage(TqImage image) {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Images this class did not load are passed to the recording base's DestroyImage.
    if (images_.erase(image) == 0) return RecordingSdk::DestroyImage(image);
  }
  return Real().DestroyImage(image);
}

ComposeSdk::ComposeSdk() : uiPoll_(std::make_unique<QTimer>()) {
  QObject::connect(uiPoll_.get(), &QTimer::timeout, [this] { RunUiCalls(); });
  // Polls every 5 ms, so queued calls run only while this thread's event loop is running.
  uiPoll_->start(5);
}

void ComposeSdk::PostToUiThread(std::function<void()> call) {
  const std::lock_guard<std::mutex> hold(lock_);
  uiCalls_.push_back(std::move(call));
}

// Busy-waits until the UI thread has run the call. If that thread's event loop is not running,
// this never returns.
void ComposeSdk::RunOnUiThread(const std::function<void()>& call) {
  std::atomic<bool> done{false};
  PostToUiThread([&] {
    call();
    done = true;
  });
  while (!done) std::this_thread::yield();
}

void ComposeSdk::RunUiCalls() {
  std::vector<std::function<void()>> calls;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // The queue is emptied under the lock and run outside it, so a call can post more; those run
    // on the next tick.
    calls.swap(uiCalls_);
  }
  for (const auto& call : calls) call();
}

TqResult ComposeSdk::DestroyThumbnail(Handle strip) {
  Log("DestroyThumbnail");
  return RecordingSdk::DestroyThumbnail(strip);
}

int32_t DocumentPages(const std::wstring& path) {
  if (!std::filesystem::exists(std::filesystem::path(path))) return -1;
  const std::string file = platform::WideToUtf8(path);
  // Any path that does not end in .pdf is counted as a TIFF, one page per directory.
  if (QString::fromStdWString(path).endsWith(".pdf", Qt::CaseInsensitive)) {
    if (!Run({"qpdf", "--check", file})) return -1;
    const auto pages = Run({"qpdf", "--show-npages", file});
    return pages ? std::stoi(*pages) : -1;
  }
  const auto info = Run({"tiffinfo", file});
  return info ? static_cast<int32_t>(QString::fromStdString(*info).count("TIFF Directory at offset")) : -1;
}

void WritePicture(const std::wstring& path, int32_t width, int32_t height) {
  // A white colour picture is saved at quality 90 and then released.
  TqImage image = recotest::WhiteImage(width, height, TQ_IMAGE_COLOR);
  Real().SaveImage(image, path, 90);
  Real().DestroyImage(image);
}

}  // namespace scannertest
