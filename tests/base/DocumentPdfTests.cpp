// PDF documents: valid files, pages of the size the resolution implies, the
// JPEG bytes carried unchanged, and failures that never pass for success.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "DocumentTestSupport.h"
#include "Image/document/PdfDocument.h"
#include "Image/document/PdfWriter.h"
#include "Image/files/ImageCodec.h"
#include "SdkFixture.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"

using namespace tq;
using namespace doctest;

namespace {

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Page sizes in points as pdfinfo reports them.
std::vector<std::pair<double, double>> PageSizes(const std::string& pdf) {
  std::string out;
  EXPECT_EQ(RunTool("pdfinfo -f 1 -l 1000 '" + pdf + "'", &out), 0) << out;
  std::vector<std::pair<double, double>> sizes;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    int page;
    double width, height;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &page, &width, &height) == 3)
      sizes.emplace_back(width, height);
  }
  return sizes;
}

// Files left beside the target: a finished or failed document leaves none.
size_t FilesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

// Every in-use entry of the cross-reference table points at "n 0 obj";
// returns how many there are.
int CheckCrossReferences(const std::string& bytes) {
  const size_t xref = bytes.rfind("\nxref\n") + 1;
  const size_t startxref = bytes.rfind("startxref\n");
  EXPECT_EQ(std::stoul(bytes.substr(startxref + 10)), xref);
  std::istringstream table(bytes.substr(xref, startxref - xref));
  int number = 1;
  for (std::string line; std::getline(table, line);) {
    if (line.size() != 19 || line.compare(10, 9, " 00000 n ") != 0) continue;  // 20 bytes with the newline
    const std::string object = std::to_string(number) + " 0 obj";
    EXPECT_EQ(bytes.compare(std::stoul(line.substr(0, 10)), object.size(), object), 0) << number;
    ++number;
  }
  return number - 1;
}

}  // namespace

TEST(DocumentPdfTest, WriterLaysOutObjectsAndCrossReferenceOffsets) {
  std::string bytes;
  pdf::PdfWriter writer([&](const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return true;
  });
  const uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
  pdf::PageImage page;
  page.filter = pdf::PageImage::Filter::kFlate;
  page.width = 2;
  page.height = 1;
  page.data = samples;
  page.size = sizeof samples;
  page.widthPoints = 595.2;
  page.heightPoints = 841.92;
  ASSERT_TRUE(writer.Begin());
  ASSERT_TRUE(writer.AddPage(page));
  page.widthPoints = 0;  // a page without size is refused and nothing written
  const size_t before = bytes.size();
  EXPECT_FALSE(writer.AddPage(page));
  EXPECT_EQ(bytes.size(), before);
  ASSERT_TRUE(writer.Finish());

  EXPECT_NE(bytes.find("/MediaBox [0 0 595.2 841.92]"), std::string::npos);
  EXPECT_EQ(CheckCrossReferences(bytes), 5);  // catalogue, page tree, image, contents, page
}

// A picture written as it is made: its length follows it as an object of
// its own. A producer that fails before its first byte leaves no trace and
// the document goes on; one that fails after it fails the document.
TEST(DocumentPdfTest, ProducedPictureIsFollowedByItsLengthAndFailuresLeaveNoCutDocument) {
  std::string bytes;
  pdf::PdfWriter writer([&](const void* data, size_t size) {
    bytes.append(static_cast<const char*>(data), size);
    return true;
  });
  pdf::PageImage page;
  page.width = 3;
  page.height = 2;
  page.widthPoints = page.heightPoints = 10;
  ASSERT_TRUE(writer.Begin());
  const size_t begun = bytes.size();
  EXPECT_FALSE(writer.AddPage(page, [](const pdf::PdfWriter::Sink&) { return false; }));
  EXPECT_FALSE(writer.Failed());
  EXPECT_EQ(bytes.size(), begun);
  ASSERT_TRUE(writer.AddPage(page, [](const pdf::PdfWriter::Sink& put) {
    return put("first ", 6) && put("second", 6);  // in pieces, as an encoder drains its buffer
  }));
  ASSERT_TRUE(writer.Finish());

  EXPECT_EQ(CheckCrossReferences(bytes), 6);  // catalogue, page tree, image, its length, contents, page
  EXPECT_NE(bytes.find("/Length 4 0 R>>\nstream\nfirst second\nendstream\nendobj\n4 0 obj\n12\nendobj\n"),
            std::string::npos)
      << bytes;

  pdf::PdfWriter cut([&](const void*, size_t) { return true; });
  ASSERT_TRUE(cut.Begin());
  EXPECT_FALSE(cut.AddPage(page, [](const pdf::PdfWriter::Sink& put) { return put("half", 4) && false; }));
  EXPECT_TRUE(cut.Failed());
  EXPECT_FALSE(cut.Finish());
}

