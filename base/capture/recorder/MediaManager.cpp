/*
 * Loads the five FFmpeg libraries once per process under a reference count and fills the FfmpegApi
 * table from them. LoadMediaManager opens each library in kFfmpegLibraryFiles order, resolves
 * every entry point and routes FFmpeg's log. If any step fails, it undoes the earlier steps and
 * leaves the count at zero. UnloadMediaManager closes the libraries and restores the log only when
 * the last user leaves.
 */
#include "capture/recorder/MediaManager.h"

#include "capture/recorder/FfmpegLog.h"
#include "core/sdk/SdkState.h"
#include "platform/Text.h"

namespace tq::capture {
namespace {

// The folder prefix of the libraries: empty when LibPath is not set, so
// that the names go to the system's library search (Debian keeps FFmpeg in
// the multiarch folder).
std::string LibraryPrefix() {
  std::string folder = ConfiguredLibraryFolder(L"MediaMgr");
  // A configured folder gets a trailing slash so the file name can be appended: /opt/ff becomes
  // /opt/ff/.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void ResolveAll(TqMediaMgrRec& manager) {
  FfmpegApi& api = manager.api;
  // Indices follow kFfmpegLibraryFiles: 0 avformat, 1 avcodec, 2 avutil, 3 swscale, 4 swresample.
  const platform::SharedLibrary& format = manager.libraries[0];
  const platform::SharedLibrary& codec = manager.libraries[1];
  const platform::SharedLibrary& util = manager.libraries[2];
  const platform::SharedLibrary& scale = manager.libraries[3];
  const platform::SharedLibrary& resample = manager.libraries[4];
#define TQ_FORMAT(name) api.name = format.Resolve<decltype(api.name)>(#name);
#define TQ_CODEC(name) api.name = codec.Resolve<decltype(api.name)>(#name);
#define TQ_UTIL(name) api.name = util.Resolve<decltype(api.name)>(#name);
#define TQ_SCALE(name) api.name = scale.Resolve<decltype(api.name)>(#name);
#define TQ_RESAMPLE(name) api.name = resample.Resolve<decltype(api.name)>(#name);
  TQ_FFMPEG_FORMAT_ENTRIES(TQ_FORMAT)
  TQ_FFMPEG_CODEC_ENTRIES(TQ_CODEC)
  TQ_FFMPEG_UTIL_ENTRIES(TQ_UTIL)
  TQ_FFMPEG_SCALE_ENTRIES(TQ_SCALE)
  TQ_FFMPEG_RESAMPLE_ENTRIES(TQ_RESAMPLE)
#undef TQ_FORMAT
#undef TQ_CODEC
#undef TQ_UTIL
#undef TQ_SCALE
#undef TQ_RESAMPLE
}

void FreeAll(TqMediaMgrRec& manager) {
  RestoreFfmpegLog(manager.api);
  // Dependents before what they depend on.
  for (auto library = manager.libraries.rbegin(); library != manager.libraries.rend(); ++library) library->Close();
  // Clearing the table makes Complete() false and keeps no pointer into a closed library.
  manager.api = FfmpegApi{};
}

}  // namespace

const std::array<const char*, 5> kFfmpegLibraryFiles = {"libavformat.so.59", "libavcodec.so.59", "libavutil.so.57",
                                                        "libswscale.so.6", "libswresample.so.4"};

bool FfmpegApi::Complete() const {
// Expands to true && first != nullptr && ... over every entry, so one unresolved name makes the
// whole table incomplete.
#define TQ_PRESENT(name) &&name != nullptr
  return true TQ_FFMPEG_FORMAT_ENTRIES(TQ_PRESENT) TQ_FFMPEG_CODEC_ENTRIES(TQ_PRESENT)
      TQ_FFMPEG_UTIL_ENTRIES(TQ_PRESENT) TQ_FFMPEG_SCALE_ENTRIES(TQ_PRESENT) TQ_FFMPEG_RESAMPLE_ENTRIES(TQ_PRESENT);
#undef TQ_PRESENT
}

TqMediaMgrRec& TheMediaManager() {
  static TqMediaMgrRec manager;
  return manager;
}

TqResult LoadMediaManager(TqMediaMgrRec& manager) {
  std::lock_guard<std::mutex> lock(manager.lock);
  // Later loads only raise the count; they do not reopen the libraries or resolve the entry points
  // again.
  if (manager.count > 0) {
    ++manager.count;
    return TQ_OK;
  }
  const std::string prefix = LibraryPrefix();
  for (size_t i = 0; i < kFfmpegLibraryFiles.size(); ++i) {
    const std::string path = prefix + kFfmpegLibraryFiles[i];
    if (!manager.libraries[i].Open(path)) {
      if (!manager.libraries[i].FailureReported())
        platform::ReportLibraryFailure("cannot load " + path + " (" + manager.libraries[i].Error() + ")");
      // Before ResolveAll the table is still empty, so the log restore inside FreeAll calls
      // nothing here.
      FreeAll(manager);
      return TQ_E_NO_LIBRARY;
    }
    // FFmpeg's codec libraries set up state when loaded that unloading
    // never frees: once loaded they stay mapped, and a later load finds them.
    manager.libraries[i].KeepLoaded();
  }
  ResolveAll(manager);
  if (!manager.api.Complete()) {
    FreeAll(manager);
    return TQ_E_NO_LIBRARY;
  }
  RouteFfmpegLog(manager.api);
  // The count becomes 1 only after every step has succeeded, so the next call retries a failed
  // load from the start.
  manager.count = 1;
  return TQ_OK;
}

void UnloadMediaManager(TqMediaMgrRec& manager) {
  std::lock_guard<std::mutex> lock(manager.lock);
  // An unload without a matching load is ignored.
  if (manager.count == 0) return;
  if (--manager.count == 0) FreeAll(manager);
}

}  // namespace tq::capture
