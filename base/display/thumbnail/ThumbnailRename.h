#pragma once
// Renaming the current tile's file in place, through the strip's edit box.
#include <string>

#include "display/thumbnail/ThumbnailStrip.h"

namespace tq::thumbnail {

// Longest name the rename box takes.
constexpr int kMaxRenameLength = 259;

// Opens the box over the current tile's name band with the name up to its
// last '.' selected. 17 when there is no current tile.
TqResult OpenRename(Strip& strip);
// Applies the typed name (if any) to the current tile's file and closes the
// box. Does nothing while the box is closed or the name is unchanged; a name
// not applied is reported (event 7) from the event loop.
void CommitRename(Strip& strip);

// Renames `path` to `name` in the same folder, never replacing an existing
// file. False, with errno the reason, for a name that is empty, ".", "..",
// holds a '/' or a NUL (EINVAL), is longer than the limit (ENAMETOOLONG), or
// when the file system refuses; `renamed` gets the new path on success.
bool RenameInPlace(const std::wstring& path, const std::wstring& name, std::wstring* renamed);

}  // namespace tq::thumbnail
