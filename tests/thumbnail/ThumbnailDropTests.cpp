// Files dropped on the strip, and the file lists exchanged with other
// programs: their round trip, bounded parsing and a deterministic fuzz run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include "display/thumbnail/ThumbnailFileList.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "thumbnail/ThumbnailFixture.h"
#include "thumbnail/fuzz/FileListFuzzEntry.h"

namespace {

using namespace tq::thumbnail;

// Drag and drop tests on a row strip made 600 by 200, with every event sent straight to the
// window's viewport.
class ThumbnailDrop : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    Remake(TQ_THUMBNAIL_ROW, 600, 200);
  }
  // Drag events go to the viewport, since it is the widget that receives drops.
  QWidget* Client() const { return strip_->window->viewport(); }
  // Between the centres of tiles i - 1 and i of the row: the mark before tile i.
  static QPoint Before(int i) { return {10 + i * 79 - 2, 50}; }

  // Enter, move and drop, as a drag from another program does.
  void DropAt(QPoint at, QMimeData* data) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &move);
    // The mark is read between the move and the drop, because the drop clears it (dropIndex goes
    // back to -1).
    markDuringDrag_ = strip_->dropIndex;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Client(), &drop);
    dropAction_ = drop.dropAction();
    // The events never take ownership of the data, so it is freed only after all three have been
    // sent.
    delete data;
  }
  std::vector<std::wstring> Paths() const {
    std::vector<std::wstring> paths;
    for (int32_t i = 0; i < ItemCount(); ++i) paths.push_back(PathOf(i));
    return paths;
  }

  // -2 differs from every value the strip uses, -1 included, so a drag that never reached the read
  // stays visible.
  int32_t markDuringDrag_ = -2;
  Qt::DropAction dropAction_ = Qt::IgnoreAction;
};

// Two new files dropped before tile 1 go in at index 1, in order. The new tiles become the
// selection, with the anchor on the first and the caret and current on the last. Exactly one event
// is reported.
TEST_F(ThumbnailDrop, NewFilesGoInAtTheMarkSelected) {
  const auto tiles = AddFiles(3);
  const std::wstring a = Touch(L"a.txt"), b = Touch(L"b.txt");
  events_.clear();
  DropAt(Before(1), MakeFilesMimeData({a, b}));
  EXPECT_EQ(markDuringDrag_, 1);
  EXPECT_EQ(Paths(), (std::vector<std::wstring>{tiles[0], a, b, tiles[1], tiles[2]}));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(strip_->caret, 2);
  EXPECT_EQ(strip_->anchor, 1);
  EXPECT_EQ(strip_->dropIndex, -1);
  EXPECT_EQ(dropAction_, Qt::CopyAction);  // the source keeps its files
  EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}}));
}

// A tile dragged onto the mark after the last tile moves rather than copies: order 0,1,2 becomes
// 1,2,0, and the moved tile, now at index 2, is selected.
TEST_F(ThumbnailDrop, ListedFilesMoveToTheMark) {
  const auto tiles = AddFiles(3);
  DropAt({500, 50}, MakeFilesMimeData({tiles[0]}));  // mark after tile 2
  EXPECT_EQ(Paths(), (std::vector<std::wstring>{tiles[1], tiles[2], tiles[0]}));
  EXPECT_EQ(strip_->anchor, 2);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(Selected(), std::vector<int32_t>{2});
}

// The drop is reported with the same single event as a successful one, even though the file is
// missing.
TEST_F(ThumbnailDrop, MissingFilesAddNothingButTheDropIsReported) {
  AddFiles(2);
  events_.clear();
  DropAt(Before(1), MakeFilesMimeData({Folder() + L"/gone.jpg"}));
  EXPECT_EQ(ItemCount(), 2);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 0}}));
}

// Text alone is not taken as a file, even when it looks like a path. The mark is cleared and no
// event is reported.
TEST_F(ThumbnailDrop, DataWithoutFilesChangesNothing) {
  AddFiles(2);
  events_.clear();
  auto* text = new QMimeData;
  text->setText(QStringLiteral("/etc/passwd"));
  DropAt(Before(1), text);
  EXPECT_EQ(ItemCount(), 2);
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});
  EXPECT_EQ(strip_->dropIndex, -1);
  EXPECT_TRUE(events_.empty());
}

