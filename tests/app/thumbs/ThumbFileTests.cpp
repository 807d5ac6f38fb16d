// Turning and combining real picture files with the SDK's image functions,
// through the strip's commands.
#include <QFile>
#include <fstream>

#include "ThumbFixture.h"
#include "app/thumbs/FileRotation.h"
#include "app/thumbs/ImageCombine.h"

namespace scannertest {
namespace {

QImage Read(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

std::vector<unsigned char> Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

int32_t FileQuality(const fs::path& path) {
  const std::vector<unsigned char> data = Bytes(path);
  return scanner::EstimateJpegQuality(data.data(), data.size());
}

// A picture with one coloured corner block on white, so a turn can be seen.
QImage Marked(QSize size, QColor mark) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int y = 0; y < size.height() / 2; ++y)
    for (int x = 0; x < size.width() / 4; ++x) image.setPixelColor(x, y, mark);
  return image;
}

// The colour of image pixel (x, y), top-left origin; the SDK keeps rows
// bottom-up.
QColor SdkPixel(TqImage image, int x, int y) {
  unsigned char* bits = nullptr;
  int32_t stride = 0, height = 0, type = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  TqGetImageHeight(image, &height);
  TqGetImageType(image, &type);
  const unsigned char* row = bits + static_cast<ptrdiff_t>(height - 1 - y) * stride;
  if (type == 2) return QColor(row[x], row[x], row[x]);
  return QColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
}

bool Near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(ThumbFixture, TurningATiffKeepsEveryPageEachTurned) {
  const fs::path tiff = Folder("files") / "pages.tiff";
  const QColor marks[3] = {Qt::red, Qt::green, Qt::blue};
  TqImageWriter writer = nullptr;
  for (int page = 0; page < 3; ++page) {
    const fs::path png = Folder("files") / ("page" + std::to_string(page) + ".png");
    ASSERT_TRUE(Marked({40, 20}, marks[page]).save(QString::fromStdString(png.string())));
    const scanner::OwnedImage image = scanner::LoadOwnedImage(png.wstring(), 1);
    ASSERT_TRUE(image);
    ASSERT_EQ(page == 0 ? TqCreateImageWriter(tiff.wstring().c_str(), image.get(), 0, &writer)
                        : TqSaveImageToImageWriter(writer, image.get(), 0),
              TQ_OK);
  }
  ASSERT_EQ(TqDestroyImageWriter(writer), TQ_OK);
  AddItem(tiff, true);
  MakeCurrent(0);
  frame.Options().SetXDpi(300);
  frame.Options().SetYDpi(300);

  Command(L"rotate_right");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(sdk.refreshed, (std::vector<int32_t>{0}));
  TqImageReader reader = nullptr;
  ASSERT_EQ(TqOpenImageReader(tiff.wstring().c_str(), &reader), TQ_OK);
  int32_t pages = 0;
  TqGetImageReaderPageCount(reader, &pages);
  EXPECT_EQ(pages, 3);
  for (int32_t page = 0; page < pages; ++page) {
    TqImage loaded = nullptr;
    ASSERT_EQ(TqLoadImageFromImageReader(reader, page, 1, &loaded), TQ_OK);
    const scanner::OwnedImage image(loaded);
    int32_t width = 0, height = 0, dpi = 0;
    TqGetImageWidth(loaded, &width);
    TqGetImageHeight(loaded, &height);
    TqGetImageXDPI(loaded, &dpi);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(dpi, 300);
    // Turned clockwise, the top-left mark is now top-right.
    EXPECT_TRUE(Near(SdkPixel(loaded, 19, 0), marks[page])) << page;
    EXPECT_TRUE(Near(SdkPixel(loaded, 0, 0), Qt::white)) << page;
    EXPECT_TRUE(Near(SdkPixel(loaded, 19, 39), Qt::white)) << page;
  }
  TqCloseImageReader(reader);
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(tiff.parent_path()), fs::directory_iterator()), 4);
}

