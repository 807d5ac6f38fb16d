// Tiles through the exports: adding, inserting, moving, removing with the
// file kept, deleted or trashed, states, checks, zoom events, refresh.
#include <gtest/gtest.h>

#include <QThread>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "display/thumbnail/ThumbnailStrip.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

bool Exists(const std::wstring& path) { return std::filesystem::exists(platform::WideToUtf8(path)); }

using ThumbnailExports = StripTest;

// A host that ends with exit() while its strip is alive (as the toolkit
// ends a program whose display went away) ends with the status it gave,
// as a process without a strip does.
TEST_F(ThumbnailExports, AHostThatExitsWithTheStripAliveEndsWithItsStatus) {
  // The threadsafe style runs each death-test child as a fresh run of this test binary rather than
  // a fork of a process that may already have the toolkit's threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The children leave the toolkit alive, and with it the font library's
  // cache: a leak check at their exit would report that, not the strip.
  const char* const options = std::getenv("ASAN_OPTIONS");
  // The old value is saved so it can be put back after both children run; the children inherit the
  // changed one.
  const bool hadOptions = options != nullptr;
  const std::string kept = hadOptions ? options : "";
  // With no earlier options, kept is empty and the value becomes ":detect_leaks=0".
  setenv("ASAN_OPTIONS", (kept + ":detect_leaks=0").c_str(), 1);
  AddFiles(3);
  // The comma expression destroys the strip and then exits with 3; the test fails if either step
  // crashes or changes the status. The empty pattern accepts any stderr text.
  EXPECT_EXIT((TqDestroyThumbnail(strip_), std::exit(3)), testing::ExitedWithCode(3), "") << "the strip destroyed";
  // Here exit runs its handlers while the strip still exists, the case the destroy call above does
  // not cover.
  EXPECT_EXIT(std::exit(3), testing::ExitedWithCode(3), "") << "the strip alive";
  // Restores the environment so tests that run later see the caller's sanitizer settings.
  if (hadOptions)
    setenv("ASAN_OPTIONS", kept.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

// Every call runs while the case array is built, so all of them run before any result is compared.
TEST_F(ThumbnailExports, ArgumentsAreCheckedBeforeAnyWork) {
  const std::wstring file = Touch(L"a.txt");
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  int32_t value = 0;
  wchar_t buffer[8];
  // Given to the position call below, which must refuse it as empty.
  const TqRect empty{10, 10, 10, 20};
  struct Case {
    const char* what;
    TqResult result;
    TqResult expected;
  };
  // Stays null unless a refused create still wrote a handle; checked after the loop.
  TqThumbnail made = nullptr;
  QWidget notShown;
  // From the cases: mode 0 and 4 are refused while 1 is accepted, zoom ratios -1 and 10001 are
  // refused while 4000 is accepted, and insert at 2 on a one-tile strip is past the end. An
  // address that did not come from create is reported like a null handle.
  const Case cases[] = {
      {"create: null out", TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), 1, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr), TQ_E_BAD_ARGUMENT},
      {"create: mode 0", TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), 0, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, &made), TQ_E_BAD_ARGUMENT},
      {"create: mode 4", TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), 4, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, &made), TQ_E_BAD_ARGUMENT},
      {"create: not a window", TqCreateThumbnail(reinterpret_cast<TqWnd>(&value), 1, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, &made), TQ_E_BAD_ARGUMENT},
      {"null handle", TqGetThumbnailItemCount(nullptr, &value), TQ_E_NULL_HANDLE},
      {"stale handle", TqGetThumbnailItemCount(reinterpret_cast<TqThumbnail>(&value), &value), TQ_E_NULL_HANDLE},
      {"count: null", TqGetThumbnailItemCount(strip_, nullptr), TQ_E_BAD_ARGUMENT},
      {"position: null", TqSetThumbnailPosition(strip_, nullptr), TQ_E_BAD_ARGUMENT},
      {"position: empty", TqSetThumbnailPosition(strip_, &empty), TQ_E_BAD_ARGUMENT},
      {"zoom ratio -1", TqSetThumbnailZoomRatio(strip_, -1), TQ_E_BAD_ARGUMENT},
      {"zoom ratio 10001", TqSetThumbnailZoomRatio(strip_, 10001), TQ_E_BAD_ARGUMENT},
      {"add: null", TqAddThumbnailItem(strip_, nullptr), TQ_E_BAD_ARGUMENT},
      {"add: empty", TqAddThumbnailItem(strip_, L""), TQ_E_BAD_ARGUMENT},
      {"add: missing", TqAddThumbnailItem(strip_, (Folder() + L"/none.jpg").c_str()), TQ_E_FILE_NOT_FOUND},
      {"insert: beyond", TqInsertThumbnailItem(strip_, file.c_str(), 2), TQ_E_BAD_ARGUMENT},
      {"remove: index", TqRemoveThumbnailItem(strip_, 1, 0), TQ_E_BAD_ARGUMENT},
      {"remove: mode", TqRemoveThumbnailItem(strip_, 0, 3), TQ_E_BAD_ARGUMENT},
      {"remove all: mode", TqRemoveThumbnailAllItems(strip_, -1), TQ_E_BAD_ARGUMENT},
      {"name: index", TqGetThumbnailItemFileName(strip_, -1, buffer, 8, &value), TQ_E_BAD_ARGUMENT},
      {"name: nothing to write", TqGetThumbnailItemFileName(strip_, 0, nullptr, 0, nullptr), TQ_E_BAD_ARGUMENT},
      {"name: too small", TqGetThumbnailItemFileName(strip_, 0, buffer, 8, nullptr), TQ_E_BAD_ARGUMENT},
      {"state: 2", TqSetThumbnailItemState(strip_, 0, 2), TQ_E_BAD_ARGUMENT},
      {"all states: -1", TqSetThumbnailAllItemsState(strip_, -1), TQ_E_BAD_ARGUMENT},
      {"get state: null", TqGetThumbnailItemState(strip_, 0, nullptr), TQ_E_BAD_ARGUMENT},
      {"check: index", TqSetThumbnailItemCheck(strip_, 1, 1), TQ_E_BAD_ARGUMENT},
      {"get check: null", TqGetThumbnailItemCheck(strip_, 0, nullptr), TQ_E_BAD_ARGUMENT},
      {"current: null", TqGetThumbnailCurrentItem(strip_, nullptr), TQ_E_BAD_ARGUMENT},
      {"refresh: index", TqRefreshThumbnailItem(strip_, 1), TQ_E_BAD_ARGUMENT},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // None of the four create calls handed out a handle.
  EXPECT_EQ(made, nullptr);
  // The one tile added first is still the only one, so no refused call changed the list.
  EXPECT_EQ(ItemCount(), 1);
}

