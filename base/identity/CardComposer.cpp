/*
 * Builds the front and back pictures of an ID card record. Each side starts as a copy of a
 * background placed into the record's front or back slot. Text fields are drawn at fixed positions
 * in the card font through the window services, and the face photo is keyed onto the front. A side
 * is composed only for the ID-card type, with a background and an empty slot. Without the window
 * services the pictures are still made, but they get no text.
 */
#include "identity/CardComposer.h"

#include <algorithm>
#include <cwchar>

#include "Image/ops/PixelOps.h"
#include "core/WindowServices.h"
#include "core/sdk/LiveFonts.h"
#include "identity/CardFont.h"

namespace tq {
namespace {

constexpr uint32_t kFrontInk = 0x141414;
constexpr uint32_t kBackInk = 0x323232;
// Cell heights: the large one for the name and ID number, the small one for the other fields.
constexpr int32_t kLargeCell = 19;
constexpr int32_t kSmallCell = 17;
// Characters on each of the first two address lines.
constexpr size_t kAddressLineChars = 11;
constexpr int32_t kPhotoLeft = 210, kPhotoTop = 30;
constexpr uint8_t kNearWhite = 240;

// The card's text is measured and drawn by the window half; without it (the
// module could not be loaded, see the SDK log) the card has no text.
TqFontRec CardFont(int32_t cellHeight) {
  TqFontRec font{};
  // Negative: a character height, worked out from the cell height the layout
  // is measured in.
  const WindowServices* windows = WindowServicesOrLoad();
  // Without the window services, the cell height itself is negated and used as the height.
  font.info.height = windows ? -windows->cardCharacterHeight(cellHeight) : -cellHeight;
  font.info.weight = 555;
  std::wcsncpy(font.info.faceName, kCardFontFace, 31);
  return font;
}

void Draw(TqImageRec* picture, int32_t x, int32_t y, std::wstring_view text, const TqFontRec& font, uint32_t ink) {
  // Empty fields draw nothing.
  if (text.empty()) return;
  const WindowServices* windows = WindowServicesOrLoad();
  if (!windows) return;
  // The copy gives the null-terminated string that drawImageText takes, which a wstring_view does
  // not guarantee.
  const std::wstring terminated(text);
  windows->drawImageText(picture, x, y, terminated.c_str(), &font, ink, 255);
}

// A copy of the background as the record's picture; null when none.
TqImageRec* StartPicture(const TqImageRec* background, const IdInfoRec& info, TqImageRec** slot) {
  // Returns null when the type is not ID card, when there is no background, or when the slot
  // already holds a picture, which is then left untouched.
  if (info.type != TQ_IDI_TYPE_IDCARD || !background || *slot) return nullptr;
  // If the clone fails, the slot is left null.
  if (CloneImageRecord(*background, slot) != TQ_OK) *slot = nullptr;
  return *slot;
}

}  // namespace

std::wstring CardNameText(std::wstring_view name) {
  std::wstring text(name);
  // A four-character name gets two spaces after its second character, so "ABCD" becomes "AB  CD".
  // Other lengths are unchanged.
  if (text.size() == 4) text.insert(2, L"  ");
  return text;
}

std::vector<std::wstring> CardAddressLines(std::wstring_view address) {
  std::vector<std::wstring> lines;
  for (int line = 0; line < 3 && !address.empty(); ++line) {
    // The first two lines take up to 11 characters each and the third takes the rest. For example,
    // 30 characters give 11, 11, 8, and 5 characters give one line.
    const size_t take = line == 2 ? address.size() : std::min(address.size(), kAddressLineChars);
    lines.emplace_back(address.substr(0, take));
    address.remove_prefix(take);
  }
  return lines;
}

std::wstring CardValidityText(const IdInfoRec& info) {
  std::wstring text;
  const int32_t fields[] = {TQ_IDI_VALID_FROM_YEAR, TQ_IDI_VALID_FROM_MONTH, TQ_IDI_VALID_FROM_DAY,
                            TQ_IDI_VALID_TO_YEAR,   TQ_IDI_VALID_TO_MONTH,   TQ_IDI_VALID_TO_DAY};
  // The result reads FY.FM.FD-TY.TM.TD, with each part taken from IdInfoText.
  const wchar_t* separators[] = {L".", L".", L"-", L".", L".", L""};
  for (size_t i = 0; i < std::size(fields); ++i) {
    text += IdInfoText(info, fields[i]);
    text += separators[i];
  }
  return text;
}

void WhitenNearWhite(TqImageRec* photo) {
  if (!photo || photo->type != TQ_IMAGE_COLOR) return;
  for (int32_t y = 0; y < photo->height; ++y) {
    uint8_t* pixel = PictureRow(*photo, y);
    for (int32_t x = 0; x < photo->width; ++x, pixel += 3) {
      // The picture has three bytes per pixel. Pixels with all three channels above 240 become
      // pure white, which DrawPhotoKeyed then skips.
      if (pixel[0] > kNearWhite && pixel[1] > kNearWhite && pixel[2] > kNearWhite) pixel[0] = pixel[1] = pixel[2] = 255;
    }
  }
}

void DrawPhotoKeyed(const TqImageRec& photo, int32_t x, int32_t y, TqImageRec* picture) {
  if (photo.type != TQ_IMAGE_COLOR || picture->type != TQ_IMAGE_COLOR) return;
  // Rows and columns are clipped to the picture's bottom and right edges, and the loops start at
  // -y or -x when the photo begins above or left of the picture.
  const int32_t rows = std::min(photo.height, picture->height - y);
  const int32_t columns = std::min(photo.width, picture->width - x);
  for (int32_t row = std::max(0, -y); row < rows; ++row) {
    const uint8_t* from = PictureRow(photo, row);
    uint8_t* to = PictureRow(*picture, y + row);
    for (int32_t column = std::max(0, -x); column < columns; ++column) {
      const uint8_t* pixel = from + column * 3;
      // Pure white pixels are skipped, so the card's background shows through.
      if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) continue;
      std::copy(pixel, pixel + 3, to + (x + column) * 3);
    }
  }
}

