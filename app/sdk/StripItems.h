#pragma once
// Reading the thumbnail strip's items through the program's SDK calls.
#include <functional>
#include <string>
#include <vector>

#include "app/sdk/Sdk.h"

namespace scanner {

// True when the item is selected (state 1) / its check box is ticked.
bool IsStripItemSelected(Sdk& sdk, Handle strip, int32_t index);
bool IsStripItemTicked(Sdk& sdk, Handle strip, int32_t index);

// The paths of the items `keep` accepts (by index), in strip order.
std::vector<std::wstring> StripItemPaths(Sdk& sdk, Handle strip, const std::function<bool(int32_t)>& keep);
// The paths of the selected / ticked items, in strip order.
std::vector<std::wstring> SelectedItemPaths(Sdk& sdk, Handle strip);
std::vector<std::wstring> TickedItemPaths(Sdk& sdk, Handle strip);

}  // namespace scanner
