// Trashing a tile's file, through each entry point, beside the plain tools:
// `mv` where a move fails, `gio trash` for which Trash takes a file, what
// its record says and the modes of the folders made.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/Spawn.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "support/BindMount.h"
#include "support/Ext4Disk.h"
#include "support/TestEnv.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

namespace fs = std::filesystem;

using ThumbnailExports = StripTest;

// A way into the Trash: the errno of a failure, 0 when trashed.
struct TrashEntry {
  const char* name;
  std::function<int(const std::string&)> trash;
};

// The platform call and the strip's removal of a tile.
std::vector<TrashEntry> TrashEntries(TqThumbnail strip) {
  return {
      {"MoveToTrash", [](const std::string& path) { return platform::MoveToTrash(path) ? 0 : errno; }},
      {"strip",
       [strip](const std::string& path) {
         EXPECT_EQ(TqRemoveThumbnailAllItems(strip, TQ_THUMBNAIL_KEEP_FILE), TQ_OK);
         EXPECT_EQ(TqAddThumbnailItem(strip, platform::Utf8ToWide(path).c_str()), TQ_OK);
         errno = 0;
         return TqRemoveThumbnailItem(strip, 0, TQ_THUMBNAIL_TRASH_FILE) == TQ_OK ? 0 : errno;
       }},
  };
}

std::string UidTrash() { return "/.Trash-" + std::to_string(getuid()); }

// Trashing on each kind of mount, through each entry point, beside a plain
// `mv` of a twin file out of that folder into another mount (what moving it
// to the home Trash would be). A folder bound elsewhere is the same disk
// under another mount: a rename out of it fails with EXDEV, so its file goes
// to the bound folder's own Trash; bound read-only, that Trash cannot be
// made, and the reason told is the read-only mount, as `mv` tells it, not
// the cross-device link.
TEST_F(ThumbnailExports, TrashingOnEachMountFailsOnlyWhereAMoveFailsAndForItsReason) {
  const std::string own = tqtest::TestDir() + "/mounts";
  tqtest::BindMount bound(own + "/bound");
  tqtest::BindMount boundReadOnly(own + "/bound-read-only");
  if (!bound.mounted()) GTEST_SKIP() << bound.error();
  if (!boundReadOnly.MakeReadOnly()) GTEST_SKIP() << boundReadOnly.error();
  const struct {
    const char* name;
    std::string folder;  // where the file is listed
    std::string source;  // where it is written (the bound folder's source)
    int error;           // 0: trashed
    std::string trash;   // where it goes
  } rows[] = {
      {"a folder on the home's mount", own + "/plain", own + "/plain", 0, platform::HomeTrashFolder()},
      {"a folder bound elsewhere", bound.path(), own + "/bound", 0, bound.path() + UidTrash()},
      {"a folder bound read-only", boundReadOnly.path(), own + "/bound-read-only", EROFS, ""},
  };
  const std::string moved = tqtest::TestDir() + "/moved";
  fs::create_directories(moved);
  for (const auto& row : rows) {
    for (const auto& entry : TrashEntries(strip_)) {
      SCOPED_TRACE(std::string(row.name) + ", " + entry.name);
      const std::string name = std::string(entry.name) + ".txt";
      fs::create_directories(row.source);
      std::ofstream(row.source + "/" + name) << "x";
      std::ofstream(row.source + "/twin-" + name) << "x";
      const platform::ProgramResult mv = platform::RunProgram(
          {"sh", "-c", "mv -- \"$0\" \"$1\" 2>&1", row.folder + "/twin-" + name, moved}, 4096, 30000);
      errno = 0;
      const int error = entry.trash(row.folder + "/" + name);
      EXPECT_EQ(error, row.error) << std::strerror(error);
      EXPECT_EQ(mv.exitCode == 0, error == 0) << mv.output;
      EXPECT_EQ(fs::exists(row.folder + "/" + name), error != 0);
      if (error != 0) {
        EXPECT_NE(mv.output.find(std::strerror(error)), std::string::npos) << mv.output;
      } else {
        EXPECT_TRUE(fs::exists(row.trash + "/files/" + name));
        EXPECT_TRUE(fs::exists(row.trash + "/info/" + name + ".trashinfo"));
      }
    }
  }
}

