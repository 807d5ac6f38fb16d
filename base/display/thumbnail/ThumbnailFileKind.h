#pragma once
// What a listed path is, told by the file system and its extension: it
// decides the icon a tile shows, and whether the loader makes a picture.
#include <string>

namespace tq::thumbnail {

// In the order of the icons (resources 128 + kind).
enum class FileKind { kOther = 0, kFolder, kImage, kVideo, kPdf, kDocument, kSpreadsheet, kText };
constexpr int kFileKindCount = 8;

// A folder when the path names one; otherwise, for an existing entry that
// is not a folder, the kind of its extension (any case); anything else,
// including a path where nothing exists, is kOther.
FileKind ClassifyPath(const std::wstring& path);

// True when something exists at the path (a dangling link counts as gone).
bool PathExists(const std::wstring& path);

}  // namespace tq::thumbnail
