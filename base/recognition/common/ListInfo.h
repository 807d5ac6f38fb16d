#pragma once
// The list-based result objects shared by the barcode info and the four
// certificate infos: a first list (barcode types or field labels) and a
// second list of texts (barcode texts or field values), read by index.
// Indexes are unsigned and compared with the size of the list they index.
#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"

namespace tq {

template <typename First, typename Base>
class ListInfo : public Base {
 public:
  TqResult GetCount(int32_t* count) const override {
    if (!count) return TQ_E_BAD_ARGUMENT;
    *count = static_cast<int32_t>(first_.size());
    return TQ_OK;
  }

 protected:
  // The second slot: an element of the first list.
  TqResult FirstAt(uint32_t index, int32_t* out) const {
    if (!out || index >= first_.size()) return TQ_E_BAD_ARGUMENT;
    *out = first_[index];
    return TQ_OK;
  }
  TqResult FirstAt(uint32_t index, const wchar_t** out) const {
    if (!out || index >= first_.size()) return TQ_E_BAD_ARGUMENT;
    *out = first_[index].c_str();
    return TQ_OK;
  }
  // The third slot: an element of the second list.
  TqResult SecondAt(uint32_t index, const wchar_t** out) const {
    if (!out || index >= second_.size()) return TQ_E_BAD_ARGUMENT;
    *out = second_[index].c_str();
    return TQ_OK;
  }

  std::vector<First> first_;
  std::vector<std::wstring> second_;
};

}  // namespace tq
