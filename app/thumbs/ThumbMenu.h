#pragma once
// The strip's context menu: which entries it has, from what the strip holds.
#include <cstdint>
#include <string>
#include <vector>

#include "base/TqBase.h"

namespace scanner {

// What the menu depends on.
struct StripFacts {
  bool hasCurrent = false;     // the menu opened over a tile
  bool currentIsImage = false;
  int32_t selectedImages = 0;  // selected tiles whose files are pictures
  bool tickedImage = false;    // at least one ticked tile is a picture
};

struct MenuEntry {
  std::wstring text;     // empty for a separator
  std::wstring command;
  bool IsSeparator() const { return text.empty(); }
};

std::vector<MenuEntry> ThumbnailMenuEntries(const StripFacts& facts);

// Copies the entries into the strip's records (at most `capacity`, texts cut
// to their fields) and gives how many were written.
int32_t WriteMenuRecords(const std::vector<MenuEntry>& entries, ThumbnailMenuItem* items, int32_t capacity);

}  // namespace scanner
