// Composed card pictures: where the holder's fields land on the blank card
// pictures, how the photo is keyed in, and which records get pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "IdentityTestSupport.h"
#include "Image/files/ResourceImages.h"
#include "identity/CardComposer.h"
#include "identity/CardFont.h"
#include "identity/CardPictures.h"
#include "platform/Text.h"
#include "support/TestEnv.h"

namespace {

// Pixel rectangle on the card picture; Contains is half-open, so boxes sharing an edge never both
// claim a pixel.
struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Assumes three bytes per pixel and takes the start of row y from PictureRow, so the offset within
// the row is x * 3 whatever the row stride is.
const uint8_t* Pixel(const TqImageRec& image, int x, int y) { return tq::PictureRow(image, y) + x * 3; }

// A pixel counts as changed only if some channel differs by more than 60: 200 against 130 is a
// change, 200 against 150 is not. The uint8_t operands promote to int before subtracting, so 10 -
// 200 gives -190 rather than a wrapped byte.
bool Changed(const TqImageRec& a, const TqImageRec& b, int x, int y) {
  const uint8_t *p = Pixel(a, x, y), *q = Pixel(b, x, y);
  for (int i = 0; i < 3; ++i)
    if (std::abs(p[i] - q[i]) > 60) return true;
  return false;
}

// Pixels that the composition changed inside the box.
int ChangedIn(const TqImageRec& composed, const TqImageRec& background, const Box& box) {
  // The box must lie inside both pictures; no clipping is done.
  int count = 0;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) count += Changed(composed, background, x, y) ? 1 : 0;
  return count;
}

// Changed pixels outside every box.
int ChangedOutside(const TqImageRec& composed, const TqImageRec& background, std::initializer_list<Box> boxes) {
  // Walks the whole composed picture, so the background must be at least as large; a pixel inside
  // several boxes is simply excluded once.
  int count = 0;
  for (int y = 0; y < composed.height; ++y)
    for (int x = 0; x < composed.width; ++x) {
      bool inside = false;
      for (const Box& box : boxes) inside = inside || box.Contains(x, y);
      if (!inside && Changed(composed, background, x, y)) ++count;
    }
  return count;
}

// A text line drawn at (x, y) in a cell of `cell` pixels, up to `width` wide.
Box Line(int x, int y, int cell, int width) { return {x - 2, y - 2, x + width, y + cell + 3}; }

// Decodes both blank card pictures and fills a resident-card record before each test; TearDown
// releases the record and both blanks.
class CardComposerTest : public idtest::IdentityTest {
 protected:
  void SetUp() override {
    idtest::IdentityTest::SetUp();
    tq::RegisterCardPictures();
    tq::PrepareCardFont();
    // An ASSERT in SetUp ends SetUp early and the test body is skipped, so a failed decode leaves
    // the picture null for TearDown.
    ASSERT_EQ(tq::DecodeResourceImage(nullptr, tq::kCardFrontPictureId, TQ_IMAGE_COLOR, &front_), TQ_OK);
    ASSERT_EQ(tq::DecodeResourceImage(nullptr, tq::kCardBackPictureId, TQ_IMAGE_COLOR, &back_), TQ_OK);
    info_->type = TQ_IDI_TYPE_IDCARD;
    // A four-character name, so the gap check at the end of FrontInkLiesInTheFieldBoxes has two
    // halves to separate.
    tq::SetIdInfoText(info_, TQ_IDI_NAME, L"甲乙丙丁");
    tq::SetIdInfoText(info_, TQ_IDI_SEX, L"男");
    tq::SetIdInfoText(info_, TQ_IDI_NATION, L"汉");
    tq::SetIdInfoText(info_, TQ_IDI_BIRTH_YEAR, L"1990");
    tq::SetIdInfoText(info_, TQ_IDI_BIRTH_MONTH, L"1");
    tq::SetIdInfoText(info_, TQ_IDI_BIRTH_DAY, L"5");
    tq::SetIdInfoText(info_, TQ_IDI_ID_NUMBER, L"110101199001051234");
    tq::SetIdInfoText(info_, TQ_IDI_AUTHORITY, L"北京市公安局");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_FROM_YEAR, L"2015");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_FROM_MONTH, L"03");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_FROM_DAY, L"12");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_YEAR, L"2025");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_MONTH, L"03");
    tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_DAY, L"12");
  }
  void TearDown() override {
    tq::DeleteIdInfo(info_);
    tq::DeleteImageRecord(front_);
    tq::DeleteImageRecord(back_);
    idtest::IdentityTest::TearDown();
  }
  TqImageRec* front_ = nullptr;
  TqImageRec* back_ = nullptr;
  // Allocated by the member initialiser when the fixture is constructed, so it already exists when
  // SetUp fills it.
  IdInfoRec* info_ = tq::NewIdInfo();
};

