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

// The system's error `error` (errno) in the program's language: words of
// its own for every error a file, print or network command meets, else
// "系统错误 (errno N)" (never the system's English text); without an error
// number (0), the SDK's result code `result`. `place` words ENOENT and
// ENOTDIR.
QString SystemReason(int error, TqResult result, FailedPlace place = FailedPlace::kSaveFolder);

// The reason a file could not be made in the save folder `folder` (a
// capture's pictures, a barcode's text, a recording), which the message
// names nowhere else: a folder that is missing or no folder is named ("保存路径“/a/Image”
// 不是文件夹"), or the file that stands in its way higher up its path
// ("保存路径中的“/a”不是文件夹"); any other reason as SystemReason words it.
QString SaveFolderReason(int error, TqResult result, const std::wstring& folder);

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
