#pragma once
// The result of one decode: per barcode its type code, its text and the four
// corners of its rectangle, in the engine's order.
#include <string>
#include <vector>

#include "recognition/barcode/BarcodeEngineApi.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/common/ListInfo.h"

namespace tq {

// The type code of an engine format bit; 0 for any other value.
int32_t BarcodeTypeOfFormat(int32_t format);

class CBarcodeInfoImpl2 : public ListInfo<int32_t, CBarcodeInfoImplBase> {
 public:
  TqResult GetType(uint32_t index, int32_t* type) const override { return FirstAt(index, type); }
  TqResult GetText(uint32_t index, const wchar_t** text) const override { return SecondAt(index, text); }
  TqResult GetRegionPos(uint32_t index, const TqRegionPos** region) const override;

  // Takes over the engine's list (at most `limit` entries, texts read up
  // to a bound). 16 when it holds no barcode.
  TqResult Fill(const BarcodeEngineResultList& list, int32_t limit);

 private:
  std::vector<TqRegionPos> regions_;
};

}  // namespace tq