TEST(DocumentPdfTest, SinkFailureFailsThePageAndTheDocument) {
  size_t room = 300;
  pdf::PdfWriter writer([&](const void*, size_t size) {
    if (size > room) return false;
    room -= size;
    return true;
  });
  std::vector<uint8_t> samples(1000, 7);
  pdf::PageImage page;
  page.filter = pdf::PageImage::Filter::kFlate;
  page.width = 10;
  page.height = 100;
  page.components = 1;
  page.data = samples.data();
  page.size = samples.size();
  page.widthPoints = page.heightPoints = 10;
  ASSERT_TRUE(writer.Begin());
  EXPECT_FALSE(writer.AddPage(page));
  EXPECT_TRUE(writer.Failed());
  EXPECT_FALSE(writer.Finish());
}

TEST(DocumentPdfTest, PointsAreWrittenWithoutTrailingZeros) {
  EXPECT_EQ(pdf::FormatPoints(595.2), "595.2");
  EXPECT_EQ(pdf::FormatPoints(480), "480");
  EXPECT_EQ(pdf::FormatPoints(841.92), "841.92");
  EXPECT_EQ(pdf::FormatPoints(0.00001), "0");
}

class DocumentPdfFileTest : public SdkTest {};

TEST_F(DocumentPdfFileTest, ThreePagesPassCheckKeepJpegBytesAndRenderAtTheirSize) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or poppler missing";
  const Image pages[] = {SceneImage(640, 480, TQ_IMAGE_COLOR, 96, 1), SceneImage(400, 300, TQ_IMAGE_GRAY, 150, 2),
                         SceneImage(2480, 3508, TQ_IMAGE_COLOR, 300, 3)};
  const int32_t qualities[] = {90, 0, 60};
  const std::string folder = TestPath("three");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/three.PDF";
  TqImageWriter writer = nullptr;
  ASSERT_EQ(TqCreateImageWriter(Wide(path).c_str(), pages[0].get(), qualities[0], &writer), TQ_OK);
  ASSERT_EQ(TqSaveImageToImageWriter(writer, pages[1].get(), qualities[1]), TQ_OK);
  ASSERT_EQ(TqSaveImageToImageWriter(writer, pages[2].get(), qualities[2]), TQ_OK);
  EXPECT_FALSE(std::filesystem::exists(path));  // complete only once finished
  ASSERT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  EXPECT_EQ(FilesIn(folder), 1u);

  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + path + "'", &out), 0) << out;
  const auto sizes = PageSizes(path);
  ASSERT_EQ(sizes.size(), 3u);
  if (HaveTool("pdfimages")) {
    // One JPEG picture per page, in its own pixel size, colour or grey, at
    // the image's resolution.
    ASSERT_EQ(RunTool("pdfimages -list '" + path + "'", &out), 0) << out;
    std::istringstream lines(out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);) {
      int page, number, width, height, xPpi, yPpi;
      char type[16], colour[16], encoding[16];
      if (std::sscanf(line.c_str(), "%d %d %15s %d %d %15s %*d %*d %15s %*s %*d %*d %d %d", &page, &number, type, &width,
                      &height, colour, encoding, &xPpi, &yPpi) == 9)
        listed.push_back(std::to_string(page) + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
                         colour + " " + encoding + " " + std::to_string(xPpi) + "x" + std::to_string(yPpi));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"1 640x480 rgb jpeg 96x96", "2 400x300 gray jpeg 150x150",
                                                "3 2480x3508 rgb jpeg 300x300"}))
        << out;
  }
  const std::vector<uint8_t> file = ReadAll(path);
  for (int i = 0; i < 3; ++i) {
    const TqImageRec& image = *pages[i];
    EXPECT_NEAR(sizes[i].first, image.width * 72.0 / image.xDpi, 0.01) << i;
    EXPECT_NEAR(sizes[i].second, image.height * 72.0 / image.yDpi, 0.01) << i;
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(EncodeJpeg(image, qualities[i], jpeg), TQ_OK);
    EXPECT_TRUE(Contains(file, jpeg)) << "page " << i << " does not carry its JPEG unchanged";

    // Rendered at the image's own resolution, the page is the JPEG's picture.
    const std::string prefix = TestPath("render" + std::to_string(i));
    const std::string page = std::to_string(i + 1);
    ASSERT_EQ(RunTool("pdftoppm -r " + std::to_string(image.xDpi) + " -f " + page + " -l " + page + " -singlefile " +
                      (image.type == TQ_IMAGE_GRAY ? "-gray " : "") + "'" + path + "' '" + prefix + "'",
                  &out),
              0)
        << out;
    const cv::Mat rendered = ReadNetpbm(prefix + (image.type == TQ_IMAGE_GRAY ? ".pgm" : ".ppm"));
    TqImageRec* decoded = nullptr;
    ASSERT_EQ(DecodeImageMemory(jpeg, 0, &decoded), TQ_OK);
    const Image decodedOwner(decoded);
    const cv::Mat expected = PictureOf(*decoded);
    ASSERT_EQ(rendered.size(), expected.size()) << i;
    ASSERT_EQ(rendered.type(), expected.type()) << i;
    // The renderer smooths pictures a little, so the page matches the
    // picture closely, and matches exactly what it renders for the same JPEG
    // placed by the reference tool.
    EXPECT_LT(cv::norm(rendered, expected, cv::NORM_L1) / double(expected.total() * expected.channels()), 10.0) << i;
    if (HaveTool("img2pdf")) {
      const std::string jpegPath = prefix + ".jpg", referencePath = prefix + "-reference.pdf";
      WriteAll(jpegPath, std::string(jpeg.begin(), jpeg.end()));
      ASSERT_EQ(RunTool("img2pdf '" + jpegPath + "' -o '" + referencePath + "'", &out), 0) << out;
      ASSERT_EQ(RunTool("pdftoppm -r " + std::to_string(image.xDpi) + " -singlefile " +
                            (image.type == TQ_IMAGE_GRAY ? "-gray " : "") + "'" + referencePath + "' '" + prefix +
                            "-reference'",
                        &out),
                0)
          << out;
      const cv::Mat reference = ReadNetpbm(prefix + "-reference" + (image.type == TQ_IMAGE_GRAY ? ".pgm" : ".ppm"));
      ASSERT_EQ(reference.size(), rendered.size()) << i;
      EXPECT_EQ(cv::norm(rendered, reference, cv::NORM_INF), 0) << i;
    }
  }
  EXPECT_NEAR(sizes[2].first, 595.2, 0.01);  // 2480 x 3508 at 300 DPI is A4
  EXPECT_NEAR(sizes[2].second, 841.92, 0.01);
}