TEST_F(ThumbFixture, JpegsTurnWithoutLosingQualityWhetherOrNotTheirSizeAllowsALosslessTurn) {
  frame.Options().SetCaptureQuality(95);
  frame.Options().SetXDpi(200);
  frame.Options().SetYDpi(200);
  // 64 x 32 is whole blocks: turned four times it is the same picture,
  // bit for bit, where decoding and encoding again would drift each time.
  const fs::path whole = Folder("files") / "whole.jpg";
  QImage picture = Marked({64, 32}, QColor(200, 40, 90));
  for (int x = 0; x < 64; ++x) picture.setPixelColor(x, 31 - x / 2, QColor(x * 4, 255 - x * 4, 128));
  ASSERT_TRUE(picture.save(QString::fromStdString(whole.string()), "JPG", 60));
  const QImage before = Read(whole);
  AddItem(whole, true);
  MakeCurrent(0);
  Command(L"rotate_left");
  const QImage once = Read(whole);
  EXPECT_EQ(once.size(), QSize(32, 64));
  EXPECT_TRUE(Near(once.pixelColor(0, 63), QColor(200, 40, 90)));  // top-left went bottom-left
  const scanner::OwnedImage turned = scanner::LoadOwnedImage(whole.wstring(), 0);
  int32_t dpi = 0;
  TqGetImageYDPI(turned.get(), &dpi);
  EXPECT_EQ(dpi, 200);
  for (int i = 0; i < 3; ++i) Command(L"rotate_left");
  EXPECT_EQ(Read(whole).convertToFormat(QImage::Format_RGB888), before.convertToFormat(QImage::Format_RGB888));
  EXPECT_EQ(FileQuality(whole), 60);

  // 50 x 30 is not whole blocks: decoded and encoded once more, at the
  // file's own quality, not the capture quality.
  const fs::path partial = Folder("files") / "partial.jpg";
  ASSERT_TRUE(Marked({50, 30}, Qt::blue).save(QString::fromStdString(partial.string()), "JPG", 60));
  sdk.items.clear();
  AddItem(partial, true);
  MakeCurrent(0);
  Command(L"rotate_right");
  EXPECT_EQ(Read(partial).size(), QSize(30, 50));
  EXPECT_TRUE(Near(Read(partial).pixelColor(29, 0), Qt::blue));
  EXPECT_NEAR(FileQuality(partial), 60, 1);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(sdk.refreshed.size(), 5u);
}

TEST_F(ThumbFixture, WhatCannotBeTurnedIsReportedAndLeftAsItWas) {
  const fs::path broken = Folder("files") / "broken.png";
  std::ofstream(broken) << "no picture here";
  const fs::path document = Folder("files") / "c.pdf";
  std::ofstream(document) << "%PDF-1.4";
  const fs::path good = Folder("files") / "good.bmp";
  WritePicture(good, {6, 4}, Qt::green);
  AddItem(broken, true);
  AddItem(document, false);
  AddItem(good, false);
  for (const int32_t index : {0, 1}) {
    MakeCurrent(index);
    const std::vector<unsigned char> bytes = Bytes(sdk.items[index].path);
    Command(L"rotate_left");
    EXPECT_EQ(Bytes(sdk.items[index].path), bytes);
  }
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].contains("broken.png"));
  EXPECT_TRUE(messages[1].contains("c.pdf"));
  EXPECT_TRUE(sdk.refreshed.empty());
  // Other formats are turned and saved as they were.
  MakeCurrent(2);
  Command(L"rotate_right");
  EXPECT_EQ(Read(good).size(), QSize(4, 6));
  EXPECT_EQ(sdk.refreshed, (std::vector<int32_t>{2}));
  EXPECT_EQ(messages.size(), 2u);
}

TEST(JpegQuality, EstimatedFromTheQuantisationTableAndZeroForWhatIsNoJpeg) {
  QImage image(32, 32, QImage::Format_RGB888);
  image.fill(Qt::gray);
  const fs::path path = fs::temp_directory_path() / "quality.jpg";
  for (const int quality : {10, 30, 50, 75, 90, 100}) {
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", quality));
    EXPECT_NEAR(FileQuality(path), quality, 1) << quality;
  }
  // Damaged data of every length is read safely.
  const std::vector<unsigned char> data = Bytes(path);
  for (size_t length = 0; length < data.size(); length += 7) {
    std::vector<unsigned char> cut(data.begin(), data.begin() + length);
    scanner::EstimateJpegQuality(cut.data(), cut.size());
  }
  const unsigned char text[] = "not a jpeg at all";
  EXPECT_EQ(scanner::EstimateJpegQuality(text, sizeof text), 0);
  EXPECT_EQ(scanner::EstimateJpegQuality(nullptr, 0), 0);
}

// Combining two selected pictures: A 100 x 50 red, B 80 x 100 blue, gap 10.
struct CombineCase {
  const char* name;
  int32_t style;
  int32_t align;
  QSize canvas;
  std::vector<std::pair<QPoint, QColor>> pixels;
};

