/*
 * Builds the thumbnail strip's context menu as a list of text and command pairs from a few facts
 * about the strip, then copies such a list into the fixed-size records the strip reads. A
 * separator is an entry with empty text.
 */
#include "app/thumbs/ThumbMenu.h"

#include <algorithm>
#include <iterator>

namespace scanner {

std::vector<MenuEntry> ThumbnailMenuEntries(const StripFacts& facts) {
  const MenuEntry separator;
  std::vector<MenuEntry> menu{{L"全选", L"select_all"}, separator};
  const auto addCompose = [&] {
    menu.push_back({L"合成PDF", L"pdf"});
    menu.push_back({L"合成TIFF", L"tiff"});
  };
  // Without a current tile the menu has only select all, the compose pair when a picture is
  // ticked, and refresh. For example, with nothing ticked it is select all, separator, refresh.
  if (!facts.hasCurrent) {
    if (facts.tickedImage) {
      addCompose();
      menu.push_back(separator);
    }
    menu.push_back({L"刷新", L"refresh"});
    return menu;
  }
  menu.insert(menu.end(), {{L"打开", L"open"}, {L"打开所在位置", L"open_position"}, separator});
  if (facts.currentIsImage)
    menu.insert(menu.end(), {{L"左转", L"rotate_left"}, {L"右转", L"rotate_right"}, {L"打印", L"print"}, separator});
  // Combine is offered only when exactly two selected tiles are pictures.
  const bool combine = facts.selectedImages == 2;
  if (combine) menu.push_back({L"合成图像", L"combine"});
  if (facts.tickedImage) addCompose();
  // The group gets a closing separator only when it has entries, so two separators never follow
  // each other.
  if (combine || facts.tickedImage) menu.push_back(separator);
  menu.insert(menu.end(), {{L"删除", L"delete"}, {L"重命名", L"rename"}, separator, {L"属性", L"property"}});
  return menu;
}

namespace {

template <size_t N>
void CopyText(const std::wstring& text, wchar_t (&field)[N]) {
  // A text too long for its field keeps N-1 characters so the terminator still fits; with N = 4,
  // "abcdef" becomes "abc".
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = L'\0';
}

}  // namespace

int32_t WriteMenuRecords(const std::vector<MenuEntry>& entries, ThumbnailMenuItem* items, int32_t capacity) {
  if (!items || capacity <= 0) return 0;
  // Entries beyond `capacity` are dropped, and the count returned is how many records hold valid
  // entries.
  const int32_t count = static_cast<int32_t>(std::min<size_t>(entries.size(), static_cast<size_t>(capacity)));
  for (int32_t i = 0; i < count; ++i) {
    ThumbnailMenuItem& item = items[i];
    // Each record is cleared before it is filled.
    item = ThumbnailMenuItem{};
    item.kind = entries[i].IsSeparator() ? TQ_THUMBNAIL_MENU_SEPARATOR : TQ_THUMBNAIL_MENU_ITEM;
    CopyText(entries[i].text, item.text);
    CopyText(entries[i].command, item.command);
  }
  return count;
}

}  // namespace scanner