TEST_F(DocumentPdfFileTest, AlphaPageKeepsItsTransparencyLosslessly) {
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or poppler missing";
  TqAlphaImageRec* image = nullptr;
  ASSERT_EQ(CreateAlphaImageRecord(80, 40, 72, 72, &image), TQ_OK);
  cv::Mat pixels = MemoryMat(*image);
  pixels.setTo(cv::Scalar(0, 0, 200, 255));                      // opaque red
  pixels(cv::Rect(40, 0, 40, 40)).setTo(cv::Scalar(0, 0, 200, 0));  // right half transparent
  const std::string path = TestPath("alpha.pdf");
  EXPECT_EQ(WritePdfAlphaImageFile(*image, path, 0), TQ_OK);
  DeleteImageRecord(image);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + path + "'", &out), 0) << out;
  ASSERT_EQ(RunTool("pdftoppm -r 72 -singlefile '" + path + "' '" + TestPath("alpha") + "'", &out), 0) << out;
  const cv::Mat rendered = ReadNetpbm(TestPath("alpha.ppm"));
  ASSERT_EQ(rendered.size(), cv::Size(80, 40));
  const cv::Vec3b left = rendered.at<cv::Vec3b>(20, 10), right = rendered.at<cv::Vec3b>(20, 70);
  EXPECT_EQ(left, cv::Vec3b(0, 0, 200));
  EXPECT_EQ(right, cv::Vec3b(255, 255, 255));  // paper shows through
}

