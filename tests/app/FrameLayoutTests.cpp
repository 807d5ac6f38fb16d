// Geometry of the main window: first size, tool rows, viewer and strip
// places, and the caption and focus-loss rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>

#include "RecordingSdk.h"
#include "app/FrameLayout.h"
#include "app/FrameWnd.h"
#include "app/skin/Skin.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using namespace scanner;

TEST(FrameLayout, FirstSizeIsTwoThirdsOfTheWorkAreaWithinItsLimits) {
  struct Case {
    QSize work, expected;
  } cases[] = {
      {{1280, 1024}, {986, 657}},   // 853 is raised to 986; 986 / 1.5 = 657.3
      {{1920, 1040}, {1280, 853}},
      {{1024, 600}, {986, 600}},    // no higher than the work area
      {{3840, 2160}, {2560, 1706}},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstWindowSize(c.work), c.expected) << c.work.width();
}

// As a restored geometry is fitted: kept when inside, else moved the least
// that brings it in, and made no larger than the area.
TEST(FrameLayout, APlaceIsFittedIntoTheWorkArea) {
  const QRect work(0, 0, 1280, 800);
  struct Case {
    QRect place, expected;
  } cases[] = {
      {{100, 50, 1066, 710}, {100, 50, 1066, 710}},   // inside
      {{534, 290, 1066, 710}, {214, 90, 1066, 710}},  // past the right and bottom edges
      {{-40, -20, 986, 657}, {0, 0, 986, 657}},       // past the left and top edges
      {{576, 290, 1600, 1000}, {0, 0, 1280, 800}},    // larger than the area
  };
  for (const Case& c : cases) EXPECT_EQ(FitToWorkArea(c.place, work), c.expected) << c.place.x();
  // A work area that does not start at the origin (a panel at the top).
  EXPECT_EQ(FitToWorkArea({0, 0, 986, 657}, QRect(0, 30, 1024, 738)), QRect(0, 30, 986, 657));
}

std::vector<ToolGroup> Groups(std::initializer_list<bool> visible) {
  std::vector<ToolGroup> groups;
  int i = 0;
  for (bool v : visible) groups.push_back({QString("g%1").arg(i++), v, 70});
  return groups;
}

TEST(FrameLayout, ToolGroupsWrapIntoRowsOfSeventyAndSkipHiddenOnes) {
  // Two groups need 2 + 70 + 70 + 4 = 146 pixels.
  ToolRows rows = LayoutToolGroups(Groups({true, true}), 146);
  EXPECT_EQ(rows.height, 70);
  EXPECT_EQ(rows.places[1], QRect(72, 0, 70, 70));
  rows = LayoutToolGroups(Groups({true, true}), 145);
  EXPECT_EQ(rows.height, 140);
  EXPECT_EQ(rows.places[1], QRect(2, 70, 70, 70));
  // Hidden groups take no room; the first group placed never wraps.
  rows = LayoutToolGroups(Groups({false, true, false, true}), 60);
  EXPECT_TRUE(rows.places[0].isNull());
  EXPECT_EQ(rows.places[1], QRect(2, 0, 70, 70));
  EXPECT_EQ(rows.places[3], QRect(2, 70, 70, 70));
  EXPECT_EQ(rows.height, 140);
}

TEST(FrameLayout, ViewerAndStripFollowTheToolbarAndTheStripColumn) {
  const QRect client(0, 0, 1000, 700);
  EXPECT_EQ(ViewerPlace(client, 70, true), QRect(QPoint(1, 107), QPoint(798, 658)));
  EXPECT_EQ(StripPlace(client, 70), QRect(QPoint(819, 157), QPoint(998, 616)));
  EXPECT_EQ(ViewerPlace(client, 140, false), QRect(QPoint(1, 177), QPoint(978, 658)));
}

TEST(FrameLayout, WindowTooNarrowForEveryGroupStartsASecondRowAndMovesViewerAndStripDown) {
  RecordingSdk sdk;
  sdk.cameraRoles = {1, 2, 4};  // with every manager present all fourteen groups show
  FrameWnd frame(sdk);
  frame.show();
  frame.setMinimumSize(0, 0);
  frame.resize(986, 700);  // 2 + 14 x 70 + 4: the last group just fits
  EXPECT_EQ(frame.ToolbarHeight(), 70);
  EXPECT_EQ(frame.Ui().Find("print_layout")->geometry().topLeft(), QPoint(912, 0));
  EXPECT_EQ(sdk.viewerPlace.top(), 107);
  frame.resize(985, 700);
  EXPECT_EQ(frame.ToolbarHeight(), 140);
  EXPECT_EQ(frame.Ui().Find("print_layout")->geometry().topLeft(), QPoint(2, 70));
  EXPECT_EQ(frame.Ui().Find("main_toolbar_layout")->height(), 140);
  EXPECT_EQ(sdk.viewerPlace.top(), 177);
  EXPECT_EQ(sdk.stripPlace.top(), 227);
  EXPECT_TRUE(sdk.stripVisible);
  frame.Ui().Find<QAbstractButton>("close_thumbnail")->click();
  EXPECT_FALSE(sdk.stripVisible);
  EXPECT_EQ(sdk.viewerPlace.right(), 985 - 21 - 1);
  EXPECT_TRUE(frame.Ui().IsVisible("open_thumbnail"));
  frame.close();
}