// The field boxes in the other tests are absolute pixel positions, so they only hold for pictures
// of exactly this size.
TEST_F(CardComposerTest, BackgroundsAreTheCardSize) {
  for (const TqImageRec* picture : {front_, back_}) {
    EXPECT_EQ(picture->width, 337);
    EXPECT_EQ(picture->height, 212);
    EXPECT_EQ(picture->xDpi, 96);
  }
}

// CardNameText changes only four-character names, putting two spaces between the halves; two and
// three characters pass unchanged.
TEST_F(CardComposerTest, TextHelpers) {
  EXPECT_EQ(tq::CardNameText(L"张三"), L"张三");
  EXPECT_EQ(tq::CardNameText(L"欧阳小"), L"欧阳小");
  EXPECT_EQ(tq::CardNameText(L"甲乙丙丁"), L"甲乙  丙丁");
  EXPECT_EQ(tq::CardValidityText(*info_), L"2015.03.12-2025.03.12");
  tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_YEAR, L"长期");
  tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_MONTH, L"");
  tq::SetIdInfoText(info_, TQ_IDI_VALID_TO_DAY, L"");
  // An end of validity given as text with empty month and day still keeps both separating dots.
  EXPECT_EQ(tq::CardValidityText(*info_), L"2015.03.12-长期..");
  struct Case {
    size_t length;
    std::vector<size_t> lines;
  };
  // Address lines take 11 characters each for the first two; the third takes all the rest, e.g. 30
  // gives 11, 11, 8 and 63 gives 11, 11, 41, while an empty address gives no lines.
  for (const Case& c : {Case{0, {}}, Case{11, {11}}, Case{12, {11, 1}}, Case{22, {11, 11}}, Case{30, {11, 11, 8}},
                        Case{63, {11, 11, 41}}}) {
    const std::vector<std::wstring> lines = tq::CardAddressLines(std::wstring(c.length, L'路'));
    std::vector<size_t> lengths;
    for (const std::wstring& line : lines) lengths.push_back(line.size());
    EXPECT_EQ(lengths, c.lines) << c.length;
  }
}

// For each address length, ink must reach every field box and exactly as many address lines as
// expected, and appear nowhere else but the photo area.
TEST_F(CardComposerTest, FrontInkLiesInTheFieldBoxes) {
  // Line pads 2 pixels left and above and 3 below the cell, e.g. name = Line(62, 34, 19, 110) is
  // {60, 32, 172, 56}.
  const Box name = Line(62, 34, 19, 110), number = Line(112, 172, 19, 225), sex = Line(62, 60, 17, 24),
            nation = Line(136, 60, 17, 40), year = Line(62, 84, 17, 50), month = Line(120, 84, 17, 14),
            day = Line(150, 84, 17, 14), photo = {210, 30, 312, 156};
  struct Case {
    size_t addressLength;
    int lines;
  };
  for (const Case& c : {Case{11, 1}, Case{12, 2}, Case{30, 3}}) {
    tq::SetIdInfoText(info_, TQ_IDI_ADDRESS, std::wstring(c.addressLength, L'路'));
    // The previous iteration's picture is freed and cleared so that ASSERT_NE below checks this
    // compose call, not a leftover.
    tq::DeleteImageRecord(info_->front);
    info_->front = nullptr;
    tq::ComposeIdCardFront(front_, info_);
    ASSERT_NE(info_->front, nullptr);
    const TqImageRec& composed = *info_->front;
    // Address lines sit 18 pixels apart in 17-pixel cells; widths fit 11, 11 and 8 characters of
    // 17 pixels plus 4.
    const Box lines[] = {Line(62, 109, 17, 11 * 17 + 4), Line(62, 127, 17, 11 * 17 + 4), Line(62, 145, 17, 8 * 17 + 4)};
    for (const Box& box : {name, number, sex, nation, year, month, day})
      EXPECT_GT(ChangedIn(composed, *front_, box), 10) << c.addressLength << " box at " << box.left << "," << box.top;
    for (int i = 0; i < 3; ++i) {
      // Rows of a line that the neighbouring lines cannot reach.
      const Box core{lines[i].left, lines[i].top + 5, lines[i].right, lines[i].bottom - 6};
      if (i < c.lines) {
        EXPECT_GT(ChangedIn(composed, *front_, core), 10) << c.addressLength << " line " << i;
      } else {
        // An absent line must show no change at all, not merely little.
        EXPECT_EQ(ChangedIn(composed, *front_, core), 0) << c.addressLength << " line " << i;
      }
    }
    // The photo box is excluded from this count, so anything drawn there is allowed.
    EXPECT_EQ(ChangedOutside(composed, *front_, {name, number, sex, nation, year, month, day, lines[0], lines[1],
                                                  lines[2], photo}),
              0)
        << c.addressLength;
  }
  // The four-character name is drawn with a gap in its middle.
  const int em = tq::CardCharacterHeight(19);
  // A few columns just past two character widths from the name's left edge fall in the inserted
  // spaces and must stay untouched; the next two character widths, shifted 6 pixels, must hold
  // ink.
  EXPECT_EQ(ChangedIn(*info_->front, *front_, {62 + 2 * em + 1, 30, 62 + 2 * em + 4, 56}), 0);
  EXPECT_GT(ChangedIn(*info_->front, *front_, {62 + 2 * em + 6, 30, 62 + 4 * em + 6, 56}), 10);
}