// Each call except the visibility one must return TQ_E_WRONG_THREAD when made off the
// application's thread, including destroy.
TEST_F(ThumbnailExports, OtherThreadsAreRefusedAndChangeNothing) {
  const std::wstring file = Touch(L"a.txt");
  ASSERT_EQ(TqAddThumbnailItem(strip_, file.c_str()), TQ_OK);
  std::vector<TqResult> results;
  std::thread([&] {
    int32_t value = 0;
    wchar_t buffer[512];
    const TqRect rect{0, 0, 10, 10};
    // The results are filled on the worker thread; join() finishes before they are read, so there
    // is no race on the vector.
    results = {TqAddThumbnailItem(strip_, file.c_str()),
               TqRemoveThumbnailItem(strip_, 0, 0),
               TqRemoveThumbnailAllItems(strip_, 0),
               TqGetThumbnailItemCount(strip_, &value),
               TqGetThumbnailItemFileName(strip_, 0, buffer, 512, &value),
               TqSetThumbnailZoomIn(strip_),
               TqSetThumbnailPosition(strip_, &rect),
               TqSetThumbnailItemCheck(strip_, 0, 1),
               TqEnableThumbnailCurrentItemRename(strip_),
               TqRefreshThumbnailAllItems(strip_),
               TqDestroyThumbnail(strip_)};
    // Visibility is the one request taken from another thread; it returns TQ_OK at once and is not
    // in the results.
    EXPECT_EQ(TqSetThumbnailVisible(strip_, 1), TQ_OK);
    // Windows are made on the application's thread only.
    TqThumbnail made = nullptr;
    results.push_back(TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), 1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, &made));
    EXPECT_EQ(made, nullptr);
  }).join();
  // Every listed call, destroy and create among them, was refused.
  for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], TQ_E_WRONG_THREAD) << "call " << i;
  EXPECT_EQ(ItemCount(), 1);
  // No events arrived, since nothing was applied.
  EXPECT_TRUE(events_.empty());
}