TEST(FrameLayout, CaptionRuleDragsOnlyFromTheBandOutsideButtonsAndOptions) {
  const QRect client(0, 0, 400, 250);
  const CaptionInsets caption{0, 0, 0, 41};
  struct Case {
    QPoint point;
    const char* control;
    HitTest expected;
  } cases[] = {
      {{10, 10}, "Label", kHitCaption},
      {{10, 10}, "Container", kHitCaption},
      {{380, 10}, "Button", kHitClient},
      {{380, 10}, "Option", kHitClient},
      {{10, 10}, "", kHitClient},       // nothing under the point
      {{10, 40}, "Label", kHitCaption},  // last row of the band
      {{10, 41}, "Label", kHitClient},
      {{399, 0}, "Label", kHitCaption},
      {{400, 0}, "Label", kHitClient},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptionHitTest(client, caption, c.point, c.control), c.expected)
        << c.point.x() << "," << c.point.y() << " " << c.control;
  // A band with insets on every side, and one of no height.
  EXPECT_EQ(CaptionHitTest(client, {5, 3, 5, 20}, {4, 10}, "Label"), kHitClient);
  EXPECT_EQ(CaptionHitTest(client, {5, 3, 5, 20}, {395, 10}, "Label"), kHitClient);
  EXPECT_EQ(CaptionHitTest(client, {5, 3, 5, 20}, {394, 3}, "Label"), kHitCaption);
  EXPECT_EQ(CaptionHitTest(client, {0, 0, 0, 0}, {10, 0}, "Label"), kHitClient);
}

TEST(FrameLayout, MainWindowTitleBarDragsButItsButtonsDoNot) {
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  frame.resize(1200, 800);
  frame.show();
  const Skin& ui = frame.Ui();
  const QWidget* title = ui.Find("title");
  const QWidget* close = ui.Find("closebtn");
  EXPECT_EQ(ui.HitTestAt(title->mapTo(&frame, title->rect().center())), kHitCaption);
  EXPECT_EQ(ui.HitTestAt(close->mapTo(&frame, close->rect().center())), kHitClient);
  const QWidget* capture = ui.Find("capture");
  EXPECT_EQ(ui.HitTestAt(capture->mapTo(&frame, capture->rect().center())), kHitClient);
  frame.close();
}

TEST(FrameLayout, PressElsewhereClosesSelectedPopupOptionsButNotTheOnePressed) {
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  Skin& ui = frame.Ui();
  ui.SetSelected("deskew", true, false);
  ui.SetSelected("watermark", true, false);
  frame.Pressed(ui.Find("deskew"));
  EXPECT_TRUE(ui.IsSelected("deskew"));
  EXPECT_FALSE(ui.IsSelected("watermark"));
  frame.Pressed(nullptr);
  EXPECT_FALSE(ui.IsSelected("deskew"));
}

}  // namespace
}  // namespace scannertest

namespace scannertest {
namespace {

TEST(FrameLayout, MaximiseAndRestoreButtonsFollowTheWindowState) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  scanner::Skin& ui = frame.Ui();
  ui.Find<QAbstractButton>("maxbtn")->click();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isMaximized(); }));
  EXPECT_FALSE(ui.IsVisible("maxbtn"));
  EXPECT_TRUE(ui.IsVisible("restorebtn"));
  ui.Find<QAbstractButton>("restorebtn")->click();
  ASSERT_TRUE(tqtest::PumpUntil([&] { return !frame.isMaximized(); }));
  EXPECT_TRUE(ui.IsVisible("maxbtn"));
  EXPECT_FALSE(ui.IsVisible("restorebtn"));
  frame.close();
}

}  // namespace
}  // namespace scannertest

namespace scannertest {
namespace {

TEST(FrameLayout, PopupDropsUnderItsOptionAndGoesWhenTheOptionIsDeselectedOrLosesTheFocus) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  frame.SetPopup("deskew", &popup, QSize(182, 128));
  scanner::Skin& ui = frame.Ui();
  QWidget* option = ui.Find("deskew");
  ui.SetSelected("deskew", true, true);
  ASSERT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.geometry(), QRect(option->mapToGlobal(QPoint(0, option->height() + 10)), QSize(182, 128)));
  ui.SetSelected("deskew", false, true);
  EXPECT_FALSE(popup.isVisible());
  // Focus going elsewhere (the main window is not the active one here).
  ui.SetSelected("deskew", true, true);
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&popup, &deactivate);
  EXPECT_FALSE(ui.IsSelected("deskew"));
  EXPECT_FALSE(popup.isVisible());
  frame.close();
}

// Focus leaving a popup for the main window: a press on the popup's own
// option is left to the option (which toggles, so the popup closes once, not
// twice); a press anywhere else in the window closes the popup.
TEST(FrameLayout, PopupLosingTheFocusToItsOwnOptionIsLeftToTheOption) {
  RecordingSdk sdk;
  scanner::FrameWnd frame(sdk);
  frame.show();
  QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  frame.SetPopup("watermark", &popup, QSize(182, 86));
  scanner::Skin& ui = frame.Ui();
  QWidget* option = ui.Find("watermark");
  const struct {
    QPoint cursor;  // in the main window
    bool staysSelected;
  } cases[] = {
      {option->mapTo(&frame, option->rect().center()), true},
      {QPoint(frame.width() / 2, frame.height() - 20), false},
  };
  for (const auto& c : cases) {
    ui.SetSelected("watermark", true, true);
    ASSERT_TRUE(popup.isVisible());
    QCursor::setPos(frame.mapToGlobal(c.cursor));
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(tqtest::PumpUntil([&] { return frame.isActiveWindow() && QCursor::pos() == frame.mapToGlobal(c.cursor); }));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&popup, &deactivate);
    EXPECT_EQ(ui.IsSelected("watermark"), c.staysSelected) << c.cursor.x() << "," << c.cursor.y();
    EXPECT_EQ(popup.isVisible(), c.staysSelected);
    ui.SetSelected("watermark", false, true);
  }
  frame.close();
}

}  // namespace
}  // namespace scannertest
