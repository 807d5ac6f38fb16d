// The loader thread: pictures replace placeholders; removing tiles and
// destroying the strip while the loader is inside a decode.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "display/thumbnail/ThumbnailLoader.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "support/TestEnv.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

using namespace tq::thumbnail;

// A picture maker that holds the loader inside the decode until released.
struct Latch {
  std::mutex mutex;
  std::condition_variable changed;
  // Set on the loader thread when the decode starts; released is set by the test to let the decode
  // finish.
  bool entered = false;
  bool released = false;
};
// A global because the picture maker is a plain function; Hold creates it and TearDown deletes it.
Latch* latch = nullptr;

QImage LatchedPicture(const StripIcons&, const std::wstring&) {
  std::unique_lock<std::mutex> lock(latch->mutex);
  latch->entered = true;
  latch->changed.notify_all();
  // The predicate covers a release that comes before the wait, as well as any spurious wake.
  latch->changed.wait(lock, [] { return latch->released; });
  // A 10 by 10 picture marks the tile that received the held decode.
  QImage picture(10, 10, QImage::Format_RGB32);
  picture.fill(Qt::red);
  return picture;
}

class ThumbnailLoader : public StripTest {
 protected:
  void TearDown() override {
    // Released first, so a loader still held in the decode can finish while the strip is
    // destroyed.
    if (latch) Release();
    StripTest::TearDown();
    SetPictureMaker(nullptr);
    delete latch;
    latch = nullptr;
  }
  void Hold() {
    latch = new Latch;
    SetPictureMaker(LatchedPicture);
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(latch->mutex);
    ASSERT_TRUE(latch->changed.wait_for(lock, std::chrono::seconds(10), [] { return latch->entered; }));
  }
  void Release() {
    std::lock_guard<std::mutex> lock(latch->mutex);
    latch->released = true;
    latch->changed.notify_all();
  }
  QImage Bitmap(int32_t index) {
    // itemLock guards the bitmaps that the loader thread writes.
    std::lock_guard<std::mutex> lock(strip_->itemLock);
    return strip_->items[index]->bitmap;
  }
};

TEST_F(ThumbnailLoader, ImagesGetScaledPicturesOtherFilesTheirIcons) {
  const std::wstring photo = Jpeg(L"photo.jpg", 1600, 1200);
  const std::wstring wide = Jpeg(L"wide.JPEG", 900, 100);
  const std::wstring broken = Touch(L"broken.png");
  const std::wstring pdf = Touch(L"doc.pdf");
  for (const auto& path : {photo, wide, broken, pdf}) ASSERT_EQ(TqAddThumbnailItem(strip_, path.c_str()), TQ_OK);
  ASSERT_TRUE(LoaderIdle());
  // Both are fitted into 226 by 144: the 4:3 photo fills the height at 192 by 144, and the 9:1 one
  // fills the width at 226 by 25.
  EXPECT_EQ(Bitmap(0).size(), QSize(192, 144));
  EXPECT_EQ(Bitmap(1).size(), QSize(226, 25));
  // A .png that cannot be read keeps the image kind's icon.
  EXPECT_EQ(Bitmap(2), strip_->icons.Of(FileKind::kImage));
  EXPECT_EQ(Bitmap(3), strip_->icons.Of(FileKind::kPdf));
}

TEST_F(ThumbnailLoader, KindsByExtensionAndFolders) {
  struct Case {
    std::wstring name;
    FileKind kind;
  };
  const Case cases[] = {{L"a.TIFF", FileKind::kImage}, {L"a.mkv", FileKind::kVideo},  {L"a.Pdf", FileKind::kPdf},
                        {L"a.docx", FileKind::kDocument}, {L"a.xls", FileKind::kSpreadsheet},
                        {L"a.txt", FileKind::kText},   {L"a.jpgx", FileKind::kOther}, {L"noext", FileKind::kOther}};
  // Extensions match in any case, and jpgx counts as no image.
  for (const Case& c : cases) EXPECT_EQ(ClassifyPath(Touch(c.name)), c.kind) << c.name.size();
  EXPECT_EQ(ClassifyPath(Folder()), FileKind::kFolder);
  EXPECT_EQ(ClassifyPath(Folder() + L"/missing.jpg"), FileKind::kOther);
}

TEST_F(ThumbnailLoader, TileRemovedWhileDecodingNeverGetsThePicture) {
  Hold();
  const auto paths = AddFiles(3);
  WaitEntered();  // inside the decode of tile 0; 1 and 2 queued
  EXPECT_EQ(Bitmap(1).cacheKey(), strip_->icons.Of(FileKind::kText).cacheKey());  // the kind's icon meanwhile
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 0, 0), TQ_OK);
  // Tile 0 is now the former tile 1, still queued, so its request leaves the queue and only the
  // former tile 2's remains.
  ASSERT_EQ(TqRemoveThumbnailItem(strip_, 0, 0), TQ_OK);  // still queued: its request goes too
  EXPECT_EQ(QueuedLoads(*strip_), 1u);
  Release();
  ASSERT_TRUE(LoaderIdle());
  EXPECT_EQ(ItemCount(), 1);
  // The removed tile's decode went nowhere; the surviving tile received its own picture.
  EXPECT_EQ(Bitmap(0).size(), QSize(10, 10));
}

TEST_F(ThumbnailLoader, DestroyWithWorkQueuedAndADecodeInFlight) {
  Hold();
  AddFiles(20);
  WaitEntered();
  // Frees the decode 20 ms after destruction has begun, with 19 loads still queued.
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Release();
  });
  EXPECT_EQ(TqDestroyThumbnail(strip_), TQ_OK);
  strip_ = nullptr;
  releaser.join();
  // Anything the loader posted before it stopped is processed now, after the strip is gone.
  tqtest::PumpFor(std::chrono::milliseconds(10));  // a posted message must find nothing
}

TEST_F(ThumbnailLoader, RefreshQueuesOncePerTile) {
  Hold();
  AddFiles(3);
  WaitEntered();
  ASSERT_EQ(TqRefreshThumbnailItem(strip_, 2), TQ_OK);
  ASSERT_EQ(TqRefreshThumbnailItem(strip_, 2), TQ_OK);
  // The queue holds tiles 1 and 2; the second refresh of tile 2 adds nothing.
  EXPECT_EQ(QueuedLoads(*strip_), 2u);
  ASSERT_EQ(TqRefreshThumbnailAllItems(strip_), TQ_OK);
  // Refreshing all adds tile 0, whose decode is under way, so a tile being decoded does not count
  // as queued.
  EXPECT_EQ(QueuedLoads(*strip_), 3u);
  Release();
  ASSERT_TRUE(LoaderIdle());
}

}  // namespace
