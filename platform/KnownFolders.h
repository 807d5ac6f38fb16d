#pragma once
// The folders the suite keeps its files in, after the XDG conventions.
#include <string>

namespace platform {

// $HOME, else the home folder of the user's account entry.
std::string HomeFolder();

// Settings: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigFolder();

// Temporary files: $TMPDIR when it is an absolute path, else /tmp. Always
// ends with '/', as callers append file names directly.
std::string TempFolder();

// The user's documents: what `xdg-user-dir DOCUMENTS` names, else
// ~/Documents (also when the tool only answers with the home folder, which it
// does when no documents folder is configured).
std::string DocumentsFolder();

// A folder only this user can enter, for lock files and sockets:
// $XDG_RUNTIME_DIR, else <temp>/tq-<uid>, created 0700 on first use. Empty
// when no such folder can be had (a folder of that name owned by someone else
// or open to others is refused rather than used).
std::string RuntimeFolder();

// Creates `path` as a 0700 folder unless it exists, then checks that it is a
// real folder (not a link) owned by this user and closed to others.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace platform
