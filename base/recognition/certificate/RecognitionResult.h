#pragma once
// The result text of a certificate engine: double-quoted tokens, key and
// value in turn; anything outside quotes is ignored and there is no escape.
#include <string>
#include <vector>

#include "recognition/certificate/RecognitionManager.h"
#include "recognition/common/ListInfo.h"

namespace tq {

// An engine key and the label it is shown under.
struct RecognitionLabel {
  const wchar_t* key;
  const wchar_t* label;
};

class CRecognitionInfoImpl final : public ListInfo<std::wstring, CRecognitionInfoImplBase> {
 public:
  TqResult GetTag(uint32_t index, const wchar_t** tag) const override { return FirstAt(index, tag); }
  TqResult GetText(uint32_t index, const wchar_t** text) const override { return SecondAt(index, text); }

  // Fills the info from the text: keys are replaced by their labels
  // (compared without regard to case) and fields of unknown keys dropped.
  // 16 for an empty text, an odd number of tokens or no known key.
  TqResult Parse(const std::wstring& text, const std::vector<RecognitionLabel>& labels);
};

}  // namespace tq
