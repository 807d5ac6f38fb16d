/*
 * Classifies a path by asking stat whether it exists and whether it is a folder, then matching its
 * name against a fixed extension table, case-insensitively. PathExists makes the same stat call
 * without classifying the path.
 */
#include "display/thumbnail/ThumbnailFileKind.h"

#include <sys/stat.h>

#include <cwctype>
#include <string_view>

#include "platform/Text.h"

namespace tq::thumbnail {
namespace {

struct ExtensionKind {
  std::wstring_view extension;
  FileKind kind;
};

// The table is searched front to back and the first suffix that matches wins. Every entry is
// lowercase because only the path side is folded, so an uppercase entry here would never match.
constexpr ExtensionKind kExtensions[] = {
    {L".bmp", FileKind::kImage},       {L".dib", FileKind::kImage},      {L".rle", FileKind::kImage},
    {L".jpg", FileKind::kImage},       {L".jpe", FileKind::kImage},      {L".jpeg", FileKind::kImage},
    {L".png", FileKind::kImage},       {L".tif", FileKind::kImage},      {L".tiff", FileKind::kImage},
    {L".gif", FileKind::kImage},       {L".avi", FileKind::kVideo},      {L".wmv", FileKind::kVideo},
    {L".asf", FileKind::kVideo},       {L".flv", FileKind::kVideo},      {L".mkv", FileKind::kVideo},
    {L".mp4", FileKind::kVideo},       {L".mpeg", FileKind::kVideo},     {L".mpg", FileKind::kVideo},
    {L".3gp", FileKind::kVideo},       {L".pdf", FileKind::kPdf},        {L".doc", FileKind::kDocument},
    {L".docx", FileKind::kDocument},   {L".xls", FileKind::kSpreadsheet}, {L".xlsx", FileKind::kSpreadsheet},
    {L".txt", FileKind::kText},
};

// Compares the last tail.size() characters of text with tail, lowering only the text side. For
// example, "A.JPEG" ends with ".jpeg", but "a.jpeg" does not end with ".jpg", so each spelling
// needs its own entry.
bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view tail) {
  if (text.size() < tail.size()) return false;
  const std::wstring_view end = text.substr(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::towlower(static_cast<wint_t>(end[i])) != static_cast<wint_t>(tail[i])) return false;
  return true;
}

}  // namespace

bool PathExists(const std::wstring& path) {
  struct stat info;
  // An empty path is refused before any call, and other paths reach stat as UTF-8. stat follows
  // symbolic links, so a link whose target is gone fails.
  return !path.empty() && ::stat(platform::WideToUtf8(path).c_str(), &info) == 0;
}

FileKind ClassifyPath(const std::wstring& path) {
  struct stat info;
  // A failed stat returns before the extension is looked at, so a missing "x.png" is kOther, not
  // kImage.
  if (path.empty() || ::stat(platform::WideToUtf8(path).c_str(), &info) != 0) return FileKind::kOther;
  if (S_ISDIR(info.st_mode)) return FileKind::kFolder;
  for (const ExtensionKind& entry : kExtensions)
    if (EndsWithIgnoringCase(path, entry.extension)) return entry.kind;
  return FileKind::kOther;
}

}  // namespace tq::thumbnail
