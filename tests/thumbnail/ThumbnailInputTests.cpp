// The strip's window: pointer, keys, wheel, scroll bars and context menu,
// driven by synthetic Qt events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "display/thumbnail/ThumbnailDragDrop.h"
#include "display/thumbnail/ThumbnailFileList.h"
#include "display/thumbnail/ThumbnailStrip.h"
#include "display/thumbnail/ThumbnailWindow.h"
#include "thumbnail/ThumbnailFixture.h"

namespace {

using namespace tq::thumbnail;

// Data of the last drag, taken instead of running a drag loop.
std::vector<std::wstring> draggedFiles;
int drags = 0;
// Installed as the drag runner: counts the drag, keeps the offered paths (empty when the data
// holds no file list) and deletes the data it was handed.
void CaptureDrag(Strip&, QMimeData* data) {
  ++drags;
  draggedFiles = FilesOfMimeData(*data).value_or(std::vector<std::wstring>{});
  delete data;
}

class ThumbnailInput : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    // At this width the grid pitch is 102 across and 96 down, so rows start at 10, 106 and 202,
    // and row 2 ends at 293, inside 400.
    Remake(TQ_THUMBNAIL_GRID, 400, 400);  // 4 columns, 10 tiles fit without a scroll bar
    SetDragRunner(CaptureDrag);
    drags = 0;
    draggedFiles.clear();
  }
  void TearDown() override {
    // The global runner is reset before the strip goes, so no later test runs CaptureDrag unless
    // it installs it itself.
    SetDragRunner(nullptr);
    StripTest::TearDown();
  }

  // Pointer and wheel events go to the viewport; keys go to the scroll area itself.
  QWidget* Client() const { return strip_->window->viewport(); }
  // Centre of tile i in the 4-column grid, and its check box.
  static QPoint TileCentre(int i) { return {10 + (i % 4) * 102 + 37, 10 + (i / 4) * 96 + 30}; }
  // The box point sits at the tile's top right: tile 0 spans x 10..84 and y 10..101, and its box
  // point is (80, 15).
  static QPoint CheckBox(int i) { return TileCentre(i) + QPoint(33, -25); }

  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A release reports no buttons still held; a press, double-click or move reports the given
    // button as down.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, Client()->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(Client(), &event);
  }
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, modifiers);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(strip_->window, &event);
  }
  void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(QPointF(50, 50), QPointF(Client()->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Client(), &event);
  }
  void ContextMenu(QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Client()->mapToGlobal(at));
    QApplication::sendEvent(Client(), &event);
  }
};

TEST_F(ThumbnailInput, ClicksSelectWithShiftAndCtrl) {
  AddFiles(6);
  Click(TileCentre(1));
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});
  EXPECT_EQ(Current(), 1);
  // Shift extends from the anchor set by the last plain click, tile 1, through tile 4.
  Click(TileCentre(4), Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Current(), 4);
  // A plain press on a selected tile keeps the others, so they can be dragged together.
  Click(TileCentre(2));
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3, 4}));
  // Ctrl on a selected tile leaves it hot, which reads as not selected.
  Click(TileCentre(3), Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(strip_->items[3]->state, kHot);
  Click(TileCentre(5), Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 4, 5}));
  // Empty space clears everything.
  Click({395, 395});
  // The point (395, 395) is below row 1, which ends at y 197, and right of column 3, which ends at
  // x 390.
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Current(), -1);
}

TEST_F(ThumbnailInput, CheckBoxesToggleAndDoubleClicksReport) {
  AddFiles(2);
  Click(CheckBox(0));
  EXPECT_EQ(Selected(), std::vector<int32_t>{1});  // the box does not select
  // A double-click on a box: the press and the double-click both toggle.
  Mouse(QEvent::MouseButtonPress, CheckBox(1));
  Mouse(QEvent::MouseButtonRelease, CheckBox(1));
  Mouse(QEvent::MouseButtonDblClick, CheckBox(1));
  Mouse(QEvent::MouseButtonRelease, CheckBox(1));
  Mouse(QEvent::MouseButtonDblClick, TileCentre(0));
  Mouse(QEvent::MouseButtonPress, {395, 395});
  Mouse(QEvent::MouseButtonDblClick, {395, 395});
  // Five records: one for each toggle of a box (the click on box 0, then the press and the
  // double-click on box 1) and one for each double-click away from a box; releases add none.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{6, 1}, {6, 2}, {6, 1}, {2, 0}, {2, 0}};
  EXPECT_EQ(events_, expected);
  EXPECT_EQ(Current(), -1);
}