// Resolutions of 0 or below are stored as given by the DPI setters; such a
// page is laid out at one point per pixel.
TEST_F(DocumentPdfFileTest, PageWithoutUsableResolutionIsOnePointPerPixel) {
  if (!HaveTool("qpdf") || !HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or poppler missing";
  const Image image = SceneImage(120, 90, TQ_IMAGE_GRAY, 96, 8);
  image->xDpi = 0;
  image->yDpi = -300;
  const std::string path = TestPath("nodpi.pdf");
  ASSERT_EQ(WritePdfImageFile(*image, path, 75), TQ_OK);
  std::string out;
  EXPECT_EQ(RunTool("qpdf --check '" + path + "'", &out), 0) << out;
  const auto sizes = PageSizes(path);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0], std::make_pair(120.0, 90.0));
}

TEST_F(DocumentPdfFileTest, RefusedStartsAndAppendsLeaveNoWriterAndKeepPages) {
  const Image image = SceneImage(64, 48, TQ_IMAGE_COLOR, 96, 4);
  TqImageWriter writer = nullptr;
  EXPECT_EQ(TqCreateImageWriter(Wide(TestPath("a.jpg")).c_str(), image.get(), 80, &writer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageWriter(Wide(TestPath("a.pdf")).c_str(), image.get(), 101, &writer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateImageWriter(Wide(TestPath("no/such/folder/a.pdf")).c_str(), image.get(), 80, &writer), TQ_E_IO);
  EXPECT_EQ(TqCreateImageWriter(nullptr, image.get(), 80, &writer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(TqSaveImageToImageWriter(nullptr, image.get(), 80), TQ_E_NULL_HANDLE);
  EXPECT_EQ(TqDestroyImageWriter(nullptr), TQ_E_NULL_HANDLE);

  const std::string path = TestPath("kept.pdf");
  ASSERT_EQ(TqCreateImageWriter(Wide(path).c_str(), image.get(), 80, &writer), TQ_OK);
  EXPECT_EQ(TqSaveImageToImageWriter(writer, image.get(), 101), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImageToImageWriter(writer, image.get(), -1), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImageToImageWriter(writer, nullptr, 80), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSaveImageToImageWriter(writer, image.get(), 80), TQ_OK);
  ASSERT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  if (HaveTool("pdfinfo")) {
    EXPECT_EQ(PageSizes(path).size(), 2u);
  }
}

// A page that cannot be written, and a document that cannot be finished,
// report failure; the good file already at the target stays as it was. The
// large page fills the disk part-way through its picture, which the encoder
// is writing into the file.
TEST_F(DocumentPdfFileTest, FailedPageAndDocumentAreReportedAndNeverReplaceAGoodFile) {
  // A real 64 KB disk; without the right to mount, a limit on the size of
  // the files this process writes stands in for it.
  tqtest::SmallDisk disk(64 * 1024);
  std::string folder = disk.path();
  std::optional<tqtest::FileSizeLimit> limit;
  if (!disk.mounted()) {
    folder = TestPath("full");
    std::filesystem::create_directory(folder);
  }
  for (const char* name : {"full.pdf", "full.tif"}) {
    const std::string path = folder + "/" + name;
    WriteAll(path, "the good document");
    const Image small = SceneImage(64, 48, TQ_IMAGE_COLOR, 96, 5);
    const Image large = SceneImage(1600, 1200, TQ_IMAGE_COLOR, 96, 6);
    TqImageWriter writer = nullptr;
    {
      if (!disk.mounted()) limit.emplace(64 * 1024);
      ASSERT_EQ(TqCreateImageWriter(Wide(path).c_str(), small.get(), 90, &writer), TQ_OK) << name;
      EXPECT_EQ(TqSaveImageToImageWriter(writer, large.get(), 95), TQ_E_IO) << name;
      EXPECT_EQ(TqDestroyImageWriter(writer), TQ_E_IO) << name;
      limit.reset();
    }
    EXPECT_EQ(ReadAll(path), std::vector<uint8_t>({'t', 'h', 'e', ' ', 'g', 'o', 'o', 'd', ' ', 'd', 'o', 'c', 'u',
                                                   'm', 'e', 'n', 't'}))
        << name;
    std::filesystem::remove(path);
  }
  EXPECT_EQ(FilesIn(folder), 0u);  // no temporary file left behind
}
