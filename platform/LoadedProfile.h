#pragma once
// A settings file read once and kept parsed, for a program that reads many
// keys and writes many back: reads are answered from memory, and the changes
// reach the file in one atomic replacement when saved, however large the
// file. The read and write rules are those of ProfileFile.h, which is built
// on this.
//
// Not thread-safe: a caller that shares one guards it.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/ProfileDocument.h"
#include "platform/ProfileEncoding.h"
#include "platform/ProfileFile.h"

namespace platform {

// The largest settings file read, and so the largest one written: a file
// the next start would refuse is never left behind.
inline constexpr uint64_t kMaxProfileBytes = uint64_t{16} << 20;

// Why a file was not read as a settings file, or not written.
struct ProfileFault {
  enum class Kind {
    kNone,
    kSystem,           // the system's error `error` (errno) in opening, reading or replacing it
    kTooLarge,         // `size` bytes, more than kMaxProfileBytes
    kWouldBeTooLarge,  // with the changes it would be `size` bytes, more than kMaxProfileBytes
    kText,             // `text` says how its bytes are no settings text
  };
  Kind kind = Kind::kNone;
  int error = 0;
  uint64_t size = 0;
  ProfileTextFault text = ProfileTextFault::kNone;
};

class LoadedProfile {
 public:
  // Reads the file at `path`. Anything but a readable settings file loads as
  // an empty document, with State() telling what was found.
  static LoadedProfile Load(const std::string& path);

  const std::string& Path() const { return path_; }
  ProfileFileState State() const { return state_; }
  // Why the file was not read (State() kUnreadable), or, after a Save()
  // that failed on a file that was read, why it was not written.
  const ProfileFault& Fault() const { return fault_; }
  const ProfileDocument& Document() const { return document_; }
  // The entry line of `key` in the first section called `section`, or null.
  const ProfileLine* FindEntry(std::wstring_view section, std::wstring_view key) const;

  // True while the file at the path is the one loaded: the same file, size
  // and modification time, and, while that time is too recent to tell two
  // writes within one tick of the file system's clock apart, the same bytes.
  bool IsCurrent();

  // WriteProfileString's change, made in memory: a null `value` removes the
  // key, a null `key` the section; the value the key holds already changes
  // nothing. False, with nothing changed, for what WriteProfileString
  // refuses for its arguments.
  bool Change(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  bool Changed() const { return changed_; }

  // Replaces the file with the changed document, in the form it came in.
  // True when nothing was changed or the file was written; false, the
  // changes then kept, when the path holds no usable settings file
  // (kNotAFile, kUnreadable: it is left as it is), when the file would grow
  // beyond kMaxProfileBytes (it is left as it is, Fault() kWouldBeTooLarge),
  // or when it could not be replaced (Fault() kSystem, with errno set too).
  bool Save();

  // The identity of what is at a path, as far as a later look can tell.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const;
  };

 private:
  void Settle(const timespec& checkedAt);

  std::string path_;
  ProfileFileState state_ = ProfileFileState::kMissing;
  ProfileFault fault_;
  ProfileEncoding encoding_ = ProfileEncoding::kUtf8;
  ProfileDocument document_;
  Stamp stamp_;
  std::string bytes_;     // the file as read, kept until its time is settled
  bool settled_ = false;  // the modification time alone tells a later write
  bool changed_ = false;
};

}  // namespace platform
