#pragma once
// The user's Trash after the freedesktop.org Trash specification: a file or
// folder is moved into $XDG_DATA_HOME/Trash/files (default
// ~/.local/share/Trash) with a .trashinfo record of where it came from and
// when, so that file managers can show and restore it. A file on another
// mount (another file system, or a folder bound elsewhere with mount --bind,
// which a rename cannot leave) goes to that mount's own trash
// ($topdir/.Trash-$uid, $topdir its mount point, the record's path relative
// to it). The mount is the one of the entry's real folder: a file reached
// through a folder that is a link onto another disk goes to that disk's
// trash. Folders made for a trash get mode 0700; those already there keep
// theirs.
#include <string>

namespace platform {

// Moves the entry at `path` (never what a link points to) to the Trash.
// False when nothing is there or no trash on its mount takes it (a
// read-only or full disk, a read-only bind mount), with errno the system's
// reason (EROFS for a read-only mount); the entry then stays where it was.
bool MoveToTrash(const std::string& path);

// The home trash folder (holding files/ and info/).
std::string HomeTrashFolder();

}  // namespace platform