TEST_F(ThumbnailInput, RubberBandSelectsTheTilesItMeets) {
  AddFiles(8);
  Mouse(QEvent::MouseButtonPress, {395, 395});
  // The band spans 150..395 both ways. Row 0 ends at y 101, and tile 4 ends at x 84, left of 150.
  Mouse(QEvent::MouseMove, {150, 150});  // meets tiles 5, 6, 7 of the second row
  EXPECT_TRUE(strip_->bandShown);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{5, 6, 7}));
  Mouse(QEvent::MouseButtonRelease, {150, 150});
  EXPECT_FALSE(strip_->bandShown);
  EXPECT_EQ(Selected(), (std::vector<int32_t>{5, 6, 7}));
}

TEST_F(ThumbnailInput, DragStartsBeyondFivePixelsAndOffersTheSelection) {
  const auto paths = AddFiles(3);
  Click(TileCentre(0));
  Click(TileCentre(2), Qt::ShiftModifier);
  const QPoint press = TileCentre(1);
  Mouse(QEvent::MouseButtonPress, press);
  // A move of exactly 5 pixels along one axis starts nothing either.
  Mouse(QEvent::MouseMove, press + QPoint(5, 0));
  Mouse(QEvent::MouseMove, press + QPoint(3, 5));  // 5.83: still not
  EXPECT_EQ(drags, 0);
  Mouse(QEvent::MouseMove, press + QPoint(4, 5));  // 6.40
  EXPECT_EQ(drags, 1);
  // The press was on a selected tile, so all three selected paths are offered, in tile order.
  EXPECT_EQ(draggedFiles, paths);
  // The mode is back to idle, so the larger move below starts no second drag.
  EXPECT_EQ(strip_->mouseMode, kIdle);
  Mouse(QEvent::MouseMove, press + QPoint(20, 20));
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(ItemCount(), 3);
}

TEST_F(ThumbnailInput, KeysMoveTheCaretByLayout) {
  struct Case {
    int32_t mode;
    int32_t from;  // caret before; -1 none
    int key;
    int32_t current;  // afterwards, -1 none
  };
  // In the 10-tile grid, Down from 7 would reach 11, so it stops at the last tile, 9. Up on the
  // first row stays put. With no caret, Right and Down start at 0, End goes to 9 and Home selects
  // nothing.
  const Case cases[] = {
      {TQ_THUMBNAIL_GRID, 7, Qt::Key_Down, 9},     {TQ_THUMBNAIL_GRID, 2, Qt::Key_Up, 2},
      {TQ_THUMBNAIL_GRID, 5, Qt::Key_Up, 1},       {TQ_THUMBNAIL_GRID, 5, Qt::Key_Left, 4},
      {TQ_THUMBNAIL_GRID, -1, Qt::Key_Home, -1},   {TQ_THUMBNAIL_GRID, -1, Qt::Key_End, 9},
      {TQ_THUMBNAIL_GRID, -1, Qt::Key_Right, 0},   {TQ_THUMBNAIL_COLUMN, -1, Qt::Key_Down, 0},
      {TQ_THUMBNAIL_COLUMN, 3, Qt::Key_Left, 3},   {TQ_THUMBNAIL_COLUMN, 3, Qt::Key_Up, 2},
      {TQ_THUMBNAIL_ROW, 3, Qt::Key_Down, 3},      {TQ_THUMBNAIL_ROW, 9, Qt::Key_Right, 9},
      {TQ_THUMBNAIL_ROW, 4, Qt::Key_Home, 0},
  };
  for (const Case& c : cases) {
    Remake(c.mode, 400, 400);
    AddFiles(10);
    // Caret, anchor and current are forced straight into the strip, and the selection is cut to
    // that tile, so each case starts from c.from alone.
    strip_->caret = strip_->anchor = strip_->current = c.from;
    ASSERT_EQ(TqSetThumbnailAllItemsState(strip_, 0), TQ_OK);
    if (c.from >= 0) {
      ASSERT_EQ(TqSetThumbnailItemState(strip_, c.from, 1), TQ_OK);
    }
    Key(c.key);
    EXPECT_EQ(Current(), c.current) << "mode " << c.mode << " from " << c.from << " key " << c.key;
    const std::vector<int32_t> selected = c.current < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.current};
    EXPECT_EQ(Selected(), selected) << "mode " << c.mode << " from " << c.from << " key " << c.key;
  }
}

