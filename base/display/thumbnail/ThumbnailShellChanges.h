#pragma once
// Keeping tiles in step with the file system: files and folders renamed,
// deleted or rewritten by other programs.
#include "display/thumbnail/ThumbnailStrip.h"
#include "platform/FolderWatch.h"

namespace tq::thumbnail {

// True when `path` is `folder` or lies inside it. An empty folder holds
// nothing.
bool PathInFolder(const std::wstring& path, const std::wstring& folder);

void OnFolderChange(Strip& strip, const platform::FolderChange& change);

}  // namespace tq::thumbnail
