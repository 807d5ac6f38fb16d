#pragma once
// The record behind TqMediaMgr: the process's one media manager, which
// loads Debian's FFmpeg libraries at run time and counts its users. Every
// successful TqCreateMediaMgr and every open recorder holds one count; the
// libraries go with the last. The count is guarded, so recorders may be
// destroyed on any thread.
#include <array>
#include <mutex>
#include <string>

#include "TqBase.h"
#include "capture/recorder/FfmpegApi.h"
#include "platform/Library.h"

struct TqMediaMgrRec {
  std::mutex lock;
  int32_t count = 0;  // 0: nothing loaded
  std::array<platform::SharedLibrary, 5> libraries;
  tq::capture::FfmpegApi api;
};

namespace tq::capture {

// The library files, in loading order (format, codec, util, scale,
// resample).
extern const std::array<const char*, 5> kFfmpegLibraryFiles;

TqMediaMgrRec& TheMediaManager();
// Takes one count, loading the libraries at the first: from the folder set
// by the key LibPath of section "MediaMgr", else by the system's library
// search. 18 a library or one of its entry points is missing (nothing stays
// loaded).
TqResult LoadMediaManager(TqMediaMgrRec& manager);
// Gives one count back; the last frees the libraries. A release without a
// count is ignored.
void UnloadMediaManager(TqMediaMgrRec& manager);

}  // namespace tq::capture