void ComposeIdCardFront(const TqImageRec* background, IdInfoRec* info) {
  TqImageRec* front = StartPicture(background, *info, &info->front);
  if (!front) return;
  const TqFontRec large = CardFont(kLargeCell), small = CardFont(kSmallCell);
  Draw(front, 62, 34, CardNameText(IdInfoText(*info, TQ_IDI_NAME)), large, kFrontInk);
  Draw(front, 112, 172, IdInfoText(*info, TQ_IDI_ID_NUMBER), large, kFrontInk);
  Draw(front, 62, 60, IdInfoText(*info, TQ_IDI_SEX), small, kFrontInk);
  Draw(front, 136, 60, IdInfoText(*info, TQ_IDI_NATION), small, kFrontInk);
  Draw(front, 62, 84, IdInfoText(*info, TQ_IDI_BIRTH_YEAR), small, kFrontInk);
  Draw(front, 120, 84, IdInfoText(*info, TQ_IDI_BIRTH_MONTH), small, kFrontInk);
  Draw(front, 150, 84, IdInfoText(*info, TQ_IDI_BIRTH_DAY), small, kFrontInk);
  // CardAddressLines returns at most three lines, so the index stays within lineTops.
  const int32_t lineTops[] = {109, 127, 145};
  const std::vector<std::wstring> lines = CardAddressLines(IdInfoText(*info, TQ_IDI_ADDRESS));
  for (size_t i = 0; i < lines.size(); ++i) Draw(front, 62, lineTops[i], lines[i], small, kFrontInk);
  // The photo's light backdrop is keyed out so the card's pattern shows.
  TqImageRec* photo = nullptr;
  // The photo is processed on a clone, so info->face is not changed; the clone is deleted
  // afterwards.
  if (info->face && CloneImageRecord(*info->face, &photo) == TQ_OK) {
    WhitenNearWhite(photo);
    DrawPhotoKeyed(*photo, kPhotoLeft, kPhotoTop, front);
    DeleteImageRecord(photo);
  }
}

void ComposeIdCardBack(const TqImageRec* background, IdInfoRec* info) {
  TqImageRec* back = StartPicture(background, *info, &info->back);
  if (!back) return;
  const TqFontRec small = CardFont(kSmallCell);
  Draw(back, 140, 148, IdInfoText(*info, TQ_IDI_AUTHORITY), small, kBackInk);
  Draw(back, 140, 174, CardValidityText(*info), small, kBackInk);
}

}  // namespace tq
