/*
 * Reads and writes the engine container format. AppendContainerMember builds one record in memory.
 * UnpackEngineContainer walks the file record by record, checks each header's name and size
 * against the bytes left, decodes the payload with InvertContainerWords and writes it out through
 * WriteMember. Both directions use the size field at offset 524, which is 4 reserved bytes plus
 * 260 two-byte name units.
 */
#include "recognition/common/EngineContainer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text.h"

namespace tq {
namespace {

// Reads exactly `size` bytes unless the file ends first; the count read.
size_t ReadFully(int fd, uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    // A read interrupted by a signal is retried; end of file or any other error ends the loop, and
    // the short count tells the caller.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool WriteFully(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 would otherwise loop for ever, so it counts as a failure like any
    // error.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The header's name up to its 0 unit; nothing when no 0 unit ends it.
bool HeaderName(const uint8_t* header, std::wstring& name) {
  const uint8_t* units = header + 4;
  for (size_t i = 0; i < kContainerNameUnits; ++i) {
    // Units are tested as little-endian pairs; a 0 unit at index 3 converts bytes 0 to 5, a
    // three-unit name.
    if (units[2 * i] == 0 && units[2 * i + 1] == 0) {
      name = platform::Utf16LeToWide(units, 2 * i);
      return true;
    }
  }
  return false;
}

// Writes the payload to `folder/name` through an exclusively created
// temporary file in the same folder and a rename.
bool WriteMember(const std::string& folder, const std::string& name, const uint8_t* data, size_t size) {
  const std::string target = folder + name;
  std::string temporary = folder + ".unpack-XXXXXX";
  // The temporary file is created exclusively in the same folder, so the rename stays on one file
  // system and replaces the target in one step.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0700) == 0 && WriteFully(fd, data, size);
  // The result of close is checked too; on any failure the temporary file is unlinked, so no
  // half-written member remains.
  ok = close(fd) == 0 && ok;
  if (ok && rename(temporary.c_str(), target.c_str()) == 0) return true;
  unlink(temporary.c_str());
  return false;
}

}  // namespace

void InvertContainerWords(std::span<uint8_t> bytes) {
  const size_t words = bytes.size() / 4;
  // words * 4 rounds down: for 10 bytes, bytes 0 to 7 are inverted and bytes 8 and 9 stay as they
  // are.
  for (size_t i = 0; i < words * 4; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

bool IsBareMemberName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  return name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

bool AppendContainerMember(const std::wstring& name, std::span<const uint8_t> payload,
                           std::vector<uint8_t>& container) {
  const std::string units = platform::WideToUtf16Le(name);
  // The name must leave room for its terminating 0 unit, so at most 259 units fit in the 260-unit
  // field.
  if (!IsBareMemberName(name) || units.size() / 2 >= kContainerNameUnits || payload.size() > UINT32_MAX) return false;
  const size_t start = container.size();
  // Zero-filling the header supplies the reserved bytes and the 0 units after the name.
  container.resize(start + kContainerHeaderBytes, 0);
  std::memcpy(container.data() + start + 4, units.data(), units.size());
  const auto size = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) container[start + 524 + i] = static_cast<uint8_t>(size >> (8 * i));
  container.insert(container.end(), payload.begin(), payload.end());
  // Only the payload just appended is encoded; the header and any earlier records are left
  // untouched.
  InvertContainerWords(std::span<uint8_t>(container).subspan(start + kContainerHeaderBytes));
  return true;
}

UnpackStatus UnpackEngineContainer(const std::string& folder, const std::string& containerPath,
                                   std::vector<std::string>* written) {
  const int fd = open(containerPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return UnpackStatus::kMissing;
  struct stat info{};
  // Only a regular file is accepted, so st_size is a real byte count that bounds every record.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return UnpackStatus::kMissing;
  }
  const uint64_t total = static_cast<uint64_t>(info.st_size);
  UnpackStatus status = UnpackStatus::kUnpacked;
  uint64_t position = 0;
  std::vector<uint8_t> payload;
  while (position < total) {
    uint8_t header[kContainerHeaderBytes];
    std::wstring wideName;
    if (total - position < kContainerHeaderBytes || ReadFully(fd, header, sizeof header) != sizeof header ||
        !HeaderName(header, wideName) || !IsBareMemberName(wideName)) {
      status = UnpackStatus::kDamaged;
      break;
    }
    position += kContainerHeaderBytes;
    const uint32_t size = ReadLe32(header + 524);
    // The size is checked against what the file holds before anything is
    // allocated, so a forged size can neither exhaust memory nor read short.
    if (size > total - position) {
      status = UnpackStatus::kDamaged;
      break;
    }
    payload.resize(size);
    if (ReadFully(fd, payload.data(), size) != size) {
      status = UnpackStatus::kDamaged;
      break;
    }
    position += size;
    InvertContainerWords(payload);
    const std::string name = platform::WideToUtf8(wideName);
    if (!WriteMember(folder, name, payload.data(), payload.size())) {
      status = UnpackStatus::kWriteFailed;
      break;
    }
    if (written) written->push_back(name);
  }
  close(fd);
  return status;
}

}  // namespace tq
