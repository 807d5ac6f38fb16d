#pragma once
// The system's reason for a failed file operation in the user's words: the
// one table of wordings that every message of the program uses.
#include <QString>
#include <string>

#include "base/TqBase.h"

namespace scanner {

// What the path of a failed operation was, for the errors that blame a
// place (a missing entry, a file where a folder belongs): the message names
// that place, not another.
enum class FailedPlace {
  kSaveFolder,  // a new file in the save folder (captures, combined and composed pictures)
  kFile,        // the file the command works on (turn, rename, delete, print)
  kTrash,       // the Trash a deleted file was to go into
  kFolder,      // a folder the user chose (a print into a file)
};

// The system's error `error` (errno) in the program's language where it is a
// common one, else the system's own text; without an error number (0), the
// SDK's result code `result`. `place` words ENOENT and ENOTDIR.
QString SystemReason(int error, TqResult result, FailedPlace place = FailedPlace::kSaveFolder);

// `text` with the system's reason for `error` after it as every failure of
// the program tells it ("无法旋转“a.jpg”!：只读文件系统"); `text` alone when
// no reason is known (0).
QString WithSystemReason(const QString& text, int error, FailedPlace place = FailedPlace::kSaveFolder);

// Why the file at `path` gives no picture: it is gone, cannot be read, is
// no regular file, or holds no picture the program can decode. Empty when it
// reads as a picture now. Touches the file system and the SDK's decoder: ask
// it once a command has failed, where the user waits anyway.
QString PictureReadFailure(const std::wstring& path);

// The reason a picture that did not load gives: PictureReadFailure, or the
// picture is damaged where the file itself opens as one.
QString PictureNotLoadedReason(const std::wstring& path);

}  // namespace scanner
