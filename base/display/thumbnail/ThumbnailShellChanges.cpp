/*
 * Applies folder-watch reports to the strip's tiles. OnFolderChange converts the reported paths to
 * wide strings and acts by kind of change: it renames one tile or every tile under a folder, drops
 * the tiles whose file or folder was deleted, or queues a fresh load for a rewritten file. Renames
 * and deletions also refresh the watched folders, because the set of folders holding tiles may
 * have changed.
 */
#include "display/thumbnail/ThumbnailShellChanges.h"

#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailRename.h"
#include "platform/Text.h"

namespace tq::thumbnail {
namespace {

void RenameFile(Strip& strip, const std::wstring& from, const std::wstring& to) {
  const int32_t index = FindItem(strip, from);
  if (index < 0) return;
  RenameItemPath(strip, index, to);
  RelayoutAndPaint(strip);
}

// Every tile inside the folder follows it to its new name.
void RenameFolder(Strip& strip, const std::wstring& from, const std::wstring& to) {
  bool moved = false;
  for (int32_t i = 0; i < Count(strip); ++i) {
    const std::wstring& path = strip.items[i]->path;
    if (!PathInFolder(path, from)) continue;
    // The old folder prefix is swapped for the new one: with from "/a/b" and to "/a/c", tile
    // "/a/b/x.jpg" becomes "/a/c" + "/x.jpg".
    RenameItemPath(strip, i, to + path.substr(from.size()));
    moved = true;
  }
  if (moved) RelayoutAndPaint(strip);
}

void RemoveGone(Strip& strip, const std::wstring& path, bool folder) {
  bool removed = false;
  // Walks backwards, so dropping tile i leaves the indices of the tiles not yet visited unchanged.
  for (int32_t i = Count(strip) - 1; i >= 0; --i) {
    const std::wstring& tile = strip.items[i]->path;
    if (folder ? !PathInFolder(tile, path) : tile != path) continue;
    CommitRename(strip);
    // The commit may have renamed tiles: look again.
    if (i >= Count(strip)) continue;
    DropItem(strip, i);
    removed = true;
    // A deleted file stops at its first matching tile; a deleted folder goes on through every tile
    // inside it.
    if (!folder) break;
  }
  if (!removed) return;
  UpdateWatchedFolders(strip);
  RelayoutAndPaint(strip);
  Notify(strip, TQ_THUMBNAIL_EVENT_FILES_GONE, 0);  // last: the callback may destroy the strip
}

void Update(Strip& strip, const std::wstring& path) {
  const int32_t index = FindItem(strip, path);
  if (index >= 0) QueueLoadOnce(strip, *strip.items[index]);
}

}  // namespace

bool PathInFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
  // A boundary must follow the prefix: folder "/a/b" holds "/a/b/c" but not "/a/bc". A folder
  // ending in '/', such as "/", needs no extra separator.
  return path.size() == folder.size() || path[folder.size()] == L'/' || folder.back() == L'/';
}

void OnFolderChange(Strip& strip, const platform::FolderChange& change) {
  const std::wstring path = platform::Utf8ToWide(change.path);
  switch (change.kind) {
    case platform::FolderChange::kRenamed: {
      const std::wstring to = platform::Utf8ToWide(change.newPath);
      // A file moved over a listed one (how files are replaced safely):
      // that tile shows new contents.
      const int32_t replaced = FindItem(strip, to);
      if (change.folder) RenameFolder(strip, path, to);
      else RenameFile(strip, path, to);
      // `replaced` was looked up before the rename, so it is the tile that already had `to` as its
      // path and now must show the moved file's contents.
      if (replaced >= 0 && replaced < Count(strip)) QueueLoadOnce(strip, *strip.items[replaced]);
      UpdateWatchedFolders(strip);
      break;
    }
    case platform::FolderChange::kDeleted:
      RemoveGone(strip, path, change.folder);
      break;
    case platform::FolderChange::kUpdated:
      Update(strip, path);
      break;
  }
}

}  // namespace tq::thumbnail
