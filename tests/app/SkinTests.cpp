// The skin layer: controls by name, notifications by name, changes without
// notification, and a missing layout or control handled without a crash.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "app/skin/Skin.h"

namespace scannertest {
namespace {

using scanner::Notification;
using scanner::Skin;

// Keeps each notification as a (type, sender) pair, so tests can compare the exact order and count
// with one vector comparison.
struct Collector : scanner::NotifyTarget {
  std::vector<std::pair<QString, QString>> seen;  // (type, sender)
  void Notify(const Notification& n) override { seen.emplace_back(n.type, n.sender); }
};

TEST(Skin, NotificationsCarryTheSendersNameAndBlockedChangesSendNone) {
  QWidget host;
  Collector target;
  // The skin builds the frame_wnd layout inside host and sends its notifications to target; that
  // layout puts the caption band's bottom edge at 49.
  Skin skin(&host, "frame_wnd", &target);
  ASSERT_TRUE(skin.Loaded());
  EXPECT_EQ(skin.Caption().bottom, 49);
  host.show();
  ASSERT_FALSE(target.seen.empty());
  EXPECT_EQ(target.seen[0].first, "windowinit");
  host.hide();
  // windowinit with an empty sender must appear once even after a hide and a second show, so the
  // count stays 1.
  host.show();  // only the first show
  EXPECT_EQ(std::count(target.seen.begin(), target.seen.end(), std::make_pair(QString("windowinit"), QString())), 1);

  target.seen.clear();
  skin.Find<QAbstractButton>("zoomin")->click();
  // A click on an option sends selectchanged before click, while a plain button such as zoomin
  // sends click only.
  skin.Find<QAbstractButton>("deskew")->click();  // an option
  // The third argument chooses whether to notify: the first call sends selectchanged, the second
  // changes the state silently, so IsSelected ends false with one watermark entry in expected.
  skin.SetSelected("watermark", true, true);
  skin.SetSelected("watermark", false, false);
  const std::vector<std::pair<QString, QString>> expected = {
      {"click", "zoomin"}, {"selectchanged", "deskew"}, {"click", "deskew"}, {"selectchanged", "watermark"}};
  EXPECT_EQ(target.seen, expected);
  EXPECT_FALSE(skin.IsSelected("watermark"));
  EXPECT_EQ(scanner::ControlClass(skin.Find("deskew")), "Option");
  EXPECT_EQ(scanner::ControlClass(skin.Find("zoomin")), "Button");
  EXPECT_EQ(scanner::ControlClass(skin.Find("title")), "Label");
}

TEST(Skin, LayoutStartsWithTheDocumentedControlsHiddenAndDisabled) {
  QWidget host;
  Collector target;
  Skin skin(&host, "frame_wnd", &target);
  // Each name is streamed into the failure message, so a failing check names its control.
  for (const char* hidden : {"doc_setting_layout", "customer_setting_layout", "scene_setting_layout", "record_layout",
                             "stop_record", "stop_auto_capture", "stop_timer_capture", "read_idcard_layout",
                             "read_fingerprint_layout", "barcode_layout", "restorebtn", "open_thumbnail"})
    EXPECT_FALSE(skin.IsVisible(hidden)) << hidden;
  for (const char* disabled : {"doc_setting", "record", "read_idcard", "barcode", "format", "property"})
    EXPECT_FALSE(skin.Find(disabled)->isEnabled()) << disabled;
  for (const char* shown : {"image_setting_layout", "print_layout", "maxbtn", "close_thumbnail", "capture_layout"})
    EXPECT_TRUE(skin.IsVisible(shown)) << shown;
}

TEST(Skin, MissingLayoutOrControlIsHarmless) {
  QWidget host;
  Collector target;
  // A name with no layout behind it: Loaded is false, Find gives null, every setter below must do
  // nothing, and hit testing answers client area.
  Skin missing(&host, "no_such_layout", &target);
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Find("closebtn"), nullptr);
  missing.SetVisible("closebtn", true);
  missing.SetSelected("closebtn", true, true);
  missing.SetText("closebtn", "x");
  EXPECT_FALSE(missing.IsSelected("closebtn"));
  EXPECT_EQ(missing.HitTestAt({5, 5}), scanner::kHitClient);

  QWidget other;
  // A layout that does load still answers an unknown control with null and empty text.
  Skin skin(&other, "msg_box", &target);
  EXPECT_EQ(skin.Find("no_such_control"), nullptr);
  EXPECT_TRUE(skin.Text("no_such_control").isEmpty());
}

}  // namespace
}  // namespace scannertest
