#pragma once
// The nations of resident identity cards: the two-digit code on the card and
// the short name stored in the record.
#include <string_view>

namespace tq {

// The name of a nation code; empty for a code without name.
std::wstring_view NationName(int code);

}  // namespace tq