// A synthetic face shows the keying: the near-white grey backdrop on the left must be replaced by
// the card picture, while the bright but coloured right half and the dark middle band must be
// copied unchanged.
TEST_F(CardComposerTest, PhotoIsKeyedOntoTheFront) {
  ASSERT_EQ(tq::CreateImageRecord(102, 126, TQ_IMAGE_COLOR, 96, 96, &info_->face), TQ_OK);
  for (int y = 0; y < 126; ++y)
    for (int x = 0; x < 102; ++x) {
      uint8_t* p = tq::PictureRow(*info_->face, y) + x * 3;
      // Left half a near-white backdrop, right half a bright but coloured
      // area, a dark face in the middle.
      const bool left = x < 51, middle = y > 50 && y < 70;
      // The backdrop and the right half are both bright and differ mainly in two channels, so
      // brightness alone cannot tell them apart.
      p[0] = middle ? 30 : left ? 241 : 240;
      p[1] = middle ? 40 : left ? 241 : 255;
      p[2] = middle ? 50 : left ? 241 : 255;
    }
  tq::ComposeIdCardFront(front_, info_);
  ASSERT_NE(info_->front, nullptr);
  const TqImageRec& composed = *info_->front;
  // Offsets are from the photo box corner (210, 30): (10, 10) lies in the left backdrop, (80, 10)
  // in the right half and (80, 60) in the dark band of rows 51 to 69.
  const uint8_t* backdrop = Pixel(composed, 210 + 10, 30 + 10);
  const uint8_t* card = Pixel(*front_, 210 + 10, 30 + 10);
  EXPECT_EQ(std::vector<uint8_t>(backdrop, backdrop + 3), std::vector<uint8_t>(card, card + 3));
  const uint8_t* bright = Pixel(composed, 210 + 80, 30 + 10);
  EXPECT_EQ(std::vector<uint8_t>(bright, bright + 3), (std::vector<uint8_t>{240, 255, 255}));
  const uint8_t* face = Pixel(composed, 210 + 80, 30 + 60);
  EXPECT_EQ(std::vector<uint8_t>(face, face + 3), (std::vector<uint8_t>{30, 40, 50}));
  // The record's own photo is left as it was.
  EXPECT_EQ(Pixel(*info_->face, 10, 10)[0], 241);
  // One composed card kept for a look by eye (TQ_KEEP_TEST_DIRS keeps it).
  const std::wstring png = platform::Utf8ToWide(tqtest::TestDir() + "/composed-front.png");
  // The path goes through Utf8ToWide because TqSaveImage takes a wide string.
  EXPECT_EQ(TqSaveImage(info_->front, png.c_str(), 0), TQ_OK);
}

// On the back, ink may appear only in the authority line, sized for six 17-pixel characters, and
// the validity line.
TEST_F(CardComposerTest, BackInkLiesInAuthorityAndValidity) {
  tq::ComposeIdCardBack(back_, info_);
  ASSERT_NE(info_->back, nullptr);
  const Box authority = Line(140, 148, 17, 6 * 17 + 4), validity = Line(140, 174, 17, 190);
  EXPECT_GT(ChangedIn(*info_->back, *back_, authority), 10);
  EXPECT_GT(ChangedIn(*info_->back, *back_, validity), 10);
  EXPECT_EQ(ChangedOutside(*info_->back, *back_, {authority, validity}), 0);
  const std::wstring png = platform::Utf8ToWide(tqtest::TestDir() + "/composed-back.png");
  EXPECT_EQ(TqSaveImage(info_->back, png.c_str(), 0), TQ_OK);
}

// Only TQ_IDI_TYPE_IDCARD records get pictures: type 0, IDCARD2 and IDCARD3 leave both null, and
// so does a null background even for a resident card.
TEST_F(CardComposerTest, OnlyResidentCardsGetPictures) {
  // The int32_t braces give the initializer list a single element type.
  for (int32_t type : {int32_t{0}, int32_t{TQ_IDI_TYPE_IDCARD2}, int32_t{TQ_IDI_TYPE_IDCARD3}}) {
    info_->type = type;
    tq::ComposeIdCardFront(front_, info_);
    tq::ComposeIdCardBack(back_, info_);
    EXPECT_EQ(info_->front, nullptr) << type;
    EXPECT_EQ(info_->back, nullptr) << type;
  }
  info_->type = TQ_IDI_TYPE_IDCARD;
  // Front and back are still null from the loop, so these checks see only the null-background
  // calls.
  tq::ComposeIdCardFront(nullptr, info_);
  tq::ComposeIdCardBack(nullptr, info_);
  EXPECT_EQ(info_->front, nullptr);
  EXPECT_EQ(info_->back, nullptr);
}

}  // namespace
