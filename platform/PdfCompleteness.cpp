#include "platform/PdfCompleteness.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The trailer with startxref and %%EOF lies within the file's last bytes.
constexpr off_t kTailBytes = 1024;
// A table this long would describe millions of objects: not ours to read.
constexpr off_t kLongestTable = 64 << 20;
// Enough for "<object> <generation> obj".
constexpr size_t kObjectHeadBytes = 32;

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  off_t Size() const {
    struct stat info {};
    return fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
  }
  // Up to `size` bytes from `offset` (fewer at the end of the file).
  std::string Read(off_t offset, size_t size) const {
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
      const ssize_t n = pread(fd_, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int fd_;
};

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

void SkipSpace(std::string_view text, size_t& at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
}

// A decimal number at `at` (no sign), moved past; false when there is none
// or it does not fit.
bool ReadNumber(std::string_view text, size_t& at, uint64_t& value) {
  const size_t start = at;
  value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (value > (UINT64_MAX - 9) / 10) return false;
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return at > start;
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.size() >= at && text.substr(at).substr(0, prefix.size()) == prefix;
}

// The offset that the last "startxref" of the tail names, -1 when the tail
// does not end the file as a finished one does.
off_t CrossReferenceOffset(std::string_view tail) {
  size_t end = tail.size();
  while (end > 0 && IsSpace(tail[end - 1])) --end;
  constexpr std::string_view kEnd = "%%EOF";
  if (end < kEnd.size() || tail.substr(end - kEnd.size(), kEnd.size()) != kEnd) return -1;
  const size_t keyword = tail.rfind("startxref");
  if (keyword == std::string_view::npos) return -1;
  size_t at = keyword + std::strlen("startxref");
  SkipSpace(tail, at);
  uint64_t offset = 0;
  if (!ReadNumber(tail, at, offset) || offset > static_cast<uint64_t>(INT64_MAX)) return -1;
  SkipSpace(tail, at);
  return at == end - kEnd.size() ? static_cast<off_t>(offset) : -1;
}

// Whether the object numbered `number` starts at `offset`.
bool ObjectStartsAt(const ReadOnlyFile& file, off_t offset, uint64_t number, uint64_t generation) {
  const std::string head = file.Read(offset, kObjectHeadBytes);
  size_t at = 0;
  uint64_t foundNumber = 0, foundGeneration = 0;
  if (!ReadNumber(head, at, foundNumber) || foundNumber != number) return false;
  SkipSpace(head, at);
  if (!ReadNumber(head, at, foundGeneration) || foundGeneration != generation) return false;
  SkipSpace(head, at);
  return StartsWith(head, at, "obj");
}

// Walks the table's subsections ("first count", then 20-byte entries) up
// to "trailer", checking every object in use.
bool TablePointsAtItsObjects(const ReadOnlyFile& file, std::string_view table, off_t fileSize) {
  size_t at = 0;
  if (!StartsWith(table, at, "xref")) return false;
  at += 4;
  for (;;) {
    SkipSpace(table, at);
    if (StartsWith(table, at, "trailer")) return true;
    uint64_t first = 0, count = 0;
    if (!ReadNumber(table, at, first)) return false;
    SkipSpace(table, at);
    if (!ReadNumber(table, at, count)) return false;
    SkipSpace(table, at);
    constexpr size_t kEntryBytes = 20;
    if (count > (table.size() - at) / kEntryBytes) return false;
    for (uint64_t i = 0; i < count; ++i, at += kEntryBytes) {
      const std::string_view entry = table.substr(at, kEntryBytes);
      size_t field = 0;
      uint64_t offset = 0, generation = 0;
      if (!ReadNumber(entry, field, offset) || field != 10 || entry[10] != ' ') return false;
      field = 11;
      if (!ReadNumber(entry, field, generation) || field != 16 || entry[16] != ' ') return false;
      if (entry[17] == 'f') continue;
      if (entry[17] != 'n' || offset >= static_cast<uint64_t>(fileSize)) return false;
      if (!ObjectStartsAt(file, static_cast<off_t>(offset), first + i, generation)) return false;
    }
  }
}

}  // namespace

bool IsCompletePdf(const std::string& path) {
  const ReadOnlyFile file(path);
  const off_t size = file.Size();
  if (size < 0 || file.Read(0, 5) != "%PDF-") return false;
  const off_t tailStart = size > kTailBytes ? size - kTailBytes : 0;
  const off_t table = CrossReferenceOffset(file.Read(tailStart, static_cast<size_t>(size - tailStart)));
  if (table < 0 || table >= size || size - table > kLongestTable) return false;
  return TablePointsAtItsObjects(file, file.Read(table, static_cast<size_t>(size - table)), size);
}

}  // namespace platform