// Data holding only the binary file-list block, with no uri-list, is still read.
TEST_F(ThumbnailDrop, BlockOnlyDataIsRead) {
  const std::wstring a = Touch(L"a.txt");
  const std::vector<uint8_t> block = BuildFileListBlock({a});
  auto* data = new QMimeData;
  data->setData(kFileListMime, QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
  DropAt(Before(0), data);
  EXPECT_EQ(Paths(), std::vector<std::wstring>{a});
}

// Leaving without dropping clears the mark that the move set.
TEST_F(ThumbnailDrop, LeavingRemovesTheMark) {
  AddFiles(2);
  QMimeData* data = MakeFilesMimeData({Touch(L"a.txt")});
  QDragEnterEvent enter(Before(1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Client(), &enter);
  QDragMoveEvent move(Before(1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Client(), &move);
  EXPECT_EQ(strip_->dropIndex, 1);
  QDragLeaveEvent leave;
  QApplication::sendEvent(Client(), &leave);
  EXPECT_EQ(strip_->dropIndex, -1);
  delete data;
}

// Header bytes 0 and 1 hold the little-endian offset of the first name, and byte 16 is the flag
// for 16-bit names.
TEST(ThumbnailFileList, BlockLayoutAndRoundTrip) {
  const std::vector<std::wstring> paths = {L"/a/b.jpg", L"/tmp/Ünïcode 文件.pdf", L"/x/\U0001F600.png"};
  const std::vector<uint8_t> block = BuildFileListBlock(paths);
  // 20 + (2 x 8 + 2) + (2 x 19 + 2) + (2 x 9 + 2) for the surrogate pair + 2.
  EXPECT_EQ(block.size(), 20u + 18u + 40u + 20u + 2u);
  EXPECT_EQ(block[0], 20);
  EXPECT_EQ(block[16], 1);
  EXPECT_EQ(block[20], 0x2F);  // the first unit of the first name
  EXPECT_EQ(ParseFileListBlock(block), paths);
  EXPECT_EQ(ParseUriList(BuildUriList(paths)), paths);
  // An empty list gives an empty vector, not nullopt.
  EXPECT_EQ(ParseFileListBlock(BuildFileListBlock({})), std::vector<std::wstring>{});
}

TEST(ThumbnailFileList, ForeignBlocksAreReadWithinTheirSize) {
  // Builds a bare 20-byte header with the given first-name offset and 16-bit flag.
  auto header = [](uint32_t first, uint32_t wide) {
    std::vector<uint8_t> block(20, 0);
    block[0] = static_cast<uint8_t>(first);
    block[1] = static_cast<uint8_t>(first >> 8);
    block[16] = static_cast<uint8_t>(wide);
    return block;
  };
  // 8-bit names.
  std::vector<uint8_t> narrow = header(20, 0);
  // 8-bit names each end in a NUL, and the list ends with an extra NUL.
  for (char c : std::string("/a\0/b\0\0", 7)) narrow.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(ParseFileListBlock(narrow), (std::vector<std::wstring>{L"/a", L"/b"}));
  // No terminator: the last name runs into the end and is dropped.
  std::vector<uint8_t> open = header(20, 1);
  for (uint16_t unit : {0x2F, 0x61, 0, 0x2F, 0x62}) {
    open.push_back(static_cast<uint8_t>(unit));
    open.push_back(static_cast<uint8_t>(unit >> 8));
  }
  // "/a" ends in a terminator and is kept. "/b" runs into the end of the block and is dropped.
  EXPECT_EQ(ParseFileListBlock(open), std::vector<std::wstring>{L"/a"});
  // An odd byte at the end of a wide block.
  std::vector<uint8_t> odd = header(20, 1);
  odd.push_back('/');
  // A single byte cannot make a 16-bit unit, so no names are read.
  EXPECT_EQ(ParseFileListBlock(odd), std::vector<std::wstring>{});
  // Offsets outside the block and cut headers.
  EXPECT_EQ(ParseFileListBlock(header(0xFFFFFFF0u, 1)), std::nullopt);
  EXPECT_EQ(ParseFileListBlock(header(4, 1)), std::nullopt);
  EXPECT_EQ(ParseFileListBlock(std::vector<uint8_t>(19, 0)), std::nullopt);
  // An offset equal to the block size is valid and gives an empty list.
  EXPECT_EQ(ParseFileListBlock(header(20, 1)), std::vector<std::wstring>{});
  // Only local files of a uri-list count.
  EXPECT_EQ(ParseUriList("# comment\r\nhttp://host/a.jpg\r\nfile:///tmp/a%20b.jpg\r\nfile://\r\n"),
            std::vector<std::wstring>{L"/tmp/a b.jpg"});
}

// A small deterministic generator, so every run mutates the same way.
struct Lcg {
  uint64_t state;
  // Shifting right by 33 keeps the top 31 bits of the 64-bit state, so each result is below 2^31.
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
};

TEST(ThumbnailFileList, MutatedBlocksThroughTheFuzzEntry) {
  // The fixed seed makes every run apply the same mutations.
  Lcg random{20261212};
  const std::vector<uint8_t> whole = BuildFileListBlock({L"/home/u/scan 1.jpg", L"/home/u/文件.pdf", L"/d"});
  // Every prefix is tried, from length 0 up to the whole block, and the parsers must get through
  // each one.
  for (size_t length = 0; length <= whole.size(); ++length)
    EXPECT_TRUE(filelistfuzz::ParseEverything(whole.data(), length)) << "cut at " << length;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> mutated = whole;
    // Each round overwrites one to four bytes.
    const int flips = 1 + static_cast<int>(random.Next() % 4);
    for (int i = 0; i < flips; ++i) {
      const size_t at = random.Next() % mutated.size();
      // The header is where parsers go wrong: favour its bytes.
      mutated[random.Next() % 2 ? at % 20 : at] = static_cast<uint8_t>(random.Next());
    }
    // Cuts up to 7 bytes from the end. The block is 96 bytes (20 + 38 + 30 + 6 + 2), so it never
    // comes out empty.
    mutated.resize(mutated.size() - random.Next() % 8);
    EXPECT_TRUE(filelistfuzz::ParseEverything(mutated.data(), mutated.size())) << "round " << round;
  }
}

}  // namespace
