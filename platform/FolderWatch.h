#pragma once
// Change notifications for a set of folders through inotify: files and
// folders in them renamed (the two halves of a move paired by their cookie),
// deleted or written. A move whose other half lies outside the watched
// folders reads as a deletion (moved away) or an update (moved in). It belongs to the thread that created it, which must
// run a Qt event loop; the handler is called there.
#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <string>

class QSocketNotifier;

namespace platform {

struct FolderChange {
  enum Kind { kRenamed, kDeleted, kUpdated };
  Kind kind = kUpdated;
  bool folder = false;  // the entry is a folder
  std::string path;     // the entry (its old path for kRenamed)
  std::string newPath;  // kRenamed only
};

class FolderWatch : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(const FolderChange& change)>;

  // Without inotify (no descriptors left) the watch reports nothing.
  explicit FolderWatch(Handler handler);
  ~FolderWatch() override;

  // Follows exactly these folders from now on; folders that do not exist
  // are skipped.
  void SetFolders(const std::set<std::string>& folders);
  const std::map<std::string, int>& Folders() const { return watches_; }

  // Reads and reports what is waiting now (also called by the notifier).
  void ReadEvents();
  // Stops watching and reporting, also for the rest of a report in
  // progress: the handler may close the watch and delete it later.
  void Close();

 private:
  Handler handler_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  std::map<std::string, int> watches_;  // folder -> watch descriptor
  std::map<int, std::string> folderOf_;
};

}  // namespace platform
