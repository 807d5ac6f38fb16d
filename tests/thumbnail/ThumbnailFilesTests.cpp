// The strip and the file system: renaming in place, and following files and
// folders renamed, deleted or rewritten by others.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailShellChanges.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/Text.h"
#include "support/TestEnv.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace tq::thumbnail;

// Paths are kept wide; the std::filesystem calls here are given UTF-8 byte strings.
std::string Native(const std::wstring& path) { return platform::WideToUtf8(path); }

class ThumbnailRename : public StripTest {
 protected:
  // Opens the box over the current tile, types `name` and applies it.
  void RenameCurrentTo(const std::wstring& name) {
    // Enabling opens the box over the current tile. Disabling applies the text in it, then hides
    // and empties the box.
    ASSERT_EQ(TqEnableThumbnailCurrentItemRename(strip_), TQ_OK);
    QLineEdit* box = strip_->window->RenameBox();
    ASSERT_TRUE(box->isVisible());
    box->setText(QString::fromStdWString(name));
    ASSERT_EQ(TqDisableThumbnailCurrentItemRename(strip_), TQ_OK);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(box->text().isEmpty());
  }
};

TEST_F(ThumbnailRename, OpensOverTheNameWithTheStemSelected) {
  // With no tiles there is no current tile to rename.
  EXPECT_EQ(TqEnableThumbnailCurrentItemRename(strip_), TQ_E_NOT_READY);
  const std::wstring file = Touch(L"scan.01.jpg");
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  ASSERT_EQ(TqEnableThumbnailCurrentItemRename(strip_), TQ_OK);
  QLineEdit* box = strip_->window->RenameBox();
  EXPECT_EQ(box->text(), QStringLiteral("scan.01.jpg"));
  // Only the part before the last dot is selected, so typing keeps the ".jpg" extension.
  EXPECT_EQ(box->selectedText(), QStringLiteral("scan.01"));
  EXPECT_EQ(box->geometry(), QRect(10, 101 - 38, 74, 38));
}

// Each refused name changes nothing and is reported with its reason, from
// the event loop once the call that applied it has returned.
TEST_F(ThumbnailRename, RefusedNamesChangeNothingAndAreReportedWithTheirReason) {
  const std::wstring file = Touch(L"a.jpg");
  Touch(L"b.jpg");
  TqCreateDir((Folder() + L"/sub").c_str());
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  const std::pair<std::wstring, int> refused[] = {
      {L"b.jpg", EEXIST},  {L"sub/a.jpg", EINVAL}, {L"../a.jpg", EINVAL}, {L"..", EINVAL}, {L".", EINVAL},
      // The box takes 259 characters of it: more than a file system's 255 bytes.
      {std::wstring(300, L'n') + L".jpg", ENAMETOOLONG},
  };
  for (const auto& [name, reason] : refused) {
    SCOPED_TRACE(platform::WideToUtf8(name));
    events_.clear();
    RenameCurrentTo(name);
    // No report comes back inside the call that applied the name; it arrives only once the event
    // loop runs.
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(tqtest::PumpUntil([&] { return !events_.empty(); }));
    EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{TQ_THUMBNAIL_EVENT_RENAME_FAILED, reason}}));
    EXPECT_EQ(PathOf(0), file);
    EXPECT_TRUE(fs::exists(Native(file)));
  }
  // "sub/a.jpg" was refused, so nothing was moved into the subfolder.
  EXPECT_TRUE(fs::is_empty(Native(Folder() + L"/sub")));
  std::ifstream other(Native(Folder() + L"/b.jpg"));
  std::string content;
  other >> content;
  // The refused rename to "b.jpg" left the existing file's contents alone.
  EXPECT_EQ(content, "x");
  // The name left as it was, or an empty box, renames nothing and reports
  // nothing.
  events_.clear();
  RenameCurrentTo(L"a.jpg");
  ASSERT_EQ(TqEnableThumbnailCurrentItemRename(strip_), TQ_OK);
  // An empty box is applied the same way as the unchanged name: no rename and no report.
  strip_->window->RenameBox()->clear();
  ASSERT_EQ(TqDisableThumbnailCurrentItemRename(strip_), TQ_OK);
  // Gives any queued report time to arrive, so an empty events_ really means nothing was sent.
  tqtest::PumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(PathOf(0), file);
}