TEST_F(ThumbFixture, CombinedPicturesFollowTheLayoutOfStyleStretchAndGap) {
  const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
  const std::vector<CombineCase> cases = {
      {"side by side",
       0,
       0,
       {190, 100},
       {{{0, 25}, red},
        {{99, 74}, red},
        {{50, 24}, white},
        {{50, 75}, white},
        {{105, 50}, white},
        {{110, 0}, blue},
        {{189, 99}, blue}}},
      {"side by side, stretched",
       0,
       1,
       {290, 100},
       {{{0, 0}, red}, {{199, 99}, red}, {{205, 50}, white}, {{210, 0}, blue}, {{289, 99}, blue}}},
      {"one above the other",
       1,
       0,
       {100, 160},
       {{{0, 0}, red},
        {{99, 49}, red},
        {{50, 55}, white},
        {{9, 100}, white},
        {{10, 60}, blue},
        {{89, 159}, blue},
        {{90, 100}, white}}},
  };
  const fs::path a = Folder("files") / "a.png";
  const fs::path b = Folder("files") / "b.png";
  const fs::path broken = Folder("files") / "broken.jpg";
  WritePicture(a, {100, 50}, red);
  WritePicture(b, {80, 100}, blue);
  std::ofstream(broken) << "no picture";
  frame.Options().SetImageCombineGaps(10);
  frame.Options().SetCaptureFormat(2);  // PNG: exact pixels
  frame.Options().SetXDpi(150);
  frame.Options().SetYDpi(150);
  for (const CombineCase& c : cases) {
    frame.Options().SetImageCombineStyle(c.style);
    frame.Options().SetImageCombineAlign(c.align);
    sdk.items.clear();
    sdk.calls.clear();
    // A selected file that does not load leaves its slot to the next one;
    // unselected pictures are not taken.
    AddItem(b, false);
    AddItem(broken, true);
    AddItem(a, true);
    AddItem(b, true);
    MakeCurrent(2);
    Command(L"combine");
    ASSERT_EQ(sdk.Only({"AddThumbnailItem"}).size(), 1u) << c.name;
    const fs::path saved = sdk.items.back().path;
    EXPECT_EQ(saved.parent_path(), Folder("save") / "Image") << c.name;
    EXPECT_EQ(saved.extension(), ".png");
    const QImage combined = Read(saved);
    ASSERT_EQ(combined.size(), c.canvas) << c.name;
    for (const auto& [point, colour] : c.pixels)
      EXPECT_EQ(combined.pixelColor(point), colour) << c.name << " at " << point.x() << "," << point.y();
    const scanner::OwnedImage reloaded = scanner::LoadOwnedImage(saved.wstring(), 0);
    int32_t dpi = 0;
    TqGetImageXDPI(reloaded.get(), &dpi);
    EXPECT_EQ(dpi, 150) << c.name;
  }
}

TEST_F(ThumbFixture, CombiningMakesNothingWithoutTwoLoadablePicturesOrWithAnUnknownStyle) {
  const fs::path a = Folder("files") / "a.png";
  const fs::path b = Folder("files") / "b.png";
  const fs::path broken = Folder("files") / "broken.png";
  WritePicture(a, {10, 10}, Qt::red);
  WritePicture(b, {10, 10}, Qt::blue);
  std::ofstream(broken) << "no picture";
  AddItem(a, true);
  AddItem(broken, true);
  AddItem(b, false);
  MakeCurrent(0);
  Command(L"combine");
  EXPECT_TRUE(sdk.Only({"AddThumbnailItem"}).empty());
  // No name was taken for a picture that was never made.
  EXPECT_TRUE(!fs::exists(Folder("save") / "Image") || fs::is_empty(Folder("save") / "Image"));
  // The user learns which picture could not be read, and why.
  EXPECT_EQ(messages,
            std::vector<QString>{QStringLiteral("合成图像失败，无法读取“broken.png”：不是图片，或图片已损坏")});
  // The settings only hold the two known styles; any other makes no layout.
  EXPECT_EQ(scanner::LayOutCombination({7, false, 10}, 10, 10, 10, 10), std::nullopt);
}

TEST(CombineLayout, LargePicturesNeitherOverflowNorMakeACanvasTooLarge) {
  // 40000 x 60000 beside 30000 x 40000, stretched: 60000 * 30000 is past 32 bits.
  const auto layout = scanner::LayOutCombination({0, true, 0}, 30000, 40000, 40000, 60000);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->first.right, 45000);
  EXPECT_EQ(layout->height, 60000);
  EXPECT_EQ(scanner::LayOutCombination({0, true, 0}, 1, 1, 1500000000, 2000000000), std::nullopt);
  // A negative gap counts as none.
  EXPECT_EQ(scanner::LayOutCombination({1, false, -5}, 10, 10, 10, 10)->height, 20);
  // An odd difference in height still draws the picture at its full height.
  const auto odd = scanner::LayOutCombination({0, false, 0}, 10, 51, 10, 100);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->first.bottom - odd->first.top, 51);
}

}  // namespace
}  // namespace scannertest
