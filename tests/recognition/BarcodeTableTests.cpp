// The shipped barcode engine on codes drawn by zint: every symbology the
// manager reports, at every module scale, upright, turned a quarter, half
// and three quarters and 15 degrees, alone on a page and several on a page,
// on pages from 640 x 480 to 3264 x 2448. Each code is read once, with its
// text, type and a region that holds its centre, and no page ends the
// process. Two kinds the decoder cannot read stay on the pages, unread and
// harmless: Data Matrix, which is not among the engine's formats, and
// PDF417 turned off the quarter turns, which the decoder does not find.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ZintPictures.h"

namespace {

using recotest::GreyPicture;
using recotest::ZintSymbology;

struct Size {
  int32_t width;
  int32_t height;
};
constexpr Size kPages[] = {{640, 480}, {1600, 1000}, {2592, 1944}, {3264, 2448}};
constexpr int32_t kAngles[] = {0, 90, 180, 270, 15};
constexpr int32_t kGap = 48;  // between codes and from the page's edge

// Space between codes on one page: at least the quiet zone the linear
// symbologies need beside their bars (11 modules; zint draws a module as
// two pixels at scale 1), without which a decoder rightly reads neither.
int32_t QuietGap(int32_t scale) { return std::max(kGap, 11 * 2 * scale); }

struct Placed {
  const ZintSymbology* symbology;
  GreyPicture picture;
  int32_t x;
  int32_t y;
  int32_t angle = 0;
};

bool Readable(const Placed& code) {
  const std::string name = code.symbology->name;
  return name != "DataMatrix" && (name != "PDF417" || code.angle % 90 == 0);
}

struct PageCase {
  std::string name;
  Size size;
  std::vector<Placed> codes;
};

struct Found {
  int32_t type;
  std::wstring text;
  TqRegionPos region;
};

bool Holds(const TqRegionPos& region, int32_t x, int32_t y) {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const TqRegionPoint& p : region.points)
    left = std::min(left, p.x), right = std::max(right, p.x), top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  return x >= left && x <= right && y >= top && y <= bottom;
}

class BarcodeTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TqInitSdk(), TQ_OK);
    ASSERT_EQ(TqCreateBarcodeMgr(nullptr, &mgr_), TQ_OK);
    for (const ZintSymbology& s : recotest::ZintSymbologies())
      ASSERT_FALSE(recotest::ZintSymbol(s, 1).pixels.empty()) << "zint did not draw " << s.name;
  }
  void TearDown() override {
    TqDestroyBarcodeMgr(mgr_);
    TqDeinitSdk();
  }

  std::vector<Found> Decode(TqImage image) {
    std::vector<Found> found;
    TqBarcodeInfo info = nullptr;
    const TqResult result = TqCreateBarcodeInfo(mgr_, image, &info);
    if (result != TQ_OK) {
      EXPECT_EQ(result, TQ_E_NOT_FOUND);
      return found;
    }
    int32_t count = 0;
    TqGetBarcodeCount(info, &count);
    for (int32_t i = 0; i < count; ++i) {
      Found f{};
      const wchar_t* text = nullptr;
      const TqRegionPos* region = nullptr;
      EXPECT_EQ(TqGetBarcodeType(info, i, &f.type), TQ_OK);
      EXPECT_EQ(TqGetBarcodeText(info, i, &text), TQ_OK);
      EXPECT_EQ(TqGetBarcodeRegionPos(info, i, &region), TQ_OK);
      if (text) f.text = text;
      if (region) f.region = *region;
      found.push_back(f);
    }
    TqDestroyBarcodeInfo(info);
    return found;
  }

  // Each code once, where it was pasted, and nothing else. Gives the
  // number of codes missed or misread.
  int Check(const PageCase& page) {
    std::vector<recotest::Pasted> pasted;
    for (const Placed& p : page.codes) pasted.push_back({&p.picture, p.x, p.y});
    TqImage image = recotest::GreyPage(page.size.width, page.size.height, pasted);
    if (!image) {
      ADD_FAILURE() << page.name << ": no page";
      return 1;
    }
    const std::vector<Found> found = Decode(image);
    TqDestroyImage(image);
    int wrong = 0;
    size_t readable = 0;
    for (const Placed& p : page.codes) {
      const int32_t cx = p.x + p.picture.width / 2, cy = p.y + p.picture.height / 2;
      const auto matches = std::count_if(found.begin(), found.end(), [&](const Found& f) {
        return f.type == p.symbology->type && f.text == p.symbology->text && Holds(f.region, cx, cy);
      });
      readable += Readable(p);
      if (matches != (Readable(p) ? 1 : 0)) {
        ++wrong;
        ADD_FAILURE() << page.name << ": " << p.symbology->name << " at " << cx << "," << cy << " read " << matches
                      << " times";
      }
    }
    if (found.size() != readable) {
      ++wrong;
      std::string list;
      for (const Found& f : found)
        list += " [" + std::to_string(f.type) + " at " + std::to_string(f.region.points[0].x) + "," +
                std::to_string(f.region.points[0].y) + "-" + std::to_string(f.region.points[2].x) + "," +
                std::to_string(f.region.points[2].y) + "]";
      ADD_FAILURE() << page.name << ": " << found.size() << " codes reported, " << readable << " readable on the page:"
                    << list;
    }
    return wrong;
  }

  TqBarcodeMgr mgr_ = nullptr;
};

