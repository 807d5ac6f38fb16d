// Printing: the placement rules, the dialog's position, and real pages
// written through QPrinter's PDF output, checked with poppler-utils.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TqBase.h"
#include "base/SdkFixture.h"
#include "core/print/PrintDialog.h"
#include "core/print/PrintPlacement.h"
#include "core/print/PrinterRecord.h"
#include "platform/Spawn.h"
#include "support/FileSizeLimit.h"
#include "support/SdkPictures.h"
#include "support/SmallDisk.h"
#include "support/ReplacedFiles.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

class Printing : public SdkTest {};

TEST(PrintPlacement, PhysicalSizeShrinkAndCentre) {
  struct Case {
    const char* name;
    int32_t width, height, xDpi, yDpi;
    tq::PrintableArea area;
    tq::PagePlacement expected;
  };
  const tq::PrintableArea a4{4800, 6888, 200, 287};  // 200 x 287 mm at 24 pixels per mm
  const Case cases[] = {
      {"A4 at 300 DPI, too large", 2480, 3508, 300, 300, a4, {200, 282, 0, 5 * 6888 / 574, 4800, 282 * 6888 / 287}},
      {"A4 at 600 DPI", 2480, 3508, 600, 600, a4,
       {105, 149, 95 * 4800 / 400, 138 * 6888 / 574, 105 * 4800 / 200, 149 * 6888 / 287}},
      {"ROI 200 x 100 at 100 DPI", 200, 100, 100, 100, a4, {51, 25, 149 * 4800 / 400, 262 * 6888 / 574, 51 * 24, 25 * 24}},
      {"no resolution: device pixels", 480, 240, 0, 0, a4, {20, 10, 180 * 4800 / 400, 277 * 6888 / 574, 480, 240}},
      {"too wide: width limits", 10000, 100, 100, 100, a4, {200, 1, 0, 286 * 6888 / 574, 4800, 24}},
  };
  for (const Case& c : cases) {
    tq::PagePlacement got{};
    ASSERT_TRUE(tq::PlaceImage(c.width, c.height, c.xDpi, c.yDpi, c.area, &got)) << c.name;
    const auto fields = [](const tq::PagePlacement& p) {
      return std::array<int32_t, 6>{p.widthMm, p.heightMm, p.left, p.top, p.width, p.height};
    };
    EXPECT_EQ(fields(got), fields(c.expected)) << c.name;
  }
  tq::PagePlacement unused{};
  EXPECT_FALSE(tq::PlaceImage(10, 10, 96, 96, tq::PrintableArea{0, 0, 0, 0}, &unused));
}

TEST(PrintDialogPlacement, CentredOnTheReferenceRoundingTowardZero) {
  EXPECT_EQ(tq::CentreDialogOnOwner(QRect(0, 0, 200, 100), QRect(100, 50, 800, 600)), QPoint(400, 300));
  EXPECT_EQ(tq::CentreDialogOnOwner(QRect(0, 0, 201, 101), QRect(0, 0, 800, 600)), QPoint(299, 249));
  // Larger than its owner: overhangs on both sides; -201 / 2 is -100.
  EXPECT_EQ(tq::CentreDialogOnOwner(QRect(0, 0, 301, 301), QRect(10, 10, 100, 100)), QPoint(-90, -90));
}

struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// A poppler tool's standard output ("" when it fails).
std::string RunTool(const std::vector<std::string>& argv) {
  const platform::ProgramResult result = platform::RunProgram(argv, 1 << 20, 60000);
  return result.exited && result.exitCode == 0 ? result.output : std::string();
}

// Renders page 1 of the PDF as grey pixels at the given resolution.
Page Render(const fs::path& pdf, int dpi, int page = 1) {
  const fs::path out = pdf.parent_path() / "render";
  RunTool({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-f", std::to_string(page), "-l", std::to_string(page),
           "-singlefile", pdf.string(), out.string()});
  std::ifstream in(out.string() + ".pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Page result;
  in >> magic >> result.width >> result.height >> maxValue;
  in.get();
  result.grey.resize(static_cast<size_t>(result.width) * result.height);
  in.read(reinterpret_cast<char*>(result.grey.data()), static_cast<std::streamsize>(result.grey.size()));
  return result;
}

// The box of dark pixels: left, top, width, height.
std::array<int, 4> DarkBox(const Page& page) {
  int left = page.width, top = page.height, right = -1, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.grey[static_cast<size_t>(y) * page.width + x] < 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {left, top, right - left + 1, bottom - top + 1};
}

// A job on an A4 PDF file at 300 DPI with no margins: printable area
// 210 x 297 mm, 2480 x 3508 pixels.
TqPrinter StartPdfJob(const fs::path& file) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(file.string()));
  printer->setResolution(300);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setFullPage(false);
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  TqPrinter job = nullptr;
  EXPECT_EQ(tq::StartPrintJob(std::move(printer), &job), TQ_OK);
  return job;
}

