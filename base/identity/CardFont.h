#pragma once
// The face the card text is drawn in, and what stands in for it where it is
// not installed.

namespace tq {

// The card's own face name.
inline constexpr const wchar_t* kCardFontFace = L"微软雅黑";

// Where the card's face is missing, lets text in it be drawn with the face
// fontconfig finds best for simplified Chinese, so digits and Latin letters
// come from the same CJK face as the rest (not from a wide Latin default).
// Once per process; call on a thread with the GUI application. Without a
// fully made one it does nothing (and a later call does the work).
void PrepareCardFont();

// The character height (the em, in pixels) that gives the card's face a
// cell (ascent plus descent) of `cellHeight` pixels, as the card layout is
// measured in cell heights; `cellHeight` itself while there is no fully made
// GUI application to measure with.
int CardCharacterHeight(int cellHeight);

}  // namespace tq