std::string Name(const ZintSymbology& s, int32_t scale, int32_t angle) {
  return std::string(s.name) + " scale " + std::to_string(scale) + " at " + std::to_string(angle);
}

// One code per page, on the smallest page it fits, away from the middle
// (by a different fraction of the free room each time).
std::vector<PageCase> AlonePages() {
  std::vector<PageCase> pages;
  int variant = 0;
  for (const ZintSymbology& s : recotest::ZintSymbologies())
    for (int32_t scale = 1; scale <= 6; ++scale)
      for (int32_t angle : kAngles) {
        GreyPicture picture = recotest::Turned(recotest::ZintSymbol(s, scale), angle);
        const Size* size = std::find_if(std::begin(kPages), std::end(kPages), [&](const Size& p) {
          return picture.width + 2 * kGap <= p.width && picture.height + 2 * kGap <= p.height;
        });
        if (size == std::end(kPages)) continue;
        const int32_t roomX = size->width - 2 * kGap - picture.width, roomY = size->height - 2 * kGap - picture.height;
        const int32_t x = kGap + roomX * ((variant * 37) % 101) / 100, y = kGap + roomY * ((variant * 59) % 101) / 100;
        ++variant;
        pages.push_back(PageCase{Name(s, scale, angle) + " alone", *size, {Placed{&s, std::move(picture), x, y, angle}}});
      }
  return pages;
}

// Every symbology together at one scale and angle, filled into pages row
// by row, each code's quiet zone clear of its neighbours; a page that is
// full starts the next.
std::vector<PageCase> TogetherPages() {
  std::vector<PageCase> pages;
  for (int32_t scale = 1; scale <= 6; ++scale)
    for (int32_t angle : kAngles) {
      const Size size = kPages[std::min<int32_t>(3, (scale + 1) / 2)];
      const int32_t gap = QuietGap(scale);
      PageCase page{"all formats, scale " + std::to_string(scale) + " at " + std::to_string(angle), size, {}};
      int32_t x = gap, y = gap, rowHeight = 0;
      for (const ZintSymbology& s : recotest::ZintSymbologies()) {
        GreyPicture picture = recotest::Turned(recotest::ZintSymbol(s, scale), angle);
        if (x + picture.width + gap > size.width) x = gap, y += rowHeight + gap, rowHeight = 0;
        if (y + picture.height + gap > size.height) {
          if (!page.codes.empty()) pages.push_back(page);
          page.codes.clear();
          x = gap, y = gap, rowHeight = 0;
        }
        if (x + picture.width + gap > size.width || y + picture.height + gap > size.height) continue;
        rowHeight = std::max(rowHeight, picture.height);
        const int32_t width = picture.width;
        page.codes.push_back(Placed{&s, std::move(picture), x, y, angle});
        x += width + gap;
      }
      if (!page.codes.empty()) pages.push_back(page);
    }
  return pages;
}