// Visibility asked from other threads while the window thread makes and
// destroys strips: each call gives 0 or 4 and never wakes a strip that is
// gone; a request that arrived is applied on the window thread.
TEST_F(ThumbnailExports, VisibilityFromOtherThreadsRacingTheDestroy) {
  // Atomic so the callers read whichever handle the window thread made last. Between a Remake and
  // the store below, they can still pass a handle that was just destroyed.
  std::atomic<TqThumbnail> current{strip_};
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        // Each thread alternates show and hide, offset by its index; a handle already destroyed
        // must give TQ_E_NULL_HANDLE, nothing else.
        const TqResult r = TqSetThumbnailVisible(current.load(), (i + t) % 2);
        if (r != TQ_OK && r != TQ_E_NULL_HANDLE) ++unexpected;
      }
    });
  // Pumping for 0, 1 or 2 ms in turn shifts when the queued requests land relative to each
  // destroy.
  for (int round = 0; round < 150; ++round) {
    Remake(TQ_THUMBNAIL_ROW, 100, 80);
    current = strip_;
    tqtest::PumpFor(std::chrono::milliseconds(round % 3));
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(unexpected.load(), 0);

  // The request returns TQ_OK on the worker thread but only takes effect once the window thread
  // pumps its events, hence the wait.
  std::thread([&] { EXPECT_EQ(TqSetThumbnailVisible(strip_, 0), TQ_OK); }).join();
  EXPECT_TRUE(tqtest::PumpUntil([&] { return !strip_->window->isVisible(); }));
  std::thread([&] { EXPECT_EQ(TqSetThumbnailVisible(strip_, 1), TQ_OK); }).join();
  EXPECT_TRUE(tqtest::PumpUntil([&] { return strip_->window->isVisible(); }));
}

// Three 200-character parts under the test folder make a path of over 600 characters.
TEST_F(ThumbnailExports, FileNameLengthCanBeAskedFirst) {
  // Paths on this system run far beyond the 260 characters of old.
  std::wstring name(200, L'n');
  std::wstring deep = Folder();
  for (int i = 0; i < 3; ++i) deep += L"/" + name;
  ASSERT_EQ(TqCreateDir(deep.c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, deep.c_str()), TQ_OK);
  int32_t length = 0;
  // A null buffer of size 0 with a length out-pointer asks only for the size, which counts the
  // terminator.
  ASSERT_EQ(TqGetThumbnailItemFileName(strip_, 0, nullptr, 0, &length), TQ_OK);
  EXPECT_EQ(length, static_cast<int32_t>(deep.size() + 1));
  // Filled with '#' so any character the calls write can be seen; there are 8 spare slots past the
  // path.
  std::vector<wchar_t> buffer(deep.size() + 8, L'#');
  // One slot short is refused before anything is written, as the next line checks.
  EXPECT_EQ(TqGetThumbnailItemFileName(strip_, 0, buffer.data(), length - 1, nullptr), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(buffer[0], L'#');
  ASSERT_EQ(TqGetThumbnailItemFileName(strip_, 0, buffer.data(), length, nullptr), TQ_OK);
  EXPECT_EQ(std::wstring(buffer.data()), deep);
  // The copy ends at the terminator in slot length-1; slot length is left untouched.
  EXPECT_EQ(buffer[static_cast<size_t>(length)], L'#');
}

TEST_F(ThumbnailExports, AddSelectsOnlyTheNewTileAndMakesItCurrent) {
  const auto paths = AddFiles(3);
  EXPECT_EQ(ItemCount(), 3);
  EXPECT_EQ(Selected(), std::vector<int32_t>{2});
  EXPECT_EQ(Current(), 2);
  // Paths differ by case on this system: both are listed.
  const std::wstring upper = Touch(L"0.TXT");
  ASSERT_EQ(TqAddThumbnailItem(strip_, upper.c_str()), TQ_OK);
  EXPECT_EQ(ItemCount(), 4);
}

// An insert index is counted before the listed tile is taken out. Example: the tile at 1 inserted
// at 3 lands at 2, and inserting the tile at 0 at 4 (the count) lands at 3, the end.
TEST_F(ThumbnailExports, ListedPathsMoveInsteadOfBeingAddedTwice) {
  struct Case {
    const char* what;
    int32_t from;
    int32_t insertAt;  // -1: add
    int32_t landsAt;
  };
  const Case cases[] = {
      {"add moves to the end", 1, -1, 3},
      {"insert after its place lands one before", 1, 3, 2},
      {"insert before its place", 3, 1, 1},
      {"insert at its own place", 2, 2, 2},
      {"insert at the end", 0, 4, 3},
  };
  for (const Case& c : cases) {
    // Clears with the files kept, so each case starts again from four tiles.
    ASSERT_EQ(TqRemoveThumbnailAllItems(strip_, 0), TQ_OK);
    const auto paths = AddFiles(4);
    const std::wstring moved = paths[c.from];
    const TqResult result = c.insertAt < 0 ? TqAddThumbnailItem(strip_, moved.c_str())
                                           : TqInsertThumbnailItem(strip_, moved.c_str(), c.insertAt);
    ASSERT_EQ(result, TQ_OK) << c.what;
    EXPECT_EQ(ItemCount(), 4) << c.what;
    EXPECT_EQ(PathOf(c.landsAt), moved) << c.what;
    EXPECT_EQ(Selected(), std::vector<int32_t>{c.landsAt}) << c.what;
    EXPECT_EQ(Current(), c.landsAt) << c.what;
  }
}

// A listed path is matched by its text, not by its file, so a deleted file's tile still moves to
// the end (index 2 of 3) instead of failing as missing.
TEST_F(ThumbnailExports, ListedPathMovesEvenWhenItsFileIsGone) {
  const auto paths = AddFiles(3);
  std::filesystem::remove(platform::WideToUtf8(paths[0]));
  ASSERT_EQ(TqAddThumbnailItem(strip_, paths[0].c_str()), TQ_OK);
  EXPECT_EQ(PathOf(2), paths[0]);
}

// The later tiles shift right by one and the new tile becomes current.
TEST_F(ThumbnailExports, InsertNewTileAtIndex) {
  const auto paths = AddFiles(3);
  const std::wstring extra = Touch(L"extra.txt");
  ASSERT_EQ(TqInsertThumbnailItem(strip_, extra.c_str(), 1), TQ_OK);
  EXPECT_EQ(PathOf(1), extra);
  EXPECT_EQ(PathOf(2), paths[1]);
  EXPECT_EQ(Current(), 1);
}

// Removing a tile before the current one lowers its index: 3 becomes 2.
TEST_F(ThumbnailExports, RemovalKeepsIndicesPointingAtTheSameTiles) {
  AddFiles(4);  // current 3
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 1, 0), TQ_OK);
  EXPECT_EQ(Current(), 2);
  // Removing the current tile leaves none: the getter returns TQ_E_NOT_READY and keeps the
  // caller's 7, and anchor and caret both go to -1.
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 2, 0), TQ_OK);
  int32_t index = 7;
  EXPECT_EQ(TqGetThumbnailCurrentItem(strip_, &index), TQ_E_NOT_READY);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(strip_->anchor, -1);
  EXPECT_EQ(strip_->caret, -1);
}

