/*
 * Feeds the same bytes to the file list block parser and the uri-list parser. A parsed block is
 * rebuilt and parsed again, and an empty name, a name longer than the input or a round trip that
 * differs returns false.
 */
#include "FileListFuzzEntry.h"

#include <QByteArray>

#include "display/thumbnail/ThumbnailFileList.h"

namespace filelistfuzz {

bool ParseEverything(const uint8_t* data, size_t size) {
  using namespace tq::thumbnail;
  const auto names = ParseFileListBlock({data, size});
  if (names) {
    for (const std::wstring& name : *names)
      if (name.empty() || name.size() > size) return false;
    // Whatever was read is written back and read again unchanged.
    const std::vector<uint8_t> rebuilt = BuildFileListBlock(*names);
    const auto again = ParseFileListBlock(rebuilt);
    if (!again || *again != *names) return false;
  }
  // The uri-list parse runs on every input, even when the block parse failed.
  const auto paths = ParseUriList(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  for (const std::wstring& path : paths)
    if (path.empty()) return false;
  return true;
}

}  // namespace filelistfuzz