TEST_F(ThumbnailRename, NewNameAppliesToTheFileAndTheTile) {
  const std::wstring file = Touch(L"a.jpg");
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  // Spaces and non-ASCII characters go through both to the file name on disk and to the tile's
  // path.
  RenameCurrentTo(L"Receipt 2026 – März.jpg");
  const std::wstring renamed = Folder() + L"/Receipt 2026 – März.jpg";
  EXPECT_EQ(PathOf(0), renamed);
  EXPECT_TRUE(fs::exists(Native(renamed)));
  EXPECT_FALSE(fs::exists(Native(file)));
}

TEST_F(ThumbnailRename, ZoomWhileTheBoxIsOpenAppliesTheName) {
  const std::wstring file = Touch(L"a.jpg");
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  ASSERT_EQ(TqEnableThumbnailCurrentItemRename(strip_), TQ_OK);
  strip_->window->RenameBox()->setText(QStringLiteral("b.jpg"));
  // Zooming while the box is open applies the typed name, as closing the box would.
  ASSERT_EQ(TqSetThumbnailZoomIn(strip_), TQ_OK);
  EXPECT_EQ(PathOf(0), Folder() + L"/b.jpg");
}

class ThumbnailFolderWatch : public StripTest {
 protected:
  bool WaitFor(const std::function<bool()>& condition) { return tqtest::PumpUntil(condition); }
  // Looks for the event code anywhere in events_, whatever its parameter.
  bool Has(uint32_t event) const {
    for (const auto& [code, param] : events_)
      if (code == event) return true;
    return false;
  }
};

TEST_F(ThumbnailFolderWatch, RenamedAndDeletedFilesUpdateTheirTiles) {
  const auto paths = AddFiles(3);
  // A new file beside the listed ones is not listed by itself.
  Touch(L"new.txt");
  const std::wstring moved = Folder() + L"/moved.txt";
  fs::rename(Native(paths[0]), Native(moved));
  ASSERT_TRUE(WaitFor([&] { return PathOf(0) == moved; }));
  EXPECT_EQ(ItemCount(), 3);
  fs::remove(Native(paths[1]));
  ASSERT_TRUE(WaitFor([&] { return ItemCount() == 2; }));
  EXPECT_EQ(PathOf(1), paths[2]);
  // Deleting a file removes its tile and reports FILES_GONE, and the later tiles move up one
  // place.
  EXPECT_TRUE(Has(TQ_THUMBNAIL_EVENT_FILES_GONE));
  // Moved out of every watched folder reads as gone.
  const std::string outside = tqtest::TestDir() + "/outside";
  fs::create_directories(outside);
  fs::rename(Native(paths[2]), outside + "/2.txt");
  // A file moved to a folder no tile is in is treated the same as a deleted one.
  ASSERT_TRUE(WaitFor([&] { return ItemCount() == 1; }));
}

TEST_F(ThumbnailFolderWatch, RenamedFolderCarriesItsTiles) {
  const std::wstring folder = Folder() + L"/Img";
  ASSERT_EQ(TqCreateDir(folder.c_str()), TQ_OK);
  const std::wstring inside = folder + L"/x.txt";
  std::ofstream(Native(inside)) << "x";
  const std::wstring sibling = Touch(L"Img2.txt");
  ASSERT_EQ(TqAddThumbnailItem(strip_, inside.c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, sibling.c_str()), TQ_OK);
  // Only the tile inside the renamed folder follows it. "Img2.txt" shares the prefix "Img" but is
  // untouched, and a rename reports no event.
  fs::rename(Native(folder), Native(Folder() + L"/Renamed"));
  ASSERT_TRUE(WaitFor([&] { return PathOf(0) == Folder() + L"/Renamed/x.txt"; }));
  EXPECT_EQ(PathOf(1), sibling);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ThumbnailFolderWatch, RemovedFolderTakesOnlyItsOwnTiles) {
  const std::wstring folder = Folder() + L"/Img";
  const std::wstring other = Folder() + L"/Img2";
  ASSERT_EQ(TqCreateDir(folder.c_str()), TQ_OK);
  ASSERT_EQ(TqCreateDir(other.c_str()), TQ_OK);
  std::ofstream(Native(folder + L"/x.txt")) << "x";
  std::ofstream(Native(other + L"/x.txt")) << "x";
  ASSERT_EQ(TqAddThumbnailItem(strip_, (folder + L"/x.txt").c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, (other + L"/x.txt").c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, folder.c_str()), TQ_OK);
  fs::remove_all(Native(folder));
  // Removing "Img" takes both the tile for the folder and the tile inside it, 3 tiles down to 1.
  // The "Img2" tile stays.
  ASSERT_TRUE(WaitFor([&] { return ItemCount() == 1; }));
  EXPECT_EQ(PathOf(0), other + L"/x.txt");
  EXPECT_TRUE(Has(TQ_THUMBNAIL_EVENT_FILES_GONE));
}

