// The shipped barcode engine (packed beside the SDK) through the public
// header, on pictures with real codes.
#include <gtest/gtest.h>

#include <cmath>

#include "BarcodePictures.h"
#include "RecognitionTestSupport.h"

namespace {

using recotest::Symbology;

// Decoded texts must match these exactly, so the QR text checks that non-ASCII characters come
// back whole.
const std::wstring kQrText = L"身份证号码 110101199003071234 — 二维码";
const std::wstring kCodeText = L"TQ-128-0042";

// One decoded code copied out of the info handle, so it stays usable after TqDestroyBarcodeInfo.
struct Found {
  int32_t type;
  std::wstring text;
  TqRegionPos region;
};

// Fixture whose helpers draw a fixed test page and collect every decoded code from it.
class BarcodeEngineTest : public ::testing::Test {
 protected:
  // Each test starts the SDK and takes a manager; TearDown gives both back in reverse order.
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateBarcodeMgr(nullptr, &mgr_), TQ_OK);
  }
  void TearDown() override {
    TqDestroyBarcodeMgr(mgr_);
    TqDeinitSdk();
  }

  // A page with a QR code and a Code 128, and its ROI starting at (100, 50).
  TqImage Page(int32_t type) {
    TqImage image = recotest::WhiteImage(800, 600, type);
    qr_ = recotest::DrawBarcode(image, Symbology::kQrCode, kQrText, 140, 90, 200, 200);
    code128_ = recotest::DrawBarcode(image, Symbology::kCode128, kCodeText, 140, 400, 400, 80);
    const ImageROI roi{100, 50, 700, 550};
    EXPECT_EQ(TqSetImageROI(image, &roi), TQ_OK);
    return image;
  }

  // Reads every result by index and sorts by type, so the checks do not depend on the order in
  // which the engine reports codes.
  std::vector<Found> Decode(TqImage image) {
    TqBarcodeInfo info = nullptr;
    EXPECT_EQ(TqCreateBarcodeInfo(mgr_, image, &info), TQ_OK);
    std::vector<Found> found;
    int32_t count = 0;
    TqGetBarcodeCount(info, &count);
    for (int32_t i = 0; i < count; ++i) {
      Found f{};
      const wchar_t* text = nullptr;
      const TqRegionPos* region = nullptr;
      TqGetBarcodeType(info, i, &f.type);
      TqGetBarcodeText(info, i, &text);
      TqGetBarcodeRegionPos(info, i, &region);
      f.text = text;
      f.region = *region;
      found.push_back(f);
    }
    TqDestroyBarcodeInfo(info);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.type < b.type; });
    return found;
  }

  TqBarcodeMgr mgr_ = nullptr;
  // Filled by Page in whole-image pixels; ExpectWithin shifts them by the ROI origin before
  // comparing.
  ImageROI qr_{}, code128_{};  // black pixels drawn, in pixels of the whole image
};

// Corners agree with where the code was drawn, relative to the ROI at
// (100, 50).
void ExpectWithin(const TqRegionPos& region, const ImageROI& drawn) {
  // Corners may fall up to 6 pixels outside the drawn black area in each direction.
  constexpr int32_t kSlack = 6;
  const int32_t left = drawn.left - 100, right = drawn.right - 100, top = drawn.top - 50, bottom = drawn.bottom - 50;
  for (const TqRegionPoint& p : region.points) {
    EXPECT_GE(p.x, left - kSlack);
    EXPECT_LE(p.x, right + kSlack);
    EXPECT_GE(p.y, top - kSlack);
    EXPECT_LE(p.y, bottom + kSlack);
  }
  // The first two corners are taken as the code's left and right edges, each within the same
  // slack.
  EXPECT_NEAR(region.points[0].x, left, kSlack);
  EXPECT_NEAR(region.points[1].x, right, kSlack);
}

TEST_F(BarcodeEngineTest, QrCodeWithChineseTextAndCode128InAnOffsetRoi) {
  TqImage grey = Page(TQ_IMAGE_GRAY);
  const std::vector<Found> found = Decode(grey);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].type, TQ_BARCODE_QRCODE);
  EXPECT_EQ(found[0].text, kQrText);
  ExpectWithin(found[0].region, qr_);
  EXPECT_EQ(found[1].type, TQ_BARCODE_CODE128);
  EXPECT_EQ(found[1].text, kCodeText);
  ExpectWithin(found[1].region, code128_);

  // The same page in colour must give identical types, texts and corners, down to the pixel.
  TqImage colour = Page(TQ_IMAGE_COLOR);
  const std::vector<Found> fromColour = Decode(colour);
  ASSERT_EQ(fromColour.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fromColour[i].type, found[i].type);
    EXPECT_EQ(fromColour[i].text, found[i].text);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(fromColour[i].region.points[p].x, found[i].region.points[p].x);
      EXPECT_EQ(fromColour[i].region.points[p].y, found[i].region.points[p].y);
    }
  }
  TqDestroyImage(grey);
  TqDestroyImage(colour);
}

TEST_F(BarcodeEngineTest, APageWithoutCodesGivesNothingFound) {
  TqImage blank = recotest::WhiteImage(320, 240, TQ_IMAGE_COLOR);
  // A marker value, to show that a not-found result leaves the output as it was.
  TqBarcodeInfo info = reinterpret_cast<TqBarcodeInfo>(0x1);
  EXPECT_EQ(TqCreateBarcodeInfo(mgr_, blank, &info), TQ_E_NOT_FOUND);
  EXPECT_EQ(info, reinterpret_cast<TqBarcodeInfo>(0x1));
  TqDestroyImage(blank);
}

TEST_F(BarcodeEngineTest, ACodeOutsideTheRoiIsNotSeen) {
  TqImage image = Page(TQ_IMAGE_GRAY);
  // This region lies right of x = 450 and above y = 350, clear of both codes Page draws, so
  // nothing is found although the image holds two codes.
  const ImageROI codeless{450, 50, 800, 350};
  ASSERT_EQ(TqSetImageROI(image, &codeless), TQ_OK);
  TqBarcodeInfo info = nullptr;
  EXPECT_EQ(TqCreateBarcodeInfo(mgr_, image, &info), TQ_E_NOT_FOUND);
  TqDestroyImage(image);
}

}  // namespace