TEST_F(ThumbnailExports, RemoveModesKeepDeleteOrTrashTheFile) {
  const std::string trash = platform::HomeTrashFolder();
  // The fixture's environment points the home Trash into the test folder, so nothing leaves it.
  ASSERT_EQ(trash, tqtest::TestDir() + "/data/Trash");
  const auto paths = AddFiles(3);
  // Every removal is at index 0, because each one shifts the next file's tile down to 0.
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 0, TQ_THUMBNAIL_KEEP_FILE), TQ_OK);
  EXPECT_TRUE(Exists(paths[0]));
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 0, TQ_THUMBNAIL_DELETE_FILE), TQ_OK);
  EXPECT_FALSE(Exists(paths[1]));
  // A deleted file must not turn up in the Trash.
  EXPECT_FALSE(std::filesystem::exists(trash + "/files/1.txt"));
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 0, TQ_THUMBNAIL_TRASH_FILE), TQ_OK);
  EXPECT_FALSE(Exists(paths[2]));
  EXPECT_TRUE(std::filesystem::exists(trash + "/files/2.txt"));
  std::ifstream info(trash + "/info/2.txt.trashinfo");
  std::string header, path;
  // A trash record begins with its header, then a Path line holding the absolute path.
  std::getline(info, header);
  std::getline(info, path);
  EXPECT_EQ(header, "[Trash Info]");
  EXPECT_EQ(path, "Path=" + platform::WideToUtf8(paths[2]));
  EXPECT_EQ(ItemCount(), 0);
}

