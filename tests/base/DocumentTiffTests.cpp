// Multi-page TIFF documents through the image writer, and reading pages back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DocumentTestSupport.h"
#include "Image/document/PdfDocument.h"
#include "Image/files/ImageCodec.h"
#include "SdkFixture.h"
#include "core/objects/StreamRecord.h"

using namespace tq;
using namespace doctest;

namespace {

// Each char becomes one wide character of the same value.
std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

struct StreamDeleter {
  void operator()(TqStreamRec* stream) const { DeleteStreamRecord(stream); }
};

// Sizes are ASSERTed because the pixel comparison needs equal sizes; an infinity norm of 0 means
// every channel of every pixel matches. `page` only labels the messages.
void ExpectSamePicture(TqImage loaded, const TqImageRec& original, int page) {
  EXPECT_EQ(loaded->type, original.type) << page;
  EXPECT_EQ(loaded->xDpi, original.xDpi) << page;
  EXPECT_EQ(loaded->yDpi, original.yDpi) << page;
  ASSERT_EQ(loaded->width, original.width) << page;
  ASSERT_EQ(loaded->height, original.height) << page;
  EXPECT_EQ(cv::norm(PictureOf(*loaded), PictureOf(original), cv::NORM_INF), 0) << page;  // lossless
}

}  // namespace

class DocumentTiffTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    const int32_t types[] = {TQ_IMAGE_COLOR, TQ_IMAGE_GRAY, TQ_IMAGE_COLOR, TQ_IMAGE_GRAY, TQ_IMAGE_COLOR};
    const int32_t dpis[] = {300, 200, 96, 72, 150};
    // Every page has its own width (160 to 224) and height (120 down to 88), so a page read back
    // in the wrong place fails the size check.
    for (int i = 0; i < 5; ++i) pages_.push_back(SceneImage(160 + 16 * i, 120 - 8 * i, types[i], dpis[i], 20 + i));
    // Page 4 is then 150 by 600, which the tiffinfo check looks for.
    pages_[4]->yDpi = 600;  // unequal resolutions survive too
  }

  std::vector<Image> pages_;
};

