// Saving image files when the disk says no: a full disk (a file-size limit
// stands in for it) and an existing file the caller may not write; an
// existing file keeps its permissions.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "Image/files/ImageCodec.h"
#include "Image/files/TiffCodec.h"
#include "base/ImageTestSupport.h"
#include "TqBase.h"
#include "base/SdkFixture.h"
#include "support/AsNobody.h"
#include "support/ReplacedFiles.h"
#include "support/TestEnv.h"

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

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every way of saving a picture into a file: one save per format, and the
// two multi-page documents.
TqResult SaveAs(TqImage image, const std::wstring& path) {
  if (path.ends_with(L".doc.tif") || path.ends_with(L".doc.pdf")) {
    TqImageWriter writer = nullptr;
    if (TqResult r = TqCreateImageWriter(path.c_str(), image, 80, &writer)) return r;
    return TqDestroyImageWriter(writer);
  }
  return TqSaveImage(image, path.c_str(), 80);
}

const char* const kSaveNames[] = {"a.bmp", "a.jpg", "a.png", "a.tif", "a.gif", "a.pdf", "a.doc.tif", "a.doc.pdf"};

TEST_F(ImageSave, AnExistingFileKeepsItsPermissionsAndARefusalToWrite) {
  // A folder anyone may write in: only the files' own modes decide.
  const std::string folder = tqtest::TestDir() + "/shared";
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  ASSERT_EQ(chmod(tqtest::TestDir().c_str(), 0755), 0);
  Image picture = MakeCoded(40, 30, TQ_IMAGE_COLOR);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const bool root = geteuid() == 0;
  for (const char* name : kSaveNames) {
    SCOPED_TRACE(name);
    const std::string path = folder + "/" + name;
    const std::wstring wide(path.begin(), path.end());
    // Writable by its owner alone: replaced, and the copy keeps that mode.
    WriteFile(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(SaveAs(picture.get(), wide), TQ_OK);
    EXPECT_NE(ReadFile(path), old);
    EXPECT_EQ(ModeOf(path), 0640u);
    // Read-only to the one saving: refused, the file left as it was.
    WriteFile(path, old);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
      tqtest::AsNobody nobody;
      ASSERT_TRUE(nobody.Active());
      EXPECT_EQ(SaveAs(picture.get(), wide), TQ_E_IO);
    } else {
      EXPECT_EQ(SaveAs(picture.get(), wide), TQ_E_IO);
    }
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(ModeOf(path), 0444u);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    std::filesystem::remove(path);
  }
}

// Saves stream to disk as they encode: the disk filling up part-way is a
// failure of the save, and the file that was there stays as it was.
TEST_F(ImageSave, ASaveThatRunsOutOfDiskFailsAndKeepsTheOldFile) {
  Image picture = Noise(400, 300, 5);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  for (const char* name : kSaveNames) {
    const std::string path = NarrowTestPath(name);
    for (rlim_t limit : {rlim_t{10}, rlim_t{70000}}) {
      SCOPED_TRACE(std::string(name) + " limited to " + std::to_string(limit));
      WriteFile(path, old);
      {
        const FileSizeLimit full(limit);
        EXPECT_EQ(SaveAs(picture.get(), std::wstring(path.begin(), path.end())), TQ_E_IO);
      }
      EXPECT_EQ(ReadFile(path), old);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(tqtest::TestDir()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// What a saved file meets on a real machine (links, owners, ACLs,
// attributes, a folder's default ACL, no /proc, a long path, a FIFO, device,
// socket or folder in its place, another user's file, a planted link, a
// lease), against every
// way of saving a picture or a document into a file.
TEST_F(ImageSave, EveryWayOfSavingKeepsWhatAReplacedFileWasAndGivesANewOneWhatTheFolderGives) {
  Image picture = MakeCoded(40, 30, TQ_IMAGE_COLOR);
  for (const char* name : kSaveNames) {
    SCOPED_TRACE(name);
    const std::string extension = std::string(name).substr(1);
    const tqtest::FileWriterUnderTest writer{extension, "old", [&](const std::string& path) {
      return SaveAs(picture.get(), std::wstring(path.begin(), path.end())) == TQ_OK;
    }};
    tqtest::CheckReplacedFiles(tqtest::TestDir() + "/conditions" + extension, writer);
  }
  TqAlphaImageRec* record = nullptr;
  ASSERT_EQ(tq::CreateAlphaImageRecord(40, 30, 120, 120, &record), TQ_OK);
  AlphaImage alpha(record);
  for (int y = 0; y < alpha->height; ++y) {
    uint8_t* row = tq::PictureRow(*alpha, y);
    for (int x = 0; x < 4 * alpha->width; ++x) row[x] = static_cast<uint8_t>(x * y + x / 3);
  }
  for (const char* extension : {".bmp", ".jpg", ".png", ".tif", ".gif", ".pdf"}) {
    SCOPED_TRACE(std::string("alpha ") + extension);
    const tqtest::FileWriterUnderTest writer{extension, "old", [&](const std::string& path) {
      return TqSaveAlphaImage(alpha.get(), std::wstring(path.begin(), path.end()).c_str(), 80) == TQ_OK;
    }};
    tqtest::CheckReplacedFiles(tqtest::TestDir() + "/alpha-conditions" + extension, writer);
  }
}

}  // namespace
