/*
 * Reads the thumbnail strip through the Sdk: the two tests ask one item's state or check mark, and
 * the path helpers walk indexes 0 to count - 1, keeping each accepted item's file name in strip
 * order.
 */
#include "app/sdk/StripItems.h"

namespace scanner {

bool IsStripItemSelected(Sdk& sdk, Handle strip, int32_t index) {
  int32_t state = 0;
  return sdk.GetThumbnailItemState(strip, index, &state) == TQ_OK && state == 1;
}

bool IsStripItemTicked(Sdk& sdk, Handle strip, int32_t index) {
  int32_t check = 0;
  return sdk.GetThumbnailItemCheck(strip, index, &check) == TQ_OK && check != 0;
}

std::vector<std::wstring> StripItemPaths(Sdk& sdk, Handle strip, const std::function<bool(int32_t)>& keep) {
  int32_t count = 0;
  // A failed count call leaves count at 0, which gives an empty list rather than an error.
  sdk.GetThumbnailItemCount(strip, &count);
  std::vector<std::wstring> paths;
  for (int32_t index = 0; index < count; ++index) {
    std::wstring path;
    if (keep(index) && sdk.GetThumbnailItemFileName(strip, index, &path) == TQ_OK) paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::wstring> SelectedItemPaths(Sdk& sdk, Handle strip) {
  return StripItemPaths(sdk, strip, [&](int32_t index) { return IsStripItemSelected(sdk, strip, index); });
}

std::vector<std::wstring> TickedItemPaths(Sdk& sdk, Handle strip) {
  return StripItemPaths(sdk, strip, [&](int32_t index) { return IsStripItemTicked(sdk, strip, index); });
}

}  // namespace scanner