TEST_F(ThumbnailInput, ShiftKeysExtendAndOtherKeysDoTheirOneThing) {
  AddFiles(10);
  Click(TileCentre(1));
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  // Shift+Right moves the caret to 2 and Shift+Down moves it to 6; the range from anchor 1 grows
  // with it.
  EXPECT_EQ(Selected(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  Key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected().size(), 10u);
  Key(Qt::Key_Delete);
  Key(Qt::Key_Return);
  Key(Qt::Key_F2);
  // Of Delete, Return and F2, only one reports an event, and Delete removes no tile.
  EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 0}}));
  EXPECT_EQ(ItemCount(), 10);
}

TEST_F(ThumbnailInput, CopyAndCutPutTheSelectedFilesOnTheClipboard) {
  const auto paths = AddFiles(3);
  Click(TileCentre(0));
  Click(TileCentre(1), Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(FilesOfMimeData(*data), (std::vector<std::wstring>{paths[0], paths[1]}));
  // Besides the file list, the GNOME copied-files type names the operation first and then the file
  // URLs.
  EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("copy\nfile://"));
  Key(Qt::Key_X, Qt::ControlModifier);
  data = QApplication::clipboard()->mimeData();
  EXPECT_TRUE(data->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\nfile://"));
  EXPECT_EQ(ItemCount(), 3);  // the program that pastes moves them
}

TEST_F(ThumbnailInput, WheelScrollsOrZooms) {
  Remake(TQ_THUMBNAIL_COLUMN, 400, 300);
  AddFiles(20);
  strip_->scrollY = 0;
  Wheel(-120);
  // Column pitch is 96. One notch down scrolls 90 pixels, and a notch up returns to 0.
  EXPECT_EQ(strip_->scrollY, 90);
  Wheel(120);
  EXPECT_EQ(strip_->scrollY, 0);
  events_.clear();
  Wheel(120, Qt::ControlModifier);
  EXPECT_EQ(strip_->tileWidth, 78);
  // One zoom step widens tiles from 74 to 78. With 162 being the span from 74 up to the widest
  // step, 236, the ratio 40000 / 162 truncates to 246.
  EXPECT_EQ(events_, (std::vector<std::pair<uint32_t, uint32_t>>{{1, (78 - 74) * 10000 / 162}}));
}

TEST_F(ThumbnailInput, ScrollBarsFollowTheContentInTenThousandths) {
  Remake(TQ_THUMBNAIL_COLUMN, 400, 300);
  QScrollBar* bar = strip_->window->verticalScrollBar();
  EXPECT_EQ(bar->maximum(), 0);  // hidden while the content fits
  AddFiles(100);
  const int client = strip_->window->ClientSize().height();
  // The page is the client's share of the 9615-pixel content in ten-thousandths, rounded to the
  // nearest whole number.
  EXPECT_EQ(bar->pageStep(), static_cast<int>(std::floor(10000.0 * client / 9615 + 0.5)));
  bar->setSliderPosition(5000);  // the thumb dragged to the middle
  // Position 5000 of 10000 maps to 4808 of 9615 pixels.
  EXPECT_EQ(strip_->scrollY, 4808);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // A single step is 30 pixels and a page step is 90, so 4808 goes to 4838 and then to 4748.
  EXPECT_EQ(strip_->scrollY, 4838);
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(strip_->scrollY, 4748);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(strip_->scrollY, 9615 - client);
}

// Copies at most 63 and 15 characters; because the record was zeroed, the last slot of the 64- and
// 16-character fields stays a terminator.
ThumbnailMenuItem Record(const wchar_t* text, const wchar_t* command, int32_t kind) {
  ThumbnailMenuItem item{};
  wcsncpy(item.text, text, 63);
  wcsncpy(item.command, command, 15);
  item.kind = kind;
  return item;
}

// How many records the filler reports. It is a global because the filler ignores its user data.
int32_t menuRecords = 3;
void FillMenu(TqThumbnail, ThumbnailMenuItem* items, int32_t* count, void*) {
  // All 64 table slots are filled, so every record the strip reads, up to the table's end, is set.
  for (int32_t i = 0; i < 64; ++i) items[i] = Record(L"Open", L"open", 1);
  // Kind 0 shows as a separator and kind 2 as a disabled item, while kind 7 is left out of the
  // menu, as the checks below show.
  items[1] = Record(L"", L"", 0);
  items[2] = Record(L"Print", L"print", 2);
  items[3] = Record(L"Skipped", L"skip", 7);
  // Unterminated texts: the strip reads no further than the record.
  std::fill(std::begin(items[4].text), std::end(items[4].text), L'x');
  std::fill(std::begin(items[4].command), std::end(items[4].command), L'y');
  *count = menuRecords;
}
std::vector<std::wstring> commands;
void TakeCommand(TqThumbnail, const wchar_t* command, void*) { commands.push_back(command); }

TEST_F(ThumbnailInput, ContextMenuFromTheCallerRecords) {
  // Recreated by hand, because Remake passes no menu filler or command handler.
  ASSERT_EQ(TqDestroyThumbnail(strip_), TQ_OK);
  ASSERT_EQ(TqCreateThumbnail(reinterpret_cast<TqWnd>(&parent_), TQ_THUMBNAIL_GRID, RecordEvent, this, FillMenu,
                              nullptr, TakeCommand, nullptr, &strip_),
            TQ_OK);
  const TqRect rect{0, 0, 400, 400};
  ASSERT_EQ(TqSetThumbnailPosition(strip_, &rect), TQ_OK);
  AddFiles(2);
  commands.clear();
  menuRecords = 3;
  ContextMenu(CheckBox(0));
  EXPECT_EQ(strip_->window->OpenMenu(), nullptr);
  ContextMenu(TileCentre(0));
  QMenu* menu = strip_->window->OpenMenu();
  ASSERT_NE(menu, nullptr);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isSeparator());
  // Command ids count from 40000 by position in the menu, separators included. The separator has
  // no command, so two commands are stored.
  EXPECT_EQ(actions[0]->data().toUInt(), 40000u);
  EXPECT_EQ(actions[2]->data().toUInt(), 40002u);
  EXPECT_FALSE(actions[2]->isEnabled());
  EXPECT_EQ(strip_->menuCommands.size(), 2u);
  actions[0]->trigger();
  EXPECT_EQ(commands, std::vector<std::wstring>{L"open"});
  menu->close();

  // A count beyond the table is cut to it; unterminated texts stay within their records.
  menuRecords = 1000;
  ContextMenu(TileCentre(1));
  menu = strip_->window->OpenMenu();
  ASSERT_NE(menu, nullptr);
  // Record 3 is skipped, so the fifth record sits at position 3 with id 40003.
  EXPECT_EQ(menu->actions().size(), 63);  // 64 records, one skipped
  EXPECT_EQ(menu->actions()[3]->text(), QString(64, QLatin1Char('x')));
  EXPECT_EQ(strip_->menuCommands[40003], std::wstring(16, L'y'));
  menu->close();
}

}  // namespace