// A file that could not be deleted or trashed keeps its tile, and the
// caller learns why; a file already gone is no failure.
TEST_F(ThumbnailExports, RemovalThatLeavesTheFileWhereItWasKeepsTheTileAndSaysWhy) {
  // A 64 KiB disk; the test is skipped where it cannot be mounted.
  tqtest::SmallDisk disk(64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.error();
  const std::wstring a = platform::Utf8ToWide(disk.path() + "/a.txt");
  const std::wstring b = platform::Utf8ToWide(disk.path() + "/b.txt");
  std::ofstream(platform::WideToUtf8(a)) << "a";
  std::ofstream(platform::WideToUtf8(b)) << "b";
  // Made read-only only after both files are written on it.
  if (!disk.MakeReadOnly()) GTEST_SKIP() << disk.error();
  ASSERT_EQ(TqAddThumbnailItem(strip_, a.c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, b.c_str()), TQ_OK);
  for (const int32_t mode : {TQ_THUMBNAIL_DELETE_FILE, TQ_THUMBNAIL_TRASH_FILE}) {
    // errno is cleared so EROFS can only come from this removal.
    errno = 0;
    EXPECT_EQ(TqRemoveThumbnailItem(strip_, 0, mode), TQ_E_IO) << mode;
    EXPECT_EQ(errno, EROFS) << mode;
    errno = 0;
    // Removing all fails the same way and leaves both tiles in place.
    EXPECT_EQ(TqRemoveThumbnailAllItems(strip_, mode), TQ_E_IO) << mode;
    EXPECT_EQ(errno, EROFS) << mode;
    EXPECT_EQ(ItemCount(), 2);
  }
  EXPECT_EQ(PathOf(0), a);
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  // A file removed elsewhere before the strip heard of it: its tile goes.
  const std::wstring gone = Touch(L"gone.txt");
  ASSERT_EQ(TqAddThumbnailItem(strip_, gone.c_str()), TQ_OK);
  std::filesystem::remove(platform::WideToUtf8(gone));
  // Index 2 is the gone file: trashing a file that is not there succeeds and drops its tile,
  // bringing the count back to 2.
  EXPECT_EQ(TqRemoveThumbnailItem(strip_, 2, TQ_THUMBNAIL_TRASH_FILE), TQ_OK);
  EXPECT_EQ(ItemCount(), 2);
}

TEST_F(ThumbnailExports, RemoveAllTrashesEveryFileEvenWithSameNames) {
  const std::wstring first = Touch(L"same.txt");
  const std::wstring sub = Folder() + L"/sub";
  ASSERT_EQ(TqCreateDir(sub.c_str()), TQ_OK);
  const std::wstring second = sub + L"/same.txt";
  std::ofstream(platform::WideToUtf8(second)) << "y";
  ASSERT_EQ(TqAddThumbnailItem(strip_, first.c_str()), TQ_OK);
  ASSERT_EQ(TqAddThumbnailItem(strip_, second.c_str()), TQ_OK);
  ASSERT_EQ(TqRemoveThumbnailAllItems(strip_, TQ_THUMBNAIL_TRASH_FILE), TQ_OK);
  EXPECT_EQ(ItemCount(), 0);
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  const std::string trash = platform::HomeTrashFolder();
  EXPECT_TRUE(std::filesystem::exists(trash + "/files/same.txt"));
  // The second file of the same name is stored with ".2" added, so neither overwrites the other.
  EXPECT_TRUE(std::filesystem::exists(trash + "/files/same.txt.2"));
  EXPECT_EQ(Current(), -1);
}

// Event 6 carries the number of checked tiles after each call: 0 on the empty strip, 1 after the
// value 5 is set, 3 after all are checked, 0 after all are cleared. Any nonzero check counts as
// checked.
TEST_F(ThumbnailExports, ChecksAreStoredAsGivenAndCounted) {
  ASSERT_EQ(TqSetThumbnailAllItemsCheck(strip_, 1), TQ_OK);  // empty strip
  AddFiles(3);
  ASSERT_EQ(TqSetThumbnailItemCheck(strip_, 1, 5), TQ_OK);
  int32_t check = 0;
  ASSERT_EQ(TqGetThumbnailItemCheck(strip_, 1, &check), TQ_OK);
  EXPECT_EQ(check, 5);
  ASSERT_EQ(TqSetThumbnailAllItemsCheck(strip_, 1), TQ_OK);
  ASSERT_EQ(TqSetThumbnailAllItemsCheck(strip_, 0), TQ_OK);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{6, 0}, {6, 1}, {6, 3}, {6, 0}};
  EXPECT_EQ(events_, expected);
}

