#include "platform/FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kEvents = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CLOSE_WRITE | IN_ONLYDIR;

// The first half of a move, waiting for its other half.
struct PendingMove {
  uint32_t cookie;
  size_t change;  // index into the changes of this read
};

}  // namespace

FolderWatch::FolderWatch(Handler handler) : handler_(std::move(handler)) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
}

FolderWatch::~FolderWatch() { Close(); }

void FolderWatch::Close() {
  if (notifier_) {
    // Possibly closed from inside the notifier's own signal.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
  }
  notifier_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  watches_.clear();
  folderOf_.clear();
}

void FolderWatch::SetFolders(const std::set<std::string>& folders) {
  if (fd_ < 0) return;
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (folders.count(it->first)) {
      ++it;
      continue;
    }
    // Two folder names can share one watch (one folder reached twice).
    const int wd = it->second;
    it = watches_.erase(it);
    bool shared = false;
    for (const auto& [name, other] : watches_) shared = shared || other == wd;
    if (!shared) {
      ::inotify_rm_watch(fd_, wd);
      folderOf_.erase(wd);
    }
  }
  for (const std::string& folder : folders) {
    if (watches_.count(folder)) continue;
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
    if (wd < 0) continue;
    watches_[folder] = wd;
    folderOf_.emplace(wd, folder);
  }
}

void FolderWatch::ReadEvents() {
  if (fd_ < 0) return;
  alignas(inotify_event) char buffer[16384];
  std::vector<FolderChange> changes;
  std::vector<PendingMove> moves;
  for (;;) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
      offset += sizeof(inotify_event) + event->len;
      const auto folder = folderOf_.find(event->wd);
      if (folder == folderOf_.end() || event->len == 0) continue;
      const std::string path = folder->second + (folder->second == "/" ? "" : "/") + event->name;
      FolderChange change;
      change.folder = (event->mask & IN_ISDIR) != 0;
      change.path = path;
      if (event->mask & IN_MOVED_FROM) {
        change.kind = FolderChange::kDeleted;  // unless its other half arrives
        moves.push_back({event->cookie, changes.size()});
        changes.push_back(change);
      } else if (event->mask & IN_MOVED_TO) {
        bool paired = false;
        for (PendingMove& move : moves) {
          if (move.cookie != event->cookie || move.cookie == 0) continue;
          FolderChange& first = changes[move.change];
          first.kind = FolderChange::kRenamed;
          first.newPath = path;
          move.cookie = 0;
          paired = true;
          break;
        }
        // Moved in from a folder nobody watches: new contents under this name.
        if (!paired) {
          change.kind = FolderChange::kUpdated;
          changes.push_back(change);
        }
      } else if (event->mask & IN_DELETE) {
        change.kind = FolderChange::kDeleted;
        changes.push_back(change);
      } else if (event->mask & IN_CLOSE_WRITE) {
        change.kind = FolderChange::kUpdated;
        changes.push_back(change);
      }
    }
  }
  // A move whose other half went to a folder nobody watches reads as gone.
  for (const FolderChange& change : changes) {
    if (fd_ < 0) return;  // closed by the handler
    handler_(change);
  }
}

}  // namespace platform