TEST_F(DocumentTiffTest, FivePagesKeepOrderTypesResolutionAndPixels) {
  const std::string path = TestPath("five.tiff");
  TqImageWriter writer = nullptr;
  // The writer starts with the first page, so four saves make five pages.
  ASSERT_EQ(TqCreateImageWriter(Wide(path).c_str(), pages_[0].get(), 0, &writer), TQ_OK);
  for (int i = 1; i < 5; ++i) ASSERT_EQ(TqSaveImageToImageWriter(writer, pages_[i].get(), 100), TQ_OK) << i;
  // The refused save leaves the count at five, which both the tiffinfo directory count and the
  // reader's page count check.
  EXPECT_EQ(TqSaveImageToImageWriter(writer, pages_[0].get(), 101), TQ_E_BAD_ARGUMENT);  // refused, nothing added
  // The file is read back only after the writer is destroyed.
  ASSERT_EQ(TqDestroyImageWriter(writer), TQ_OK);

  // Another program reads every page: libtiff's own tool decodes them all.
  if (HaveTool("tiffinfo")) {
    std::string out;
    // The single quotes keep a path with spaces as one shell argument.
    EXPECT_EQ(RunTool("tiffinfo -D '" + path + "'", &out), 0) << out;
    size_t directories = 0;
    // Each search restarts one past the previous hit, so each heading is counted once.
    for (size_t at = out.find("TIFF Directory"); at != std::string::npos; at = out.find("TIFF Directory", at + 1))
      ++directories;
    EXPECT_EQ(directories, 5u) << out;
    // "rror" matches both "Error" and "error".
    EXPECT_EQ(out.find("rror"), std::string::npos) << out;
    EXPECT_NE(out.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << out;
    EXPECT_NE(out.find("Resolution: 150, 600 pixels/inch"), std::string::npos) << out;
  }

  TqImageReader reader = nullptr;
  ASSERT_EQ(TqOpenImageReader(Wide(path).c_str(), &reader), TQ_OK);
  int32_t count = 0;
  ASSERT_EQ(TqGetImageReaderPageCount(reader, &count), TQ_OK);
  EXPECT_EQ(count, 5);
  TqImage loaded = nullptr;
  // Each refusal must fail without touching `loaded`, which is checked for null after the loop.
  const struct {
    TqImageReader reader;
    int32_t index, type;
    TqImage* out;
    TqResult expected;
  } refusals[] = {
      {reader, 5, 0, &loaded, TQ_E_BAD_ARGUMENT},   // index not below the count
      {reader, -1, 0, &loaded, TQ_E_BAD_ARGUMENT},  // negative index
      {reader, 0, 9, &loaded, TQ_E_BAD_ARGUMENT},   // no such type
      {reader, 0, 0, nullptr, TQ_E_BAD_ARGUMENT},
      {nullptr, 0, 0, &loaded, TQ_E_NULL_HANDLE},   // the handle is checked before its page count is read
  };
  for (const auto& c : refusals)
    EXPECT_EQ(TqLoadImageFromImageReader(c.reader, c.index, c.type, c.out), c.expected) << c.index << " " << c.type;
  EXPECT_EQ(loaded, nullptr);
  // Any order, any page more than once.
  for (int page : {4, 0, 3, 1, 2, 4}) {
    // Type 0 asks for the page as stored, so the original type is expected.
    ASSERT_EQ(TqLoadImageFromImageReader(reader, page, 0, &loaded), TQ_OK) << page;
    ExpectSamePicture(loaded, *pages_[page], page);
    // Each page is destroyed before `loaded` is reused.
    TqDestroyImage(loaded);
  }
  // An explicit type converts: the colour first page as grey.
  ASSERT_EQ(TqLoadImageFromImageReader(reader, 0, TQ_IMAGE_GRAY, &loaded), TQ_OK);
  EXPECT_EQ(loaded->type, TQ_IMAGE_GRAY);
  TqDestroyImage(loaded);
  EXPECT_EQ(TqCloseImageReader(reader), TQ_OK);
  EXPECT_EQ(TqCloseImageReader(nullptr), TQ_E_NULL_HANDLE);
}

TEST_F(DocumentTiffTest, StreamDocumentEmptiesTheStreamAndReadsBack) {
  TqStreamRec* raw = nullptr;
  ASSERT_EQ(CreateStreamRecord(&raw), TQ_OK);
  const std::unique_ptr<TqStreamRec, StreamDeleter> stream(raw);
  // The writer must replace these 5000 bytes, not append after them.
  const std::string junk(5000, 'x');
  ASSERT_EQ(WriteStream(stream.get(), junk.data(), junk.size()), TQ_OK);

  TqImageWriter writer = nullptr;
  // With 2 as the second argument, or 101 as the fourth, creation is refused and writer stays
  // null; 4 and 80 succeed.
  EXPECT_EQ(TqCreateImageWriterWithStream(stream.get(), 2, pages_[0].get(), 80, &writer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageWriterWithStream(stream.get(), 4, pages_[0].get(), 101, &writer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(writer, nullptr);
  ASSERT_EQ(TqCreateImageWriterWithStream(stream.get(), 4, pages_[0].get(), 80, &writer), TQ_OK);
  ASSERT_EQ(TqSaveImageToImageWriter(writer, pages_[1].get(), 80), TQ_OK);
  ASSERT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  const std::span<const uint8_t> bytes = StreamBytes(*stream);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_TRUE(bytes[0] == 'I' || bytes[0] == 'M');  // a TIFF from the first byte: the junk is gone

  TqImageReader reader = nullptr;
  ASSERT_EQ(TqOpenImageReaderWithStream(stream.get(), &reader), TQ_OK);
  SetStreamSize(stream.get(), 0);  // the reader keeps its own copy
  int32_t count = 0;
  ASSERT_EQ(TqGetImageReaderPageCount(reader, &count), TQ_OK);
  EXPECT_EQ(count, 2);
  TqImage loaded = nullptr;
  // Reads only the second page, which needs the first one skipped correctly.
  ASSERT_EQ(TqLoadImageFromImageReader(reader, 1, 0, &loaded), TQ_OK);
  ExpectSamePicture(loaded, *pages_[1], 1);
  TqDestroyImage(loaded);
  TqCloseImageReader(reader);
}

TEST_F(DocumentTiffTest, ReaderOpensSinglePagePicturesAndRefusesTheRest) {
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(EncodeJpeg(*pages_[0], 80, jpeg), TQ_OK);
  const std::string jpegPath = TestPath("one.jpg");
  WriteAll(jpegPath, std::string(jpeg.begin(), jpeg.end()));
  const std::string pdfPath = TestPath("one.pdf");
  ASSERT_EQ(WritePdfImageFile(*pages_[0], pdfPath, 80), TQ_OK);
  const std::string junkPath = TestPath("junk.tif");
  // The std::string built from this literal stops at its NUL, so the file holds only three bytes.
  WriteAll(junkPath, "II*\0 not really a picture");

  TqImageReader reader = nullptr;
  ASSERT_EQ(TqOpenImageReader(Wide(jpegPath).c_str(), &reader), TQ_OK);
  int32_t count = 0;
  EXPECT_EQ(TqGetImageReaderPageCount(reader, &count), TQ_OK);
  EXPECT_EQ(count, 1);
  // A null count pointer is refused even with a valid handle.
  EXPECT_EQ(TqGetImageReaderPageCount(reader, nullptr), TQ_E_BAD_ARGUMENT);
  TqCloseImageReader(reader);

  // Neither a folder nor a named pipe is a picture; the pipe, which has no
  // writer, must not hold the call up.
  const std::string pipePath = TestPath("pipe.tif");
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  reader = nullptr;
  // A PDF, a three-byte stub, a missing file, a directory and the pipe must each be reported as
  // not decodable.
  for (const std::string& path : {pdfPath, junkPath, TestPath("missing.tif"), tqtest::TestDir(), pipePath})
    EXPECT_EQ(TqOpenImageReader(Wide(path).c_str(), &reader), TQ_E_NOT_DECODABLE) << path;
  // No failed open sets the handle.
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(TqOpenImageReader(nullptr, &reader), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqGetImageReaderPageCount(nullptr, &count), TQ_E_NULL_HANDLE);
}
