#pragma once
// The composed pictures of a resident identity card: the holder's fields and
// photo drawn onto the blank front, authority and validity onto the blank
// back. Records of other kinds get no pictures.
#include <string>
#include <vector>

#include "identity/IdInfoRecord.h"

namespace tq {

// Each stores a new picture in the record's front or back slot; nothing when
// the record is not a resident card or the background is null.
void ComposeIdCardFront(const TqImageRec* background, IdInfoRec* info);
void ComposeIdCardBack(const TqImageRec* background, IdInfoRec* info);

// The name as drawn: a four-character name gets two spaces in its middle.
std::wstring CardNameText(std::wstring_view name);
// The address cut into the lines of the front: up to 11 characters a line,
// and whatever is left after two full lines on the third.
std::vector<std::wstring> CardAddressLines(std::wstring_view address);
// "from-year.month.day-to-year.month.day" with the fields as stored.
std::wstring CardValidityText(const IdInfoRec& info);

// Every pixel whose blue, green and red all exceed 240 becomes pure white.
void WhitenNearWhite(TqImageRec* photo);
// Copies the photo onto the picture with its top-left corner at (x, y),
// leaving the picture's pixels where the photo is pure white; clipped to the
// picture. Both 24-bit colour.
void DrawPhotoKeyed(const TqImageRec& photo, int32_t x, int32_t y, TqImageRec* picture);

}  // namespace tq