// The desktop's own tool, on the same environment (HOME, XDG_DATA_HOME) and
// umask as this process.
int TrashWithGio(const std::string& path) {
  const platform::ProgramResult gio =
      platform::RunProgram({"sh", "-c", "gio trash -- \"$0\" 2>&1", path}, 4096, 30000);
  EXPECT_EQ(gio.exitCode, 0) << gio.output;
  return gio.exitCode == 0 ? 0 : EIO;
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

std::string ModeOf(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

std::string ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? ModeOf(info.st_mode) : "none";
}

// The mount point holding the real folder `path`: the highest folder on its
// device.
fs::path MountPointOf(fs::path path) {
  struct stat here, above;
  while (path.has_parent_path() && path != path.parent_path() && ::stat(path.c_str(), &here) == 0 &&
         ::stat(path.parent_path().c_str(), &above) == 0 && here.st_dev == above.st_dev)
    path = path.parent_path();
  return path;
}

// What one trashing of the entry at `path` did, read back as a file
// manager reads it: the real folder of the Trash that holds it (the home
// Trash, or a .Trash-$uid above the folder it is listed in or above that
// folder's real place), its record's Path line, the modes of that Trash,
// the folders in it and the folder above it, and whether putting it back
// by the record (an absolute path, or one relative to the mount point of
// the Trash) brings the same kind of entry back where it was listed.
std::string DescribeTrashing(const std::string& path, bool trashed) {
  const std::string name = fs::path(path).filename().string();
  std::vector<fs::path> trashes{platform::HomeTrashFolder()};
  for (fs::path folder : {fs::path(path).parent_path(), fs::canonical(fs::path(path).parent_path())}) {
    for (;; folder = folder.parent_path()) {
      trashes.push_back(folder.string() + UidTrash());
      if (folder == folder.parent_path()) break;
    }
  }
  std::ostringstream text;
  text << "trashed " << trashed;
  for (fs::path trash : trashes) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(trash / "files" / name, error))) continue;
    trash = fs::canonical(trash);
    const fs::path file = trash / "files" / name;
    const bool link = fs::is_symlink(fs::symlink_status(file, error));
    std::string record;
    std::ifstream info(trash / "info" / (name + ".trashinfo"));
    for (std::string line; std::getline(info, line);)
      if (line.rfind("Path=", 0) == 0) record = line.substr(5);
    const fs::path back = record.rfind('/', 0) == 0 ? fs::path(record) : MountPointOf(trash) / record;
    const bool restored = !record.empty() && ::rename(file.c_str(), back.c_str()) == 0 &&
                          fs::is_symlink(fs::symlink_status(path, error)) == link &&
                          fs::exists(fs::symlink_status(path, error));
    // Nothing of it stays in the Trash for the next trashing to find.
    fs::remove(trash / "info" / (name + ".trashinfo"), error);
    fs::remove(file, error);
    text << ", into " << trash.string() << "\nPath=" << record << "\nmodes: above " << ModeOf(trash.parent_path())
         << ", trash " << ModeOf(trash) << ", files " << ModeOf(trash / "files") << ", info "
         << ModeOf(trash / "info") << "\nrestored by its Path " << restored;
    break;
  }
  return text.str();
}

// Where a file is trashed, with which record, and the modes of the Trash
// folders made, through each entry point and by `gio trash` on the same
// file in the same row: a folder on the home's disk, and a folder that is a
// link onto another disk (the user's Documents on a data disk), whose
// file goes to that disk's .Trash-$uid with a Path relative to its top
// folder. Folders made are 0700 whatever the umask; folders already there
// keep their modes. A file that is itself a link is trashed as the link.
TEST_F(ThumbnailExports, TrashingPutsTheFileWhereGioTrashPutsItWithTheSameRecordAndModes) {
  tqtest::Ext4Disk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.error();
  const std::string home = tqtest::TestDir();
  const std::string homeTrash = platform::HomeTrashFolder();
  const std::string diskTrash = disk.path() + UidTrash();
  const std::string plain = home + "/plain";
  const std::string documents = home + "/Documents/TqScanner/Image";
  fs::create_directories(plain);
  fs::create_directories(disk.path() + "/Docs/TqScanner/Image");
  fs::create_directory_symlink(disk.path() + "/Docs", home + "/Documents");
  const std::string onDisk = disk.path() + "/Docs/picture-on-disk.jpg";
  std::ofstream(onDisk) << "x";
  const struct {
    const char* name;
    std::string folder;                // where the file is listed
    bool link;                         // the file is a link onto a file on the other disk
    std::vector<std::string> absent;   // removed before each trashing, so made afresh
    std::vector<std::string> there;    // made before each trashing with mode 0755
  } rows[] = {
      {"a folder on the home's disk", plain, false, {homeTrash}, {}},
      {"a folder on the home's disk, its Trash there", plain, false, {homeTrash},
       {homeTrash, homeTrash + "/files", homeTrash + "/info"}},
      {"a folder on the home's disk, no data folder yet", plain, false, {home + "/data"}, {}},
      {"a link on the home's disk onto a file on another disk", plain, true, {homeTrash}, {}},
      {"a folder that is a link onto another disk", documents, false, {diskTrash}, {}},
      {"a folder that is a link onto another disk, its .Trash-$uid there", documents, false, {diskTrash},
       {diskTrash}},
  };
  // gio first: what it did is what each entry point must do.
  std::vector<TrashEntry> entries = TrashEntries(strip_);
  entries.insert(entries.begin(), {"gio trash", TrashWithGio});
  for (const mode_t mask : {022, 0}) {
    const ScopedUmask umask(mask);
    for (const auto& row : rows) {
      const std::string path = row.folder + "/picture.jpg";
      std::string expected;
      for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(row.name) + ", umask " + ModeOf(mask) + ", " + entry.name);
        for (const std::string& folder : row.absent) fs::remove_all(folder);
        for (const std::string& folder : row.there) {
          fs::create_directories(folder);
          fs::permissions(folder, fs::perms(0755));
        }
        fs::remove(path);
        if (row.link)
          fs::create_symlink(onDisk, path);
        else
          std::ofstream(path) << "x";
        const int error = entry.trash(path);
        const std::string trashed = DescribeTrashing(path, error == 0);
        if (expected.empty()) expected = trashed;
        EXPECT_EQ(trashed, expected);
      }
    }
  }
}

}  // namespace
