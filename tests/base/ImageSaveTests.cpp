// Saving image files when the disk says no: a full disk (a file-size limit
// stands in for it) and an existing file the caller may not write.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "Image/files/ImageCodec.h"
#include "Image/files/TiffCodec.h"
#include "base/ImageTestSupport.h"
#include "base/SdkFixture.h"

namespace {

using namespace imgtest;

class ImageSave : public SdkTest {};

// Pixels that LZW cannot shrink, so sizes on disk are predictable.
Image Noise(int width, int height, uint32_t seed) {
  Image image = MakeImage(width, height, TQ_IMAGE_COLOR);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int i = 0; i < width * 3; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = static_cast<uint8_t>(seed >> 24);
    }
  }
  return image;
}

// Files may not grow beyond `bytes` while it lives; going past gives EFBIG
// in place of the signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST_F(ImageSave, TiffPagesThatDoNotFitOnTheDiskAreFailures) {
  constexpr int kPages = 3;
  std::vector<Image> pages;
  for (int k = 0; k < kPages; ++k) pages.push_back(Noise(300, 200, 7 + k));
  // Where each page ends in the document, from the same document in memory.
  std::vector<size_t> endOf;
  {
    tq::TiffWriter memory;
    ASSERT_EQ(memory.OpenMemory(), TQ_OK);
    for (const Image& page : pages) {
      ASSERT_EQ(memory.AppendPage(*page), TQ_OK);
      endOf.push_back(memory.Bytes().size());
    }
  }
  const std::string path = NarrowTestPath("full.tif");
  // Through the end of the first page in small steps (libtiff goes on past
  // some failed writes there), and a few points of the later pages.
  std::vector<size_t> limits = {100, 8000, endOf[1] - 1, endOf[2] - 100, endOf[2] - 1};
  for (size_t at = endOf[0] - 20000; at < endOf[0] + 1000; at += 331) limits.push_back(at);
  for (size_t limit : limits) {
    SCOPED_TRACE(limit);
    std::vector<TqResult> results;
    TqResult finished;
    {
      const FileSizeLimit full(limit);
      tq::TiffWriter writer;
      ASSERT_EQ(writer.OpenFile(path), TQ_OK);
      for (const Image& page : pages) results.push_back(writer.AppendPage(*page));
      finished = writer.Finish();
    }
    for (int k = 0; k < kPages; ++k) {
      if (endOf[k] <= limit) {
        EXPECT_EQ(results[k], TQ_OK) << "page " << k << " fits";
      } else {
        EXPECT_EQ(results[k], TQ_E_IO) << "page " << k << " does not fit";
        break;  // later pages of a broken document are not looked at
      }
    }
    EXPECT_EQ(finished, TQ_E_IO);
    EXPECT_TRUE(ReadFile(path).empty()) << "no document is put in place";
  }
}

}  // namespace
