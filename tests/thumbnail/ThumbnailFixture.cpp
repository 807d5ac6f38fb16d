/*
 * Implements the StripTest fixture. SetUp shows an 800 by 600 parent and builds a grid strip
 * through Remake, which destroys any current strip and creates a new one inside the parent, with
 * RecordEvent and this as its event callback, then sizes it and clears events_. The file helpers
 * write into a folder under the test directory, and the query helpers wrap the strip's getters in
 * gtest checks. Every helper except Folder and the file makers uses strip_, so SetUp must run
 * first.
 */
#include "thumbnail/ThumbnailFixture.h"

#include <fstream>

#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

void StripTest::SetUp() {
  SdkTest::SetUp();
  parent_.resize(800, 600);
  parent_.show();
  Remake(TQ_THUMBNAIL_GRID);
}

void StripTest::TearDown() {
  if (strip_) {
    // EXPECT rather than ASSERT, because a failed ASSERT would return before SdkTest::TearDown
    // runs.
    EXPECT_EQ(TqDestroyThumbnail(strip_), TQ_OK);
  }
  strip_ = nullptr;
  SdkTest::TearDown();
}

void StripTest::Remake(int32_t mode, int width, int height) {
  if (strip_) {
    ASSERT_EQ(TqDestroyThumbnail(strip_), TQ_OK);
  }
  // Cleared before creating, so a failed creation leaves null for TearDown rather than the handle
  // that was just destroyed.
  strip_ = nullptr;
  ASSERT_EQ(TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), mode, RecordEvent, this, nullptr, nullptr, nullptr,
                              nullptr, &strip_),
            TQ_OK);
  const TqRect rect{0, 0, width, height};
  ASSERT_EQ(TqSetThumbnailPosition(strip_, &rect), TQ_OK);
  // Events from creation and positioning are dropped, so each test sees only its own.
  events_.clear();
}

std::wstring StripTest::Folder() const { return platform::Utf8ToWide(tqtest::TestDir()) + L"/files"; }

std::wstring StripTest::Touch(const std::wstring& name) const {
  TqCreateDir(Folder().c_str());
  const std::wstring path = Folder() + L"/" + name;
  // The temporary stream closes at the end of the statement, so the one-byte file exists by the
  // time the path is returned.
  std::ofstream(platform::WideToUtf8(path)) << "x";
  return path;
}

std::wstring StripTest::Jpeg(const std::wstring& name, int width, int height) const {
  TqCreateDir(Folder().c_str());
  const std::wstring path = Folder() + L"/" + name;
  TqImage image = nullptr;
  EXPECT_EQ(TqCreateImage(width, height, TQ_IMAGE_COLOR, &image), TQ_OK);
  EXPECT_EQ(TqSaveImage(image, path.c_str(), 80), TQ_OK);
  TqDestroyImage(image);
  return path;
}

std::vector<std::wstring> StripTest::AddFiles(int count) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back(Touch(std::to_wstring(i) + L".txt"));
    EXPECT_EQ(TqAddThumbnailItem(strip_, paths.back().c_str()), TQ_OK);
  }
  return paths;
}

int32_t StripTest::ItemCount() const {
  int32_t count = -1;
  EXPECT_EQ(TqGetThumbnailItemCount(strip_, &count), TQ_OK);
  return count;
}

std::wstring StripTest::PathOf(int32_t index) const {
  int32_t length = 0;
  // The first call has no buffer and only measures; its length includes the terminator, which is
  // cut off again after the copy.
  if (TqGetThumbnailItemFileName(strip_, index, nullptr, 0, &length) != TQ_OK) return L"?";
  std::wstring path(static_cast<size_t>(length), L'\0');
  EXPECT_EQ(TqGetThumbnailItemFileName(strip_, index, path.data(), length, nullptr), TQ_OK);
  path.resize(static_cast<size_t>(length - 1));
  return path;
}

std::vector<int32_t> StripTest::Selected() const {
  std::vector<int32_t> selected;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    int32_t state = 0;
    EXPECT_EQ(TqGetThumbnailItemState(strip_, i, &state), TQ_OK);
    if (state) selected.push_back(i);
  }
  return selected;
}

int32_t StripTest::Current() const {
  int32_t index = -1;
  return TqGetThumbnailCurrentItem(strip_, &index) == TQ_OK ? index : -1;
}

bool StripTest::LoaderIdle() {
  // PumpUntil keeps processing events while it checks the loader, and gives false if the wait
  // fails.
  if (!tqtest::PumpUntil([&] { return tq::thumbnail::LoaderIdle(*strip_); })) return false;
  tqtest::PumpFor(std::chrono::milliseconds(0));  // the loaded message
  return true;
}

void StripTest::RecordEvent(TqThumbnail, uint32_t event, uint32_t param, void* user) {
  static_cast<StripTest*>(user)->events_.emplace_back(event, param);
}
