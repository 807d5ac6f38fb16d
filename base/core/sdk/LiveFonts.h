#pragma once
// The record behind TqFont, a font description, and the fonts that are live.
//
// Fonts handed out through the C interface are registered while they live,
// so that code holding a caller's font handle can tell a live font from a
// destroyed one and copy its description safely from any thread.
#include "TqBase.h"

struct TqFontRec {
  TqFontInfo info;
};

namespace tq {

// Register after creation; Unregister gives false for a font that is not
// registered (never made, or already destroyed), which the caller must then
// leave alone.
void RegisterFont(const TqFontRec* font);
bool UnregisterFont(const TqFontRec* font);
// Copies the description of a registered font; false for any other pointer,
// which is never dereferenced.
bool CopyLiveFont(const TqFontRec* font, TqFontInfo* info);

}  // namespace tq
