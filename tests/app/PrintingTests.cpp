// Printing through the real SDK's decoder into a PDF, read back with
// poppler: every page of a picture file is printed, fitted and centred on a
// page of its own, whatever picture format the program itself writes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/SystemReason.h"
#include "app/capture/Printing.h"
#include "platform/Spawn.h"
#include "support/FileSizeLimit.h"
#include "support/SdkPictures.h"
#include "support/SmallDisk.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

namespace fs = std::filesystem;

struct SdkSession {
  SdkSession() { EXPECT_EQ(scanner::RealSdk().InitSdk(), TQ_OK); }
  ~SdkSession() { scanner::RealSdk().DeinitSdk(); }
};

// A 24-bit SDK image of one colour; the caller destroys it.
TqImage SolidImage(int width, int height, QColor colour) {
  return tqtest::FilledImage(width, height, TQ_IMAGE_COLOR, [&](unsigned char* row, int32_t, int32_t) {
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(colour.blue());
      row[3 * x + 1] = static_cast<unsigned char>(colour.green());
      row[3 * x + 2] = static_cast<unsigned char>(colour.red());
    }
  });
}

struct Page {
  int width;
  int height;
  QColor colour;
};

// Writes `pages` into `path`: one picture, or a document of many pages as
// the strip's TIFF composition writes it.
void WritePicture(const fs::path& path, const std::vector<Page>& pages) {
  std::vector<TqImage> images;
  for (const Page& page : pages) images.push_back(SolidImage(page.width, page.height, page.colour));
  if (images.size() == 1) {
    EXPECT_EQ(TqSaveImage(images[0], path.wstring().c_str(), 90), TQ_OK);
  } else {
    TqImageWriter writer = nullptr;
    ASSERT_EQ(TqCreateImageWriter(path.wstring().c_str(), images[0], 90, &writer), TQ_OK);
    for (size_t i = 1; i < images.size(); ++i) EXPECT_EQ(TqSaveImageToImageWriter(writer, images[i], 90), TQ_OK);
    EXPECT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  }
  for (TqImage image : images) TqDestroyImage(image);
}

