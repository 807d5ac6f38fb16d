// The strip's context menu: its entries by what the strip holds, and the
// records the strip receives.
#include "ThumbFixture.h"

namespace scannertest {
namespace {

using Entries = std::vector<std::string>;

// One row of the table; `name` is printed when the row's menu differs.
struct MenuCase {
  const char* name;
  // Items: file, selected, ticked; `current` is the current item or -1.
  std::vector<std::tuple<const char*, bool, bool>> items;
  // Passed straight to MakeCurrent, so -1 leaves the strip with no current item.
  int32_t current;
  Entries expected;
};

// Each expected menu is pieced together, e.g. "image, alone" gives select_all, -, open,
// open_position, -, rotate_left, rotate_right, print, -, delete, rename, -, property, thirteen
// entries.
TEST_F(ThumbFixture, MenuEntriesFollowTheCurrentItemTheSelectionAndTheTicks) {
  const Entries currentHead = {"select_all", "-", "open", "open_position", "-"};
  const Entries currentTail = {"delete", "rename", "-", "property"};
  const auto join = [](std::initializer_list<Entries> parts) {
    Entries all;
    for (const Entries& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  // Only in the rows whose current item is a picture; its trailing separator is the one that
  // combine, pdf and tiff go before when they appear.
  const Entries turns = {"rotate_left", "rotate_right", "print", "-"};
  const std::vector<MenuCase> cases = {
      {"image, alone", {{"a.jpg", true, false}}, 0, join({currentHead, turns, currentTail})},
      {"PDF: no turns or print", {{"a.pdf", true, false}}, 0, join({currentHead, currentTail})},
      {"upper-case picture extension", {{"A.TIFF", true, false}}, 0, join({currentHead, turns, currentTail})},
      {"two selected pictures: combine",
       {{"a.png", true, false}, {"b.bmp", true, false}},
       0,
       join({currentHead, turns, {"combine", "-"}, currentTail})},
      {"two selected, one a PDF: no combine",
       {{"a.png", true, false}, {"b.pdf", true, false}},
       0,
       join({currentHead, turns, currentTail})},
      {"three selected pictures: no combine",
       {{"a.png", true, false}, {"b.png", true, false}, {"c.gif", true, false}},
       0,
       join({currentHead, turns, currentTail})},
      {"a ticked picture: compose",
       {{"a.pdf", true, false}, {"b.jpeg", false, true}},
       0,
       join({currentHead, {"pdf", "tiff", "-"}, currentTail})},
      {"only a ticked PDF: no compose", {{"a.pdf", true, true}}, 0, join({currentHead, currentTail})},
      {"combine and compose share one separator",
       {{"a.png", true, true}, {"b.png", true, false}},
       0,
       join({currentHead, turns, {"combine", "pdf", "tiff", "-"}, currentTail})},
      {"no current item", {{"a.png", false, false}}, -1, {"select_all", "-", "refresh"}},
      {"no current item, a ticked picture",
       {{"a.png", false, true}},
       -1,
       {"select_all", "-", "pdf", "tiff", "-", "refresh"}},
      {"empty strip", {}, -1, {"select_all", "-", "refresh"}},
  };
  // All rows run in one fixture, so the strip is emptied before each row's items are added.
  for (const MenuCase& c : cases) {
    sdk.items.clear();
    // The files are never written: the menu is judged from the paths and their extensions alone.
    for (const auto& [file, selected, ticked] : c.items) AddItem(Folder("files") / file, selected, ticked);
    MakeCurrent(c.current);
    EXPECT_EQ(Menu(), c.expected) << c.name;
  }
}

// A plain test with no fixture, calling the record writer on its own.
TEST(ThumbMenuRecords, TextsAndCommandsFitTheirFieldsAndTheCapacityIsKept) {
  const std::vector<scanner::MenuEntry> entries = {
      {L"打开所在位置", L"open_position"}, {}, {std::wstring(100, L'x'), std::wstring(30, L'y')}};
  ThumbnailMenuItem items[3];
  // Filled with a non-zero pattern so a field the call leaves unwritten cannot read as empty.
  std::memset(items, 0xAB, sizeof items);
  // Three entries: a text with its command, an empty entry, and a text and command too long for
  // their fields.
  ASSERT_EQ(scanner::WriteMenuRecords(entries, items, 3), 3);
  EXPECT_EQ(std::wstring(items[0].text), L"打开所在位置");
  EXPECT_EQ(std::wstring(items[0].command), L"open_position");
  EXPECT_EQ(items[0].kind, TQ_THUMBNAIL_MENU_ITEM);
  // The empty entry becomes a separator.
  EXPECT_EQ(items[1].kind, TQ_THUMBNAIL_MENU_SEPARATOR);
  // Clipped to 63 and 15 characters, each followed by the terminator that the wstring constructor
  // stops at.
  EXPECT_EQ(std::wstring(items[2].text), std::wstring(63, L'x'));
  EXPECT_EQ(std::wstring(items[2].command), std::wstring(15, L'y'));
  // Never more records than the strip gave room for.
  EXPECT_EQ(scanner::WriteMenuRecords(entries, items, 2), 2);
  // A null buffer gives no records, whatever capacity is claimed.
  EXPECT_EQ(scanner::WriteMenuRecords(entries, nullptr, 64), 0);
}

}  // namespace
}  // namespace scannertest