TEST_F(ThumbnailFolderWatch, RewrittenImageGetsANewPicture) {
  const std::wstring photo = Jpeg(L"photo.jpg", 400, 300);
  ASSERT_EQ(TqAddThumbnailItem(strip_, photo.c_str()), TQ_OK);
  // Waits for the first picture so that the rewrite below is seen as a change to a finished tile.
  ASSERT_TRUE(LoaderIdle());
  Jpeg(L"photo.jpg", 300, 300);
  ASSERT_TRUE(WaitFor([&] {
    // The loader may be replacing the bitmap, so items is read under itemLock.
    std::lock_guard<std::mutex> lock(strip_->itemLock);
    return strip_->items[0]->bitmap.size() == QSize(144, 144);
  }));
}

TEST(ThumbnailPaths, FolderPrefixNeedsASeparator) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  };
  // A folder matches a path only when the path equals it or continues with a separator. Names are
  // compared case-sensitively, an empty folder matches nothing, and a folder ending in "/" matches
  // what lies under it.
  const Case cases[] = {{L"/d/Img/x.jpg", L"/d/Img", true}, {L"/d/Img2/x.jpg", L"/d/Img", false},
                        {L"/d/Img", L"/d/Img", true},       {L"/d/img/x.jpg", L"/d/Img", false},
                        {L"/d/Img/x.jpg", L"", false},      {L"/d/Img/x.jpg", L"/d/", true}};
  for (const Case& c : cases)
    EXPECT_EQ(PathInFolder(c.path, c.folder), c.inside) << platform::WideToUtf8(c.path) << " in "
                                                        << platform::WideToUtf8(c.folder);
}

}  // namespace

namespace {

// The caller ends the strip from inside its own event, as a program closing
// its window on a notification may.
void DestroyOnEvent(TqThumbnail strip, uint32_t, uint32_t, void* user) {
  // `user` points at the caller's variable for the strip. After the first event clears it, the
  // second deletion's event for the same strip is ignored.
  if (*static_cast<TqThumbnail*>(user) != strip) return;
  EXPECT_EQ(TqDestroyThumbnail(strip), TQ_OK);
  *static_cast<TqThumbnail*>(user) = nullptr;
}

TEST_F(ThumbnailFolderWatch, CallbackMayDestroyTheStrip) {
  // The fixture's strip is destroyed so that this test's strip is the only one receiving file
  // events.
  ASSERT_EQ(TqDestroyThumbnail(strip_), TQ_OK);
  strip_ = nullptr;
  TqThumbnail strip = nullptr;
  // The same variable serves as the callback's user data and as the place the new strip is
  // written.
  ASSERT_EQ(TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), TQ_THUMBNAIL_GRID, DestroyOnEvent, &strip, nullptr,
                              nullptr, nullptr, nullptr, &strip),
            TQ_OK);
  const std::wstring a = Touch(L"a.txt"), b = Touch(L"b.txt");
  ASSERT_EQ(TqAddThumbnailItem(strip, a.c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip, b.c_str()), TQ_OK);
  fs::remove(Native(a));
  fs::remove(Native(b));  // two deletions in one report; the first ends the strip
  ASSERT_TRUE(tqtest::PumpUntil([&] { return strip == nullptr; }));
  // Keeps the loop running after the destroy, so work already queued for the strip runs with it
  // gone.
  tqtest::PumpFor(std::chrono::milliseconds(20));
}

}  // namespace