std::string Run(const QString& program, const QStringList& arguments) {
  std::vector<std::string> argv{program.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  const platform::ProgramResult result = platform::RunProgram(argv, 1 << 20, 30000);
  return result.exited && result.exitCode == 0 ? result.output : std::string();
}

int PdfPages(const fs::path& pdf) {
  const std::string info = Run("pdfinfo", {QString::fromStdString(pdf.string())});
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// Page `number` (1-based) of the PDF rendered small.
QImage RenderedPage(const fs::path& pdf, int number, const fs::path& png) {
  const fs::path stem = fs::path(png).replace_extension();
  Run("pdftoppm", {"-r", "24", "-png", "-singlefile", "-f", QString::number(number), "-l", QString::number(number),
                   QString::fromStdString(pdf.string()), QString::fromStdString(stem.string())});
  return QImage(QString::fromStdString(png.string()));
}

// Where pictures for a person to look at go: $TQ_SCREENSHOT_DIR or the
// test's own folder.
std::string ScreenshotPath(const std::string& name) {
  const char* dir = std::getenv("TQ_SCREENSHOT_DIR");
  const std::string folder = dir && *dir ? dir : tqtest::TestDir();
  fs::create_directories(folder);
  return folder + "/" + name + ".png";
}

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
         std::abs(a.blue() - b.blue()) <= 24;
}

TEST(Printing, EveryPageOfPngTiffAndComposedTiffIsPrintedFittedOnAPageOfItsOwn) {
  SdkSession session;
  const fs::path folder = fs::path(tqtest::TestDir()) / "printing";
  fs::create_directories(folder);
  const struct {
    const char* file;
    std::vector<Page> pages;
  } cases[] = {
      {"page.png", {{400, 200, QColor(20, 40, 160)}}},
      {"capture.tiff", {{300, 420, QColor(200, 30, 30)}}},
      {"composed.tiff", {{420, 300, QColor(30, 150, 40)}, {300, 420, QColor(240, 200, 20)}, {200, 200, QColor(90, 20, 120)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path picture = folder / c.file;
    WritePicture(picture, c.pages);
    const fs::path pdf = fs::path(picture).replace_extension(".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(scanner::PrintImageFile(scanner::RealSdk(), picture.wstring(), printer));
    ASSERT_EQ(PdfPages(pdf), static_cast<int>(c.pages.size()));
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const fs::path png = folder / (std::string(c.file) + "_page" + std::to_string(i + 1) + ".png");
      const QImage rendered = RenderedPage(pdf, static_cast<int>(i + 1), png);
      ASSERT_FALSE(rendered.isNull()) << "page " << i + 1;
      // The picture fills the page's middle; a page of another shape leaves
      // white where its aspect does not reach.
      EXPECT_TRUE(Near(rendered.pixelColor(rendered.width() / 2, rendered.height() / 2), c.pages[i].colour))
          << "page " << i + 1;
      const bool wide = c.pages[i].width * rendered.height() > c.pages[i].height * rendered.width();
      const QPoint margin = wide ? QPoint(rendered.width() / 2, 2) : QPoint(2, rendered.height() / 2);
      EXPECT_TRUE(Near(rendered.pixelColor(margin), Qt::white)) << "page " << i + 1;
    }
  }
  // The printed capture as a person sees it.
  const QImage shown = RenderedPage(folder / "capture.pdf", 1, folder / "capture_tiff_print.png");
  shown.save(QString::fromStdString(ScreenshotPath("printed_tiff_page")));
}

TEST(Printing, WhatCannotBeDecodedIsNotPrinted) {
  SdkSession session;
  const fs::path folder = fs::path(tqtest::TestDir()) / "printing";
  fs::create_directories(folder);
  const fs::path notAPicture = folder / "text.tiff";
  { std::ofstream(notAPicture) << "not a picture"; }
  for (const fs::path& path : {folder / "missing.png", notAPicture}) {
    const fs::path pdf = folder / "refused.pdf";
    fs::remove(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    EXPECT_FALSE(scanner::PrintImageFile(scanner::RealSdk(), path.wstring(), printer)) << path;
    EXPECT_FALSE(fs::exists(pdf)) << path;
    // Nothing to print is told before any printer is asked for.
    EXPECT_EQ(scanner::PrintWithDialog(scanner::RealSdk(), nullptr, path.wstring()), scanner::PrintOutcome::kFailed);
  }
}

// A TIFF of four pages of colour noise, which no compression shrinks: well
// over 200 KB in a PDF. The pages stay small enough that Qt's PDF engine
// converts them on the calling thread, not in its thread pool (whose
// hand-overs ThreadSanitizer cannot see in the distribution's Qt).
void WriteNoiseDocument(const fs::path& path) {
  constexpr int kSide = 300;
  std::mt19937 random(7);
  std::vector<TqImage> pages;
  for (int i = 0; i < 4; ++i) {
    TqImage page = SolidImage(kSide, kSide, Qt::black);
    unsigned char* bits = nullptr;
    int32_t stride = 0;
    TqGetImageBits(page, &bits);
    TqGetImageWidthStep(page, &stride);
    std::generate(bits, bits + static_cast<size_t>(stride) * kSide, [&] { return static_cast<unsigned char>(random()); });
    pages.push_back(page);
  }
  TqImageWriter writer = nullptr;
  ASSERT_EQ(TqCreateImageWriter(path.wstring().c_str(), pages[0], 90, &writer), TQ_OK);
  for (size_t i = 1; i < pages.size(); ++i) EXPECT_EQ(TqSaveImageToImageWriter(writer, pages[i], 90), TQ_OK);
  EXPECT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  for (TqImage page : pages) TqDestroyImage(page);
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// Where the output file cannot even be made, the system's reason is known
// and given to the caller, who tells it.
TEST(Printing, APrintIntoAFileOnAReadOnlyDiskGivesTheSystemsReason) {
  SdkSession session;
  const fs::path picture = fs::path(tqtest::TestDir()) / "printing" / "small.png";
  fs::create_directories(picture.parent_path());
  WritePicture(picture, {{40, 20, QColor(20, 40, 160)}});
  tqtest::SmallDisk disk(64 * 1024);
  if (!disk.MakeReadOnly()) GTEST_SKIP() << "no read-only tmpfs here: " << disk.error();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(disk.path() + "/small.pdf"));
  int error = 0;
  EXPECT_FALSE(scanner::PrintImageFile(scanner::RealSdk(), picture.wstring(), printer, &error));
  EXPECT_EQ(error, EROFS);
  EXPECT_EQ(scanner::PrintFailedMessage(picture.wstring(), {error, printer.outputFileName().toStdWString()}),
            QStringLiteral("打印“small.png”失败!：无法写入“%1/small.pdf”：只读文件系统").arg(QString::fromStdString(disk.path())));
}

TEST(Printing, APrintIntoAFileThatFillsTheDiskFailsAndLeavesNoCutFile) {
  SdkSession session;
  const fs::path folder = fs::path(tqtest::TestDir()) / "printing";
  fs::create_directories(folder);
  const fs::path picture = folder / "noise.tiff";
  WriteNoiseDocument(picture);
  // A real 200 KB disk; without the right to mount, a limit on the size of
  // the files this process writes stands in for it.
  tqtest::SmallDisk disk(200 * 1024);
  fs::path full = disk.path();
  std::optional<tqtest::FileSizeLimit> limit;
  if (!disk.mounted()) {
    full = folder / "size-limited";
    fs::create_directories(full);
    limit.emplace(200 * 1024);
  }
  const fs::path pdf = full / "noise.pdf";

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  int error = 0;
  EXPECT_FALSE(scanner::PrintImageFile(scanner::RealSdk(), picture.wstring(), printer, &error));
  EXPECT_EQ(FilesIn(full), std::vector<fs::path>{});
  EXPECT_EQ(printer.outputFileName().toStdString(), pdf.string());
  // The engine's writes failed unheard; the reason is the disk's all the same.
  const int reason = disk.mounted() ? ENOSPC : EFBIG;
  EXPECT_EQ(error, reason) << std::strerror(error);

#if defined(__SANITIZE_THREAD__)
  // The dialog's file chooser starts Qt's own file-information thread, whose
  // hand-overs the distribution's Qt makes where ThreadSanitizer cannot see.
  GTEST_SKIP() << "Qt's print dialog runs a thread ThreadSanitizer cannot follow";
#endif
  // The same through the print dialog, as the program prints: the user
  // picks the dialog's PDF file on that disk; the print is told as failed.
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    tqtest::PumpUntil([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; });
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* printers = dialog->findChild<QComboBox*>("printers");
    auto* fileName = dialog->findChild<QLineEdit*>("filename");
    if (printers && fileName) {
      printers->setCurrentIndex(printers->count() - 1);  // the PDF file, always last
      fileName->setText(QString::fromStdString(pdf.string()));
      chosen = fileName->isEnabled();
    }
    if (chosen)
      dialog->accept();
    else
      dialog->reject();
  });
  scanner::PrintFailure failure;
  EXPECT_EQ(scanner::PrintWithDialog(scanner::RealSdk(), nullptr, picture.wstring(), &failure),
            scanner::PrintOutcome::kFailed);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(FilesIn(full), std::vector<fs::path>{});
  EXPECT_EQ(failure.error, reason) << std::strerror(failure.error);
  EXPECT_EQ(failure.output, pdf.wstring());
  EXPECT_EQ(scanner::PrintFailedMessage(picture.wstring(), failure),
            QStringLiteral("打印“noise.tiff”失败!：无法写入“%1”：%2")
                .arg(QString::fromStdString(pdf.string()), scanner::SystemReason(reason, TQ_E_IO)));
}

}  // namespace
}  // namespace scannertest