TqImage SolidImage(int width, int height, int type, int dpi, uint8_t value) {
  TqImage image = tqtest::FilledImage(width, height, type, [&](unsigned char* row, int32_t, int32_t rowBytes) {
    std::fill(row, row + rowBytes, value);
  });
  TqSetImageXDPI(image, dpi);
  TqSetImageYDPI(image, dpi);
  return image;
}

TEST_F(Printing, AnA5ImageAt300DpiLandsAtItsPhysicalSizeCentredOnTheArea) {
  const fs::path pdf = fs::path(tqtest::TestDir()) / "a5.pdf";
  TqPrinter job = StartPdfJob(pdf);
  ASSERT_NE(job, nullptr);
  // A5 is 148 x 210 mm: 1748 x 2480 pixels at 300 DPI.
  TqImage image = SolidImage(1748, 2480, TQ_IMAGE_COLOR, 300, 0);
  ASSERT_EQ(TqWriteImageToPrinter(job, image), TQ_OK);
  ASSERT_EQ(TqClosePrinter(job), TQ_OK);
  TqDestroyImage(image);

  const std::string info = RunTool({"pdfinfo", pdf.string()});
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
  // The picture is embedded whole, at the resolution that makes it 148 mm
  // wide (1747 of 2480 device pixels).
  std::istringstream images(RunTool({"pdfimages", "-list", pdf.string()}));
  std::string line;
  std::getline(images, line);
  std::getline(images, line);
  std::getline(images, line);
  int pageNo, number, width, height, components, bits, xPpi, yPpi;
  std::string type, color, enc, interp;
  char objectId[16];
  std::istringstream fields(line);
  fields >> pageNo >> number >> type >> width >> height >> color >> components >> bits >> enc >> interp >> objectId >>
      objectId >> xPpi >> yPpi;
  EXPECT_EQ(width, 1748) << line;
  EXPECT_EQ(height, 2480) << line;
  EXPECT_NEAR(xPpi, 300, 1) << line;
  EXPECT_NEAR(yPpi, 300, 1) << line;
  // Placement: left = 62 x 2480 / 420, top = 87 x 3508 / 594 device pixels,
  // size 1747 x 2480; at 50 DPI a sixth of that.
  const Page page = Render(pdf, 50);
  ASSERT_EQ(page.width, 414);  // 595 points
  const std::array<int, 4> box = DarkBox(page);
  EXPECT_NEAR(box[0], 366 / 6.0, 1.5);
  EXPECT_NEAR(box[1], 513 / 6.0, 1.5);
  EXPECT_NEAR(box[2], 1747 / 6.0, 1.5);
  EXPECT_NEAR(box[3], 2480 / 6.0, 1.5);
}

