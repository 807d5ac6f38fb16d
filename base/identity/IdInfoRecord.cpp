/*
 * Each record keeps all its text in one array of 558 wide units, with every field id given a fixed
 * slot. kFields lists the ids in area order, so a slot's offset is the sum of the widths before
 * it. SetIdInfoText always leaves a slot zero-terminated and IdInfoText never reads past it, and
 * CopyIdInfo uses the two together. The five handles are owned by the record: freed by
 * DeleteIdInfo and cloned by CopyIdInfo.
 */
#include "identity/IdInfoRecord.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <new>

namespace tq {
namespace {

struct FieldWidth {
  int32_t id;
  int32_t width;
};

// Field ids and slot widths in the order of the text area.
constexpr std::array<FieldWidth, 47> kFields = {{
    // Resident identity card.
    {TQ_IDI_NAME, 16}, {TQ_IDI_SEX, 2}, {TQ_IDI_NATION, 16}, {TQ_IDI_BIRTH_YEAR, 8},
    {TQ_IDI_BIRTH_MONTH, 4}, {TQ_IDI_BIRTH_DAY, 4}, {TQ_IDI_ADDRESS, 64}, {TQ_IDI_ID_NUMBER, 32},
    {TQ_IDI_AUTHORITY, 16}, {TQ_IDI_VALID_FROM_YEAR, 8}, {TQ_IDI_VALID_FROM_MONTH, 4},
    {TQ_IDI_VALID_FROM_DAY, 4}, {TQ_IDI_VALID_TO_YEAR, 8}, {TQ_IDI_VALID_TO_MONTH, 4}, {TQ_IDI_VALID_TO_DAY, 4},
    // Foreigner's permanent residence card.
    {TQ_IDI2_ENGLISH_NAME, 64}, {TQ_IDI2_SEX, 2}, {TQ_IDI2_CARD_NUMBER, 16}, {TQ_IDI2_NATIONALITY, 4},
    {TQ_IDI2_CHINESE_NAME, 16}, {TQ_IDI2_VALID_FROM_YEAR, 8}, {TQ_IDI2_VALID_FROM_MONTH, 4},
    {TQ_IDI2_VALID_FROM_DAY, 4}, {TQ_IDI2_VALID_TO_YEAR, 8}, {TQ_IDI2_VALID_TO_MONTH, 4},
    {TQ_IDI2_VALID_TO_DAY, 4}, {TQ_IDI2_BIRTH_YEAR, 8}, {TQ_IDI2_BIRTH_MONTH, 4}, {TQ_IDI2_BIRTH_DAY, 4},
    {TQ_IDI2_CARD_VERSION, 4}, {TQ_IDI2_AUTHORITY_CODE, 8},
    // Hong Kong, Macao and Taiwan residence permit.
    {TQ_IDI3_NAME, 16}, {TQ_IDI3_SEX, 2}, {TQ_IDI3_BIRTH_YEAR, 8}, {TQ_IDI3_BIRTH_MONTH, 4},
    {TQ_IDI3_BIRTH_DAY, 4}, {TQ_IDI3_ADDRESS, 64}, {TQ_IDI3_ID_NUMBER, 32}, {TQ_IDI3_AUTHORITY, 16},
    {TQ_IDI3_VALID_FROM_YEAR, 8}, {TQ_IDI3_VALID_FROM_MONTH, 4}, {TQ_IDI3_VALID_FROM_DAY, 4},
    {TQ_IDI3_VALID_TO_YEAR, 8}, {TQ_IDI3_VALID_TO_MONTH, 4}, {TQ_IDI3_VALID_TO_DAY, 4},
    {TQ_IDI3_PASS_NUMBER, 16}, {TQ_IDI3_ISSUE_COUNT, 8},
}};

constexpr int32_t TotalWidth() {
  int32_t total = 0;
  for (const FieldWidth& field : kFields) total += field.width;
  return total;
}
// Resident slots total 194 units, foreigner slots 162 and permit slots 202, which makes 558. A
// field added without growing the area fails to compile.
static_assert(TotalWidth() == kIdInfoTextUnits, "the slots fill the text area exactly");

// Clones one handle; a null source stays null.
template <typename Record, typename Clone>
TqResult CloneHandle(const Record* source, Record** target, Clone clone) {
  // The target is left untouched, so it stays null in a fresh destination.
  if (!source) return TQ_OK;
  return clone(*source, target);
}

}  // namespace

// Linear search that adds up the widths of earlier fields. Example: TQ_IDI_NATION follows name
// (16) and sex (2), giving offset 18 and width 16. If an id appeared twice, its first entry would
// win.
bool FindIdInfoSlot(int32_t fieldId, IdInfoSlot* slot) {
  int32_t offset = 0;
  for (const FieldWidth& field : kFields) {
    if (field.id == fieldId) {
      *slot = IdInfoSlot{offset, field.width};
      return true;
    }
    offset += field.width;
  }
  return false;
}

// Value-initialization zeroes the whole text area and nulls every handle.
IdInfoRec* NewIdInfo() { return new (std::nothrow) IdInfoRec{}; }

void DeleteIdInfo(IdInfoRec* info) {
  if (!info) return;
  DeleteImageRecord(info->back);
  DeleteImageRecord(info->front);
  DeleteBufferRecord(info->fingerprint2);
  DeleteBufferRecord(info->fingerprint1);
  DeleteImageRecord(info->face);
  delete info;
}

TqResult GetIdInfoTextPointer(IdInfoRec* info, int32_t fieldId, const wchar_t** text) {
  IdInfoSlot slot;
  if (!info || !text || !FindIdInfoSlot(fieldId, &slot)) return TQ_E_BAD_ARGUMENT;
  *text = info->text + slot.offset;
  return TQ_OK;
}

bool SetIdInfoText(IdInfoRec* info, int32_t fieldId, std::wstring_view text) {
  IdInfoSlot slot;
  if (!FindIdInfoSlot(fieldId, &slot)) return false;
  // At most width minus one units are kept, so the last unit is always zero. Example: 20
  // characters into a 16-unit slot keep 15, and a sex slot of width 2 keeps 1.
  const size_t count = std::min<size_t>(text.size(), static_cast<size_t>(slot.width - 1));
  wchar_t* target = info->text + slot.offset;
  std::wmemcpy(target, text.data(), count);
  // Zeroing the rest of the slot stops an earlier, longer value from showing after the new
  // terminator.
  std::wmemset(target + count, L'\0', static_cast<size_t>(slot.width) - count);
  return true;
}

std::wstring_view IdInfoText(const IdInfoRec& info, int32_t fieldId) {
  IdInfoSlot slot;
  if (!FindIdInfoSlot(fieldId, &slot)) return {};
  const wchar_t* start = info.text + slot.offset;
  // wcsnlen is bounded by the slot width, so a slot without a terminator still ends at its slot.
  return {start, wcsnlen(start, static_cast<size_t>(slot.width))};
}

TqResult CopyIdInfo(IdInfoRec* destination, const IdInfoRec* source) {
  if (!destination || !source) return TQ_E_BAD_ARGUMENT;
  destination->type = source->type;
  // Copying field by field re-terminates each slot.
  for (const FieldWidth& field : kFields) SetIdInfoText(destination, field.id, IdInfoText(*source, field.id));
  const auto image = [](const TqImageRec& from, TqImageRec** to) { return CloneImageRecord(from, to); };
  const auto buffer = [](const TqBufferRec& from, TqBufferRec** to) { return CloneBufferRecord(from, to); };
  // Handles are cloned in order: face, fingerprints, front, back. The first failure stops the
  // copy, and the handles after it stay null.
  if (TqResult r = CloneHandle(source->face, &destination->face, image)) return r;
  if (TqResult r = CloneHandle(source->fingerprint1, &destination->fingerprint1, buffer)) return r;
  if (TqResult r = CloneHandle(source->fingerprint2, &destination->fingerprint2, buffer)) return r;
  if (TqResult r = CloneHandle(source->front, &destination->front, image)) return r;
  return CloneHandle(source->back, &destination->back, image);
}

}  // namespace tq
