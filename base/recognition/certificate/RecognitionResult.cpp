/*
 * Parses a certificate engine's quoted-token text into labelled fields, matching keys against the
 * kind's table without regard to case and keeping only pairs whose key has a label.
 */
#include "recognition/certificate/RecognitionResult.h"

#include <cwctype>

namespace tq {
namespace {

bool SameKey(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  // Both strings must end together: "cardno" matches "CardNo", but "Card" does not.
  return i == a.size() && b[i] == 0;
}

std::wstring LabelOf(const std::wstring& key, const std::vector<RecognitionLabel>& labels) {
  for (const RecognitionLabel& entry : labels)
    if (SameKey(key, entry.key)) return entry.label;
  return {};
}

}  // namespace

TqResult CRecognitionInfoImpl::Parse(const std::wstring& text, const std::vector<RecognitionLabel>& labels) {
  if (text.empty()) return TQ_E_NOT_FOUND;
  std::vector<std::wstring> tags, values;
  bool inQuote = false, expectKey = true;
  std::wstring token;
  for (wchar_t c : text) {
    if (c == L'"') {
      if (inQuote) {
        (expectKey ? tags : values).push_back(expectKey ? LabelOf(token, labels) : token);
        expectKey = !expectKey;
        token.clear();
      }
      inQuote = !inQuote;
    } else if (inQuote) {
      token += c;
    }
  }
  if (tags.size() != values.size()) return TQ_E_NOT_FOUND;
  for (size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].empty()) continue;
    first_.push_back(tags[i]);
    second_.push_back(values[i]);
  }
  return first_.empty() ? TQ_E_NOT_FOUND : TQ_OK;
}

}  // namespace tq
