#pragma once
// The record behind IdInfo: one read identity document. The readers create
// it, the card parse fills it once, and afterwards it is only read. It owns
// its five handles. The fingerprint collectors read cards into the same
// record, so this header stays free of reader details.
#include <cstdint>
#include <string_view>

#include "TqBase.h"
#include "core/image/ImageRecord.h"
#include "core/objects/BufferRecord.h"

namespace tq {
// UTF-16 units in the text area: every slot of the three kinds, end to end.
inline constexpr int32_t kIdInfoTextUnits = 558;
}  // namespace tq

struct IdInfoRec {
  int32_t type = 0;  // IdInfoType; 0 until a parse sets it
  wchar_t text[tq::kIdInfoTextUnits] = {};
  TqImageRec* face = nullptr;
  TqBufferRec* fingerprint1 = nullptr;
  TqBufferRec* fingerprint2 = nullptr;
  TqImageRec* front = nullptr;
  TqImageRec* back = nullptr;
};

namespace tq {

// A field's slot in the text area; the width counts the terminator.
struct IdInfoSlot {
  int32_t offset = 0;
  int32_t width = 0;
};

// The slot of a field id, or false for ids that name no field (0, 16..30,
// 47..60, above 76, negative).
bool FindIdInfoSlot(int32_t fieldId, IdInfoSlot* slot);

// A new, entirely empty record; null when memory cannot be had.
IdInfoRec* NewIdInfo();
// Frees the back and front pictures, the fingerprint buffers and the face,
// then the record. Null is ignored.
void DeleteIdInfo(IdInfoRec* info);

// The field's slot (possibly an empty string). 3: the id names no field or
// the output is null.
TqResult GetIdInfoTextPointer(IdInfoRec* info, int32_t fieldId, const wchar_t** text);
// Stores text in the field's slot, cut to the slot when it is longer. False
// for an id that names no field.
bool SetIdInfoText(IdInfoRec* info, int32_t fieldId, std::wstring_view text);
std::wstring_view IdInfoText(const IdInfoRec& info, int32_t fieldId);

// Deep copy into a freshly made destination: type, every field, clones of the
// face, front and back pictures and of the fingerprint buffers. 3: null
// source or destination; the code of the first clone that fails (the
// destination then holds what was copied so far, for its owner to free).
TqResult CopyIdInfo(IdInfoRec* destination, const IdInfoRec* source);

}  // namespace tq
