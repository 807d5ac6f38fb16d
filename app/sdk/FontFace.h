#pragma once
// Font faces for text the program burns into pictures. Stored settings may
// name a face that is not installed here (the default one is a Windows
// face); such text would fall back to a face without Chinese characters.
#include <string>

namespace scanner {

// `face` when fontconfig knows a family of that name (compared without
// regard to case), else the family fontconfig picks for Chinese sans-serif
// text; `face` unchanged when fontconfig has no answer at all.
std::wstring InstalledFontFace(const std::wstring& face);

}  // namespace scanner
