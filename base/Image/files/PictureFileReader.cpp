/*
 * Reads a picture file in pieces through one non-blocking descriptor. Open checks the file and
 * reads up to 64 KiB into head_. Later reads are served from head_ where they fall inside it, and
 * from pread beyond it. ExtendHead grows head_ on demand, and ReadAt and ReadAll both rest on
 * ReadFromFile. Open must succeed first, since reads use fd_ and size_.
 */
#include "Image/files/PictureFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace tq {
namespace {

// Larger files are not pictures the decoders take.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{1} << 31;
// Open reads this much into the head; a 10 KiB file gives a 10 KiB head.
constexpr uint64_t kHeadBytes = 64 * 1024;

}  // namespace

PictureFileReader::~PictureFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

TqResult PictureFileReader::Open(const std::string& path) {
  // Opened without blocking, so a named pipe with no writer is refused at
  // once rather than waited on.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return TQ_E_NOT_DECODABLE;
  struct stat info {};
  // On these failures fd_ stays open, and the destructor closes it.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<uint64_t>(info.st_size) > kMaxPictureFileBytes)
    return TQ_E_NOT_DECODABLE;
  size_ = static_cast<uint64_t>(info.st_size);
  try {
    head_.reserve(static_cast<size_t>(std::min(size_, kHeadBytes)));
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  return ExtendHead(kHeadBytes) ? TQ_OK : TQ_E_NOT_DECODABLE;
}

bool PictureFileReader::ExtendHead(uint64_t count) {
  // Capped at the file size, so asking for 64 KiB of a 10 KiB file reads just the 10 KiB.
  const uint64_t wanted = std::min(count, size_);
  if (wanted <= head_.size()) return true;
  const size_t had = head_.size();
  try {
    head_.resize(static_cast<size_t>(wanted));
  } catch (const std::bad_alloc&) {
    head_.resize(had);
    return false;
  }
  // Only the new tail is read; a short read rolls head_ back, so Head() never holds unread zeros.
  if (ReadFromFile(had, head_.data() + had, head_.size() - had) == head_.size() - had) return true;
  head_.resize(had);
  return false;
}

size_t PictureFileReader::ReadAt(uint64_t offset, uint8_t* to, size_t size) {
  size_t done = 0;
  // What the head holds comes from there.
  if (offset < head_.size()) {
    // For a 65536-byte head, offset 65000 and size 1000: 536 bytes come from the head and the
    // other 464 from the file at 65536.
    done = std::min(size, head_.size() - static_cast<size_t>(offset));
    std::memcpy(to, head_.data() + offset, done);
  }
  return done + ReadFromFile(offset + done, to + done, size - done);
}

size_t PictureFileReader::ReadFromFile(uint64_t offset, uint8_t* to, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, to + done, size - done, static_cast<off_t>(offset + done));
    // Interrupted reads retry; an error or end of file ends the loop, and the short count tells
    // the caller.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

TqResult PictureFileReader::ReadAll(std::vector<uint8_t>& bytes) {
  try {
    // Sized by the length seen at Open.
    bytes.resize(static_cast<size_t>(size_));
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  // Failed, or shrank while being read.
  return ReadAt(0, bytes.data(), bytes.size()) == bytes.size() ? TQ_OK : TQ_E_NOT_DECODABLE;
}

}  // namespace tq