TEST_F(ThumbnailExports, StatesReportSelectedOnly) {
  AddFiles(3);
  ASSERT_EQ(TqSetThumbnailAllItemsState(strip_, 1), TQ_OK);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 1, 2}));
  ASSERT_EQ(TqSetThumbnailItemState(strip_, 1, 0), TQ_OK);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 2}));
  // Setting the hot state directly does not make a tile count as selected.
  strip_->items[1]->state = tq::thumbnail::kHot;
  EXPECT_EQ(Selected(), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Current(), 2);  // states leave the current tile alone
}

// The tile width follows width = 74 + ratio × 162 / 10000, truncated: 4000 gives 74 + 64.8 = 138.
// The reported ratio is worked back from the width, so zooming out to width 134 gives 60×10000/162
// = 3703, and zooming back in to 138 gives 3950, not the 4000 first set.
TEST_F(ThumbnailExports, ZoomReportsTheRatio) {
  ASSERT_EQ(TqSetThumbnailZoomRatio(strip_, 4000), TQ_OK);
  EXPECT_EQ(strip_->tileWidth, 138);
  EXPECT_EQ(strip_->tileHeight, 139);
  ASSERT_EQ(TqSetThumbnailZoomOut(strip_), TQ_OK);
  ASSERT_EQ(TqSetThumbnailZoomIn(strip_), TQ_OK);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 4000}, {1, (134 - 74) * 10000 / 162},
                                                               {1, (138 - 74) * 10000 / 162}};
  EXPECT_EQ(events_, expected);
}

// Refreshing tile 1 drops it since its file is gone; refreshing tile 0 keeps it since its file
// exists. Refreshing all then drops paths[2], now at index 1.
TEST_F(ThumbnailExports, RefreshRemovesTilesOfGoneFilesWithoutEvents) {
  const auto paths = AddFiles(4);
  std::filesystem::remove(platform::WideToUtf8(paths[1]));
  std::filesystem::remove(platform::WideToUtf8(paths[2]));
  ASSERT_EQ(TqRefreshThumbnailItem(strip_, 1), TQ_OK);
  EXPECT_EQ(ItemCount(), 3);
  ASSERT_EQ(TqRefreshThumbnailItem(strip_, 0), TQ_OK);
  EXPECT_EQ(ItemCount(), 3);
  ASSERT_EQ(TqRefreshThumbnailAllItems(strip_), TQ_OK);
  EXPECT_EQ(ItemCount(), 2);
  EXPECT_EQ(PathOf(0), paths[0]);
  EXPECT_EQ(PathOf(1), paths[3]);
  // The current tile was paths[3] at index 3 and follows the two removals down to index 1.
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(events_.empty());
}

TEST_F(ThumbnailExports, BackgroundImageIsACopyOfTheRoi) {
  TqImage image = nullptr;
  ASSERT_EQ(TqCreateImage(40, 30, TQ_IMAGE_COLOR, &image), TQ_OK);
  // The result is 20 wide and 10 high: the ROI reads as left, top, right, bottom, so 30-10 = 20
  // and 20-10 = 10.
  const ImageROI roi{10, 10, 30, 20};
  ASSERT_EQ(TqSetImageROI(image, &roi), TQ_OK);
  ASSERT_EQ(TqSetThumbnailBkImage(strip_, image), TQ_OK);
  // The image is destroyed before the copy is inspected, so a borrowed pointer would not pass the
  // checks below.
  TqDestroyImage(image);
  ASSERT_NE(strip_->backImage, nullptr);
  EXPECT_EQ(strip_->backImage->width, 20);
  EXPECT_EQ(strip_->backImage->height, 10);
  // Passing null clears the background image.
  ASSERT_EQ(TqSetThumbnailBkImage(strip_, nullptr), TQ_OK);
  EXPECT_EQ(strip_->backImage, nullptr);
}

TEST_F(ThumbnailExports, ParentGoingFirstLeavesAStripThatCanStillBeDestroyed) {
  auto* parent = new QWidget;
  parent->show();
  TqThumbnail strip = nullptr;
  ASSERT_EQ(TqCreateThumbnail(reinterpret_cast<TqWnd>(parent), 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &strip),
            TQ_OK);
  const std::wstring file = Touch(L"a.txt");
  // The parent window is deleted while the strip still exists.
  delete parent;
  EXPECT_EQ(TqAddThumbnailItem(strip, file.c_str()), TQ_OK);
  EXPECT_EQ(TqDestroyThumbnail(strip), TQ_OK);
  int32_t count = 0;
  // After destroy, the same handle is reported as a null handle.
  EXPECT_EQ(TqGetThumbnailItemCount(strip, &count), TQ_E_NULL_HANDLE);
}

}  // namespace