TEST_F(Printing, OnlyTheRoiIsPrintedAndWrappedPixelsPrintLikeTheirClone) {
  // A grey picture: white with a black 200 x 100 block at (100, 100), the
  // block being the ROI.
  const int width = 400, height = 300, stride = 400;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * height, 255);
  for (int y = 100; y < 200; ++y)
    for (int x = 100; x < 300; ++x) pixels[static_cast<size_t>(height - 1 - y) * stride + x] = 0;
  pixels[static_cast<size_t>(height - 1 - 100) * stride + 100] = 255;  // top-left of the block: a white mark
  TqImage wrapped = nullptr;
  ASSERT_EQ(TqCreateImageWithRawData(pixels.data(), width, height, stride, TQ_IMAGE_GRAY, &wrapped), TQ_OK);
  TqSetImageXDPI(wrapped, 100);
  TqSetImageYDPI(wrapped, 100);
  const ImageROI roi{100, 100, 300, 200};
  ASSERT_EQ(TqSetImageROI(wrapped, &roi), TQ_OK);
  TqImage clone = nullptr;
  ASSERT_EQ(TqCloneImageEx(wrapped, &clone), TQ_OK);

  const fs::path dir = tqtest::TestDir();
  TqPrinter job = StartPdfJob(dir / "two.pdf");
  ASSERT_NE(job, nullptr);
  ASSERT_EQ(TqWriteImageToPrinter(job, wrapped), TQ_OK);
  ASSERT_EQ(TqWriteImageToPrinter(job, clone), TQ_OK);
  EXPECT_EQ(TqWriteImageToPrinter(job, nullptr), TQ_E_BAD_ARGUMENT);
  ASSERT_EQ(TqClosePrinter(job), TQ_OK);
  EXPECT_NE(RunTool({"pdfinfo", (dir / "two.pdf").string()}).find("Pages:           2"), std::string::npos);
  const Page first = Render(dir / "two.pdf", 100, 1);
  const Page second = Render(dir / "two.pdf", 100, 2);
  EXPECT_EQ(first.grey, second.grey);
  // 51 x 25 mm (200 x 25.4 / 100 rounds up, 100 x 25.4 / 100 down), centred
  // on 210 x 297 mm: 602 x 295 device pixels from (938, 1606), a third of
  // that at 100 DPI.
  const std::array<int, 4> box = DarkBox(first);
  EXPECT_NEAR(box[0], 938 / 3.0, 1.5);
  EXPECT_NEAR(box[1], 1606 / 3.0, 1.5);
  EXPECT_NEAR(box[2], 602 / 3.0, 1.5);
  EXPECT_NEAR(box[3], 295 / 3.0, 1.5);
  // Upright: the white mark is in the top-left corner.
  EXPECT_GT(first.grey[static_cast<size_t>(box[1]) * first.width + box[0]], 128);
  TqDestroyImage(clone);
  TqDestroyImage(wrapped);
}

