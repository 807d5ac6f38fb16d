#include "platform/LoadedProfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace platform {
namespace {

// File times come from a clock that moves in ticks (a few milliseconds on a
// local disk, up to two seconds on some file systems): two writes within one
// tick that leave the size alike look the same to stat(). Once the time is
// older than this, a later write shows as a later time.
constexpr time_t kTimeTickBoundSeconds = 3;

LoadedProfile::Stamp StampOf(const struct stat& info) {
  LoadedProfile::Stamp stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

LoadedProfile::Stamp StampAt(const std::string& path) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return {};
  return StampOf(info);
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Reads the whole file. It is opened without blocking, so a named pipe or a
// device put where the settings file belongs cannot stop the reader;
// anything but a regular file is no settings file. A lease on the file is
// waited for, as a plain open waits (only a lease makes such an open fail
// with EWOULDBLOCK). `fault` tells why a file is kUnreadable.
ProfileFileState ReadFileBytes(const std::string& path, std::string& bytes, LoadedProfile::Stamp& stamp,
                               ProfileFault& fault) {
  fault = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == EWOULDBLOCK) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    stamp = StampAt(path);
    if (error == ENOENT) return ProfileFileState::kMissing;
    fault = {ProfileFault::Kind::kSystem, error};
    return ProfileFileState::kUnreadable;
  }
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    stamp = StampAt(path);
    close(fd);
    return ProfileFileState::kNotAFile;
  }
  stamp = StampOf(info);
  if (static_cast<uint64_t>(info.st_size) > kMaxProfileBytes) {
    close(fd);
    fault.kind = ProfileFault::Kind::kTooLarge;
    fault.size = static_cast<uint64_t>(info.st_size);
    return ProfileFileState::kUnreadable;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fault = {ProfileFault::Kind::kSystem, errno};
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  close(fd);
  return fault.kind == ProfileFault::Kind::kNone ? ProfileFileState::kReadable : ProfileFileState::kUnreadable;
}

// Whether the regular file at `path` holds exactly `expected`, read a piece
// at a time: a check made for every key read must not cost a copy of the
// whole file.
bool HoldsBytes(const std::string& path, std::string_view expected) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info{};
  bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) == expected.size();
  char piece[1 << 16];
  size_t done = 0;
  while (same) {
    const ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && done == expected.size();
      break;
    }
    same = expected.substr(done, static_cast<size_t>(n)) == std::string_view(piece, static_cast<size_t>(n));
    done += static_cast<size_t>(n);
  }
  close(fd);
  return same;
}

bool HasLineBreak(std::wstring_view text) { return text.find_first_of(L"\r\n") != std::wstring_view::npos; }

bool WritableSectionName(std::wstring_view name) {
  return !HasLineBreak(name) && name.find(L']') == std::wstring_view::npos;
}

// A key that would read back as something else (a header, a comment, a key
// with a different name) is not written.
bool WritableKey(std::wstring_view key) {
  const size_t first = key.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos || key[first] == L'[' || key[first] == L';') return false;
  return !HasLineBreak(key) && key.find(L'=') == std::wstring_view::npos;
}

}  // namespace

bool LoadedProfile::Stamp::operator==(const Stamp& other) const {
  if (exists != other.exists) return false;
  return !exists || (device == other.device && inode == other.inode && size == other.size &&
                     modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

LoadedProfile LoadedProfile::Load(const std::string& path) {
  LoadedProfile profile;
  profile.path_ = path;
  const timespec loadedAt = Now();
  profile.state_ = ReadFileBytes(path, profile.bytes_, profile.stamp_, profile.fault_);
  std::string text;
  if (profile.state_ == ProfileFileState::kReadable) {
    const ProfileTextFault fault = DecodeProfileBytes(profile.bytes_, text, profile.encoding_);
    if (fault != ProfileTextFault::kNone) {
      profile.state_ = ProfileFileState::kUnreadable;
      profile.fault_.kind = ProfileFault::Kind::kText;
      profile.fault_.text = fault;
    }
  }
  if (profile.state_ == ProfileFileState::kReadable)
    profile.document_ = ProfileDocument::Parse(text, profile.encoding_);
  profile.Settle(loadedAt);
  return profile;
}

void LoadedProfile::Settle(const timespec& checkedAt) {
  // Only a file that is there has bytes a rewrite in the same tick could change.
  settled_ = !stamp_.exists || checkedAt.tv_sec - stamp_.modified.tv_sec > kTimeTickBoundSeconds;
  if (settled_) std::string().swap(bytes_);
}

bool LoadedProfile::IsCurrent() {
  if (!(StampAt(path_) == stamp_)) return false;
  if (settled_) return true;
  const timespec checkedAt = Now();
  // A file read whole (its text usable or not) is compared byte for byte.
  if (state_ == ProfileFileState::kReadable || fault_.kind == ProfileFault::Kind::kText) {
    if (!HoldsBytes(path_, bytes_)) return false;
  } else {
    std::string bytes;
    Stamp stamp;
    ProfileFault fault;
    if (ReadFileBytes(path_, bytes, stamp, fault) != state_ || !(stamp == stamp_)) return false;
  }
  Settle(checkedAt);
  return true;
}

const ProfileLine* LoadedProfile::FindEntry(std::wstring_view section, std::wstring_view key) const {
  const int header = document_.FindSection(section);
  const int entry = header < 0 ? -1 : document_.FindEntry(header, key);
  return entry < 0 ? nullptr : &document_.Lines()[static_cast<size_t>(entry)];
}

bool LoadedProfile::Change(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  if (!section) return false;
  const std::wstring_view sectionName(section);
  if (!WritableSectionName(sectionName) || (key && !WritableKey(key)) || (value && HasLineBreak(value))) return false;
  if (!key)
    changed_ = document_.RemoveSection(sectionName) || changed_;
  else if (!value)
    changed_ = document_.RemoveEntry(sectionName, key) || changed_;
  else
    changed_ = document_.SetEntry(sectionName, key, value) || changed_;
  return true;
}

bool LoadedProfile::Save() {
  if (!changed_) return true;
  // Something that is not a settings file, or one that could not be read
  // whole, is left alone rather than replaced by a file holding only the
  // changes.
  if (state_ != ProfileFileState::kReadable && state_ != ProfileFileState::kMissing) return false;
  std::string stored = EncodeProfileBytes(document_.Serialize(), encoding_);
  // A file the next read would refuse as too large would never be read
  // again, nor written: it is not made.
  if (stored.size() > kMaxProfileBytes) {
    fault_ = {ProfileFault::Kind::kWouldBeTooLarge, 0, stored.size()};
    errno = EFBIG;
    return false;
  }
  errno = 0;
  if (!WriteFileAtomically(path_, stored.data(), stored.size())) {
    const int error = errno;
    fault_ = {ProfileFault::Kind::kSystem, error != 0 ? error : EIO};
    errno = fault_.error;
    return false;
  }
  const timespec writtenAt = Now();
  fault_ = {};
  changed_ = false;
  state_ = ProfileFileState::kReadable;
  stamp_ = StampAt(path_);
  bytes_ = std::move(stored);
  Settle(writtenAt);
  return true;
}

}  // namespace platform
