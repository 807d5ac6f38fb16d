/*
 * Manages engine members shared between processes. Load takes the named lock, joins the users file
 * through BecomeUser, unpacks only when no other process holds that file, and then runs the
 * caller's open. Unload runs close and StopBeingUser under the same lock. A process that finds
 * itself the only holder deletes the members.
 */
#include "recognition/common/PackedEngine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/sdk/SdkState.h"
#include "platform/Text.h"
#include "recognition/common/EngineContainer.h"
#include "recognition/common/EngineFolders.h"

namespace tq {

PackedEngineFiles::PackedEngineFiles(PackedEngineSpec spec) : spec_(std::move(spec)), lock_(spec_.lockName) {}

PackedEngineFiles::~PackedEngineFiles() {
  if (usersFd_ >= 0) close(usersFd_);
}

bool PackedEngineFiles::BecomeUser(bool& alone) {
  const std::string path = folder_ + "." + spec_.container + ".users";
  usersFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (usersFd_ < 0) return false;
  // Exclusive succeeds only when no other process holds it shared; all
  // changes of this lock happen under the named lock, so the step down to
  // shared cannot be overtaken.
  alone = flock(usersFd_, LOCK_EX | LOCK_NB) == 0;
  flock(usersFd_, LOCK_SH);
  return true;
}

void PackedEngineFiles::StopBeingUser() {
  if (usersFd_ < 0) return;
  // The exclusive lock succeeds only when no other process still holds the shared one, so only the
  // last user deletes; closing the descriptor drops this process's own lock.
  if (flock(usersFd_, LOCK_EX | LOCK_NB) == 0) DeleteMembers();
  close(usersFd_);
  usersFd_ = -1;
}

void PackedEngineFiles::DeleteMembers() const {
  for (const std::string& member : spec_.members) unlink((folder_ + member).c_str());
}

TqResult PackedEngineFiles::Load(const std::function<TqResult(const std::string& folder)>& open) {
  const std::wstring missing = L"未检测到" + platform::Utf8ToWide(spec_.container);
  folder_ = EngineTempFolder();
  if (folder_.empty()) {
    LogEngineMessage(missing);
    return TQ_E_NO_LIBRARY;
  }
  platform::NamedLockGuard guard(lock_);
  bool alone = true;
  if (!BecomeUser(alone)) {
    LogEngineMessage(missing);
    return TQ_E_NO_LIBRARY;
  }
  if (alone) {
    // Members left over from a process that never unloaded are removed first, so old and new files
    // are never mixed.
    DeleteMembers();
    const std::string container = LibraryFolder(spec_.section) + spec_.container;
    std::vector<std::string> written;
    if (UnpackEngineContainer(folder_, container, &written) != UnpackStatus::kUnpacked) {
      LogEngineMessage(missing);
      // The members this call already wrote are removed before the users lock is given up, so a
      // damaged container leaves no partial engine behind.
      for (const std::string& member : written) unlink((folder_ + member).c_str());
      StopBeingUser();
      return TQ_E_NO_LIBRARY;
    }
  }
  const TqResult result = open(folder_);
  if (result != TQ_OK) StopBeingUser();
  return result;
}

void PackedEngineFiles::Unload(const std::function<void()>& close) {
  platform::NamedLockGuard guard(lock_);
  close();
  StopBeingUser();
}

}  // namespace tq