TEST_F(Printing, AJobWithoutPagesEndsQuietlyAndUnknownPrintersAreRefused) {
  TqPrinter job = StartPdfJob(fs::path(tqtest::TestDir()) / "empty.pdf");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(TqClosePrinter(job), TQ_OK);
  // A job whose output cannot be written does not start.
  auto unwritable = std::make_unique<QPrinter>(QPrinter::HighResolution);
  unwritable->setOutputFormat(QPrinter::PdfFormat);
  unwritable->setOutputFileName(QString::fromStdString(tqtest::TestDir() + "/no/such/folder/x.pdf"));
  TqPrinter printer = nullptr;
  EXPECT_EQ(tq::StartPrintJob(std::move(unwritable), &printer), TQ_E_IO);
  EXPECT_EQ(TqOpenPrinterWithName(L"No Such Printer 4711", &printer), TQ_E_DEVICE);
  EXPECT_EQ(TqOpenPrinterWithName(nullptr, &printer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(printer, nullptr);
  EXPECT_EQ(TqClosePrinter(nullptr), TQ_E_NULL_HANDLE);
  // The dialog belongs to the GUI thread and to live owners.
  EXPECT_EQ(TqOpenPrinter(reinterpret_cast<TqWnd>(uintptr_t{0x1230}), &printer), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(std::async(std::launch::async, [&] { return TqOpenPrinter(nullptr, &printer); }).get(),
            TQ_E_WRONG_THREAD);
  EXPECT_EQ(TqWriteImageToPrinter(nullptr, nullptr), TQ_E_NULL_HANDLE);
}

// Colour noise, which no compression shrinks: 800 x 800 of it is about
// 1.9 MB in a PDF.
TqImage NoiseImage(unsigned seed) {
  std::mt19937 random(seed);
  TqImage image = tqtest::FilledImage(800, 800, TQ_IMAGE_COLOR, [&](unsigned char* row, int32_t, int32_t rowBytes) {
    std::generate(row, row + rowBytes, [&] { return static_cast<unsigned char>(random()); });
  });
  TqSetImageXDPI(image, 100);
  TqSetImageYDPI(image, 100);
  return image;
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a saved file meets on a real machine (links, owners, ACLs,
// attributes, a folder's default ACL, no /proc, a long path, a FIFO, device,
// socket or folder in its place, another user's file, a planted link, a
// lease), for a job
// printed into a PDF file (which Qt's engine opens by its path).
TEST_F(Printing, APdfFileKeepsWhatAReplacedFileWasAndGetsWhatTheFolderGives) {
  TqImage page = SolidImage(200, 100, TQ_IMAGE_GRAY, 100, 0);
  const tqtest::FileWriterUnderTest writer{".pdf", "old", [&](const std::string& path) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    TqPrinter job = nullptr;
    if (tq::StartPrintJob(std::move(printer), &job) != TQ_OK) return false;
    const bool written = TqWriteImageToPrinter(job, page) == TQ_OK;
    return TqClosePrinter(job) == TQ_OK && written;
  }};
  tqtest::CheckReplacedFiles(tqtest::TestDir() + "/conditions", writer);
  TqDestroyImage(page);
}

TEST_F(Printing, AJobThatFillsTheDiskGivesFifteenAndLeavesTheEarlierFileAsItWas) {
  // A real 200 KB disk; without the right to mount, a limit on the size of
  // the files this process writes stands in for it.
  tqtest::SmallDisk disk(200 * 1024);
  fs::path folder = disk.path();
  std::optional<tqtest::FileSizeLimit> limit;
  if (!disk.mounted()) {
    folder = fs::path(tqtest::TestDir()) / "size-limited";
    fs::create_directories(folder);
    limit.emplace(200 * 1024);
  }
  const fs::path pdf = folder / "pages.pdf";

  // A small job fits, and comes out readable.
  TqImage small = SolidImage(200, 100, TQ_IMAGE_GRAY, 100, 0);
  TqPrinter job = StartPdfJob(pdf);
  ASSERT_NE(job, nullptr);
  ASSERT_EQ(TqWriteImageToPrinter(job, small), TQ_OK);
  ASSERT_EQ(TqClosePrinter(job), TQ_OK);
  TqDestroyImage(small);
  ASSERT_NE(RunTool({"pdfinfo", pdf.string()}).find("Pages:           1"), std::string::npos);
  const std::string earlier = FileBytes(pdf);

  // Four pages of noise do not: the job tells so from a page or its end.
  job = StartPdfJob(pdf);
  ASSERT_NE(job, nullptr);
  std::vector<TqResult> results;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    TqImage noise = NoiseImage(seed);
    results.push_back(TqWriteImageToPrinter(job, noise));
    TqDestroyImage(noise);
  }
  results.push_back(TqClosePrinter(job));
  for (TqResult result : results) EXPECT_TRUE(result == TQ_OK || result == TQ_E_IO) << result;
  EXPECT_NE(std::count(results.begin(), results.end(), TQ_E_IO), 0) << "every call of the job returned 0";
  // No cut file under the name, the earlier one whole, nothing left beside it.
  EXPECT_EQ(FileBytes(pdf), earlier);
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{pdf});
  EXPECT_NE(RunTool({"pdfinfo", pdf.string()}).find("Pages:           1"), std::string::npos);
}

TEST_F(Printing, TheDialogIsCentredOnItsOwnerAndCancellingGivesTwenty) {
#if defined(__SANITIZE_THREAD__)
  // The dialog's file chooser starts Qt's own file-information thread, whose
  // hand-overs the distribution's Qt makes where ThreadSanitizer cannot see.
  GTEST_SKIP() << "Qt's print dialog runs a thread ThreadSanitizer cannot follow";
#endif
  QWidget owner;
  owner.setGeometry(100, 80, 900, 700);
  owner.show();
  QRect seen;
  bool wasPrintDialog = false;
  QTimer::singleShot(0, [&] {
    // Once the dialog is up, note where it is and cancel it.
    tqtest::PumpUntil([] { return QApplication::activeModalWidget() != nullptr; });
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    wasPrintDialog = qobject_cast<QPrintDialog*>(dialog) != nullptr;
    seen = dialog->frameGeometry();
    static_cast<QDialog*>(dialog)->reject();
  });
  TqPrinter printer = nullptr;
  EXPECT_EQ(TqOpenPrinter(reinterpret_cast<TqWnd>(&owner), &printer), TQ_E_CANCELLED);
  EXPECT_EQ(printer, nullptr);
  EXPECT_TRUE(wasPrintDialog);
  EXPECT_EQ(seen.topLeft(), tq::CentreDialogOnOwner(seen, owner.frameGeometry()));
  EXPECT_EQ(TqOpenPrinter(nullptr, nullptr), TQ_E_BAD_ARGUMENT);
}

}  // namespace