TEST_F(BarcodeTableTest, EveryCodeAloneIsReadOnceWhereItIs) {
  int wrong = 0;
  const std::vector<PageCase> pages = AlonePages();
  for (const PageCase& page : pages) wrong += Check(page);
  EXPECT_EQ(wrong, 0) << "of " << pages.size() << " pages";
}

// The stacked code at module scale 5 is also found from one side only,
// with the corners of the other side at the image's origin: reported once.
TEST_F(BarcodeTableTest, EveryFormatTogetherIsReadOnceWhereItIs) {
  int wrong = 0;
  const std::vector<PageCase> pages = TogetherPages();
  for (const PageCase& page : pages) wrong += Check(page);
  EXPECT_EQ(wrong, 0) << "of " << pages.size() << " pages";
}

// Two large linear codes on the same scan lines, their quiet zones just
// apart: reading and painting out the first leaves the second whole.
TEST_F(BarcodeTableTest, LargeLinearCodesSideBySideAreBothRead) {
  const ZintSymbology& code128 = recotest::ZintSymbologies()[0];
  const ZintSymbology& code39 = recotest::ZintSymbologies()[1];
  const GreyPicture& first = recotest::ZintSymbol(code128, 6);
  const PageCase page{"Code 128 and Code 39 side by side, scale 6", {3264, 2448},
                      {Placed{&code128, first, 48, 48},
                       Placed{&code39, recotest::ZintSymbol(code39, 6), 48 + first.width + QuietGap(6), 48}}};
  EXPECT_EQ(Check(page), 0);
}

// The same linear code seen in two layers of the scale pyramid, twice on
// one page, and upright beside turned: each of these once ended the process.
// Equal matrix codes in two places are two codes.
TEST_F(BarcodeTableTest, RepeatedCodesAreEachReadOnce) {
  const ZintSymbology& code128 = recotest::ZintSymbologies()[0];
  const ZintSymbology& qr = recotest::ZintSymbologies()[3];
  const ZintSymbology& pdf417 = recotest::ZintSymbologies()[5];
  const GreyPicture& big = recotest::ZintSymbol(code128, 3);
  const GreyPicture& small = recotest::ZintSymbol(code128, 1);
  const std::vector<PageCase> pages = {
      {"Code 128 scale 3 on 1600 x 1000", {1600, 1000}, {Placed{&code128, big, 100, 100}}},
      {"Code 128 scale 3 beside a QR code", {1600, 1000},
       {Placed{&code128, big, 100, 100}, Placed{&qr, recotest::ZintSymbol(qr, 4), 1150, 150}}},
      {"two equal Code 128 in a row", {1600, 1000}, {Placed{&code128, small, 100, 100}, Placed{&code128, small, 700, 100}}},
      {"equal Code 128 upright, turned and upside down", {1600, 1000},
       {Placed{&code128, small, 100, 100}, Placed{&code128, recotest::Turned(small, 90), 700, 300, 90},
        Placed{&code128, recotest::Turned(small, 180), 100, 600, 180}}},
      {"two equal QR codes and two equal PDF417", {1600, 1000},
       {Placed{&qr, recotest::ZintSymbol(qr, 2), 100, 100}, Placed{&qr, recotest::ZintSymbol(qr, 2), 400, 100},
        Placed{&pdf417, recotest::ZintSymbol(pdf417, 2), 100, 500},
        Placed{&pdf417, recotest::ZintSymbol(pdf417, 2), 100, 750}}},
  };
  for (const PageCase& page : pages) EXPECT_EQ(Check(page), 0) << page.name;
}

}  // namespace
