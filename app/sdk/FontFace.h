#pragma once
// Font faces for text the program burns into pictures. Stored settings may
// name a face that is not installed here (the default one is a Windows
// face); such text would fall back to a face without Chinese characters.
#include <string>

namespace scanner {

// The family of a face as Qt lists it: Qt names families that several
// foundries make "Family [Foundry]" ("C059 [UKWN]"), and draws such a name
// with that foundry's fonts; other names are families already.
std::wstring FontFamilyOf(const std::wstring& face);

// `face` when fontconfig knows its family (compared without regard to
// case) or it is one of the generic families ("Sans Serif", "Serif",
// "Monospace"), else the family fontconfig picks for Chinese sans-serif text;
// `face` unchanged when fontconfig has no answer at all. This is the face
// text drawn with `face` really appears in.
std::wstring InstalledFontFace(const std::wstring& face);

}  // namespace scanner
