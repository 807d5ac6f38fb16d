// The main window's construction and tear-down order against the recording
// SDK, devices reported from inside the device manager's creation, and the
// program's run from start to end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameLayout.h"
#include "app/FrameWnd.h"
#include "app/Scanner.h"
#include "app/settings/Settings.h"

namespace scannertest {
namespace {

using scanner::FrameWnd;
using Calls = std::vector<std::string>;

// Layout calls come with every resize; the order tests leave them out.
Calls WithoutLayout(const Calls& calls) {
  Calls kept;
  // Filtering keeps the relative order of the remaining calls, so the result can still be compared
  // position by position against an expected sequence.
  for (const std::string& call : calls)
    if (call != "SetViewerPosition" && call != "SetThumbnailPosition" && call != "SetThumbnailVisible")
      kept.push_back(call);
  return kept;
}

TEST(FrameLifecycle, BuildsEveryObjectInOrderAndOpensTheStoredCameraInsideDeviceManagerCreation) {
  // The settings file is written before the window is built because construction reads it; the
  // Subtype and Width stored here are checked in the recorded camera format below.
  WriteSettingsFile("[Camera]\nType=1\n[DocCamera]\nSubtype=2\nFrameRate=15\nWidth=1600\nHeight=1200\n");
  RecordingSdk sdk;
  // One camera of role 1 matches the stored Type=1, so it is opened; the two audio devices account
  // for the two CreateMike calls.
  sdk.cameraRoles = {1};
  sdk.audioDevices = 2;
  FrameWnd frame(sdk);
  const Calls expected = {
      "CreateViewer", "GetViewerHWND", "SetViewerBkColor", "CreateThumbnail", "SetThumbnailBkColor",
      "SetThumbnailZoomRatio", "CreateBarcodeMgr", "CreateIdReaderMgr", "CreateFpCollectorMgr", "CreateMediaMgr",
      "CreateFpMgr",
      // the saved viewer state (all off here) applied through the viewer operations
      "DisableViewerColorTransform", "DisableViewerClearBkgnd", "DisableViewerDenoising", "DisableViewerDetect",
      "CreateDeviceMgr",
      // reported before CreateDeviceMgr returns: the camera, then two microphones
      "GetDeviceCameraCfgInfo", "GetDeviceCount", "GetDeviceCameraCfgInfo", "CreateCamera", "SetCameraFormat",
      "OpenCameraStream", "CreateMike", "CreateMike"};
  EXPECT_EQ(WithoutLayout(sdk.calls), expected);
  // Asserting here and on the format count stops the test before formats[0] is read from an empty
  // list.
  ASSERT_NE(frame.OpenedCamera(), nullptr);
  ASSERT_EQ(sdk.formats.size(), 1u);
  EXPECT_EQ(sdk.formats[0].subtype, 2);
  EXPECT_EQ(sdk.formats[0].width, 1600);
  // The opened camera's role 1 selects the doc_setting option and shows its group; microphone
  // index 0 means the first of the two is selected.
  EXPECT_TRUE(frame.Ui().IsSelected("doc_setting"));
  EXPECT_TRUE(frame.Ui().IsVisible("doc_setting_layout"));
  EXPECT_EQ(frame.Options().Mikes().size(), 2u);
  EXPECT_EQ(frame.Options().GetMikeIndex(), 0);
}

// Keeps the copies the window makes of a fingerprint template and the
// handles it destroys, so the tear-down can be checked against real objects.
struct KeepingSdk : RecordingSdk {
  // Handles returned by successful clones only; a failed clone records nothing.
  std::vector<const void*> copies;
  // Every handle passed to a destroy call, recorded before forwarding, whether or not the destroy
  // succeeds.
  std::vector<const void*> destroyed;
  TqResult CloneImage(TqImage source, TqImage* copy) override {
    const TqResult result = RecordingSdk::CloneImage(source, copy);
    if (result == TQ_OK) copies.push_back(*copy);
    return result;
  }
  TqResult CloneBuffer(TqBuffer source, TqBuffer* copy) override {
    const TqResult result = RecordingSdk::CloneBuffer(source, copy);
    if (result == TQ_OK) copies.push_back(*copy);
    return result;
  }
  TqResult DestroyImage(TqImage image) override {
    destroyed.push_back(image);
    return RecordingSdk::DestroyImage(image);
  }
  TqResult DestroyBuffer(TqBuffer buffer) override {
    destroyed.push_back(buffer);
    return RecordingSdk::DestroyBuffer(buffer);
  }
};

TEST(FrameLifecycle, TearsDownDevicesFirstWritesSettingsThenDestroysManagersStripViewerAndKeptTemplate) {
  KeepingSdk sdk;
  sdk.cameraRoles = {1};
  sdk.audioDevices = 2;
  WriteSettingsFile("[Camera]\nType=1\n");
  // Held by pointer so that closing and deleting are separate steps, which lets the test check
  // that deletion after close makes no further SDK calls.
  auto frame = std::make_unique<FrameWnd>(sdk);
  // A fingerprint template arrived: the window keeps copies of it and its
  // finger image until it closes.
  frame->FpTemplate(nullptr, TQ_FP_NEW_FINGER, reinterpret_cast<TqImage>(0x51), reinterpret_cast<TqBuffer>(0x52));
  // One copy of the finger image and one of the template buffer.
  ASSERT_EQ(sdk.copies.size(), 2u);
  // Clearing both records after setup leaves only the tear-down calls to compare.
  sdk.calls.clear();
  sdk.destroyed.clear();
  std::string settingsAtFirstManagerDestroy;
  // Takes a snapshot of the settings file at the moment the first manager is destroyed, to show
  // the settings were already written by then.
  sdk.onCall = [&](const std::string& call) {
    if (call == "DestroyFpMgr") settingsAtFirstManagerDestroy = ReadSettingsFile();
  };
  frame->close();
  const Calls expected = {
      "CloseCameraStream", "ClearViewerImage", "DestroyCamera", "DestroyMike", "DestroyMike", "DestroyDeviceMgr",
      "GetViewerDirection", "GetViewerROIRatio", "DestroyFpMgr", "DestroyMediaMgr", "DestroyFpCollector",
      "DestroyFpCollectorMgr", "DestroyIdReader", "DestroyIdReaderMgr", "DestroyBarcodeMgr", "DestroyThumbnail",
      "DestroyViewer", "DestroyBuffer", "DestroyImage"};
  EXPECT_EQ(WithoutLayout(sdk.calls), expected);
  EXPECT_NE(settingsAtFirstManagerDestroy.find("SavePath="), std::string::npos);
  std::vector<const void*> copies = sdk.copies;
  std::vector<const void*> destroyed = sdk.destroyed;
  // Destruction order (buffer, then image) need not match clone order, so both lists are sorted;
  // equal sorted lists mean each copy was destroyed once and no other handle was destroyed.
  std::sort(copies.begin(), copies.end());
  std::sort(destroyed.begin(), destroyed.end());
  EXPECT_EQ(destroyed, copies);
  // Deleting the closed window tears nothing down twice.
  sdk.calls.clear();
  frame.reset();
  EXPECT_TRUE(sdk.calls.empty());
}

struct CameraCase {
  std::vector<int32_t> roles;
  int32_t storedRole;
  // Index into roles of the device expected to open, compared with the last index the SDK was
  // asked to create.
  int32_t openedIndex;  // -1: none
  const char* selected;  // option shown selected, or null
};

TEST(FrameLifecycle, StoredCameraRoleOpensOnlyADeviceOfExactlyThatRole) {
  // {1, 4} with role 4 opens index 1; {1, 1} with role 1 opens index 0, the first match; a stored
  // role of 0 or of an absent role opens nothing and selects no option.
  const CameraCase cases[] = {
      {{1, 4}, 4, 1, "scene_setting"},
      {{1}, 4, -1, nullptr},
      {{1, 1}, 1, 0, "doc_setting"},
      {{3, 2}, 2, 1, "customer_setting"},  // a device of several roles belongs to none
      {{1}, 0, -1, nullptr},
  };
  for (const CameraCase& c : cases) {
    WriteSettingsFile("[Camera]\nType=" + std::to_string(c.storedRole) + "\n");
    RecordingSdk sdk;
    sdk.cameraRoles = c.roles;
    FrameWnd frame(sdk);
    SCOPED_TRACE(c.storedRole);
    EXPECT_EQ(frame.OpenedCamera() != nullptr, c.openedIndex >= 0);
    if (c.openedIndex >= 0) {
      EXPECT_EQ(sdk.camerasCreated.back(), c.openedIndex);
    }
    for (const char* option : {"doc_setting", "customer_setting", "scene_setting"})
      EXPECT_EQ(frame.Ui().IsSelected(option), c.selected && std::string(option) == c.selected) << option;
    EXPECT_EQ(frame.Ui().IsVisible("doc_setting_layout"), frame.CameraCount(1) > 0);
    EXPECT_EQ(frame.Ui().IsVisible("customer_setting_layout"), frame.CameraCount(2) > 0);
    // Only devices whose role is exactly 1, 2 or 4 are counted, so the role-3 device in the fourth
    // case is in no count.
    EXPECT_EQ(frame.CameraCount(1) + frame.CameraCount(2) + frame.CameraCount(4),
              static_cast<int32_t>(std::count_if(c.roles.begin(), c.roles.end(),
                                                 [](int32_t r) { return r == 1 || r == 2 || r == 4; })));
  }
}

TEST(FrameLifecycle, SelectingACameraOptionStoresItsRoleOnlyWhenACameraOpened) {
  // An empty file starts the test with no stored camera role.
  WriteSettingsFile("");
  RecordingSdk sdk;
  sdk.cameraRoles = {1};
  FrameWnd frame(sdk);
  frame.Ui().SetSelected("doc_setting", true, true);
  EXPECT_NE(frame.OpenedCamera(), nullptr);
  EXPECT_EQ(scanner::ReadCameraRole(), 1);
  // With no role-2 device, no camera is open, the option does not stay selected and the stored
  // role remains 1 from the previous selection.
  frame.Ui().SetSelected("customer_setting", true, true);  // none present
  EXPECT_EQ(frame.OpenedCamera(), nullptr);
  EXPECT_FALSE(frame.Ui().IsSelected("customer_setting"));
  EXPECT_EQ(scanner::ReadCameraRole(), 1);
}

TEST(FrameLifecycle, ManagerToolGroupsShowOnlyForManagersThatExist) {
  struct Case {
    bool media, barcode, idReader, fpCollector, fpMgr;
  };
  // All managers, none, and two mixed sets, so each tool group is seen both with and without its
  // manager.
  for (const Case c : {Case{true, true, true, true, true}, Case{false, false, false, false, false},
                       Case{true, false, true, true, false}, Case{false, true, false, false, true}}) {
    RecordingSdk sdk;
    sdk.media = c.media;
    sdk.barcode = c.barcode;
    sdk.idReader = c.idReader;
    sdk.fpCollector = c.fpCollector;
    sdk.fpMgr = c.fpMgr;
    FrameWnd frame(sdk);
    const scanner::Skin& ui = frame.Ui();
    EXPECT_EQ(ui.IsVisible("record_layout"), c.media);
    EXPECT_EQ(ui.Find("record")->isEnabled(), c.media);
    EXPECT_EQ(ui.IsVisible("barcode_layout"), c.barcode);
    EXPECT_EQ(ui.IsVisible("read_idcard_layout"), c.idReader);
    // The fingerprint tools need both the collectors and a matcher.
    EXPECT_EQ(ui.IsVisible("read_fingerprint_layout"), c.fpCollector && c.fpMgr);
    EXPECT_EQ(ui.Find("read_fingerprint")->isEnabled(), c.fpCollector && c.fpMgr);
  }
}

TEST(FrameLifecycle, ViewerStateTheViewerCannotAnswerForIsWrittenBackAsRead) {
  WriteSettingsFile("[Direction]\nType=3\n[Custom]\nEnable=1\nLeft=10\nTop=20\nRight=30\nBottom=40\n");
  {
    RecordingSdk sdk;
    // With no viewer there is nothing to query on close, so the direction and region read at start
    // must be written back unchanged.
    sdk.viewer = false;
    FrameWnd frame(sdk);
    frame.close();
  }
  const std::string text = ReadSettingsFile();
  EXPECT_NE(text.find("[Direction]\nType=3"), std::string::npos) << text;
  EXPECT_NE(text.find("Enable=1"), std::string::npos);
  EXPECT_NE(text.find("Bottom=40"), std::string::npos);
  // With a viewer, its answers are written: no region now.
  RecordingSdk sdk;
  {
    FrameWnd frame(sdk);
    // The stored direction 3 was applied to the viewer during construction.
    EXPECT_EQ(sdk.viewerDirection, 3);
    // Changing the viewer's answers before close: direction 5 is written, and the failed region
    // query turns the stored custom region off.
    sdk.viewerDirection = 5;
    sdk.roiResult = TQ_E_NOT_READY;
    frame.close();
  }
  const scanner::ViewSettings view = scanner::ReadViewSettings();
  EXPECT_EQ(view.direction, 5);
  EXPECT_FALSE(view.customEnable);
}

TEST(FrameLifecycle, MicrophoneListAndSelectionFollowDeviceIndexes) {
  RecordingSdk sdk;
  sdk.audioDevices = 3;
  FrameWnd frame(sdk);
  scanner::OptionStore& options = frame.Options();
  ASSERT_EQ(options.Mikes().size(), 3u);
  const Handle third = options.Mikes()[2];
  options.SetMikeIndex(2);
  // Removing index 0 shifts the list: the handle that was third is now at index 1, and the
  // selection follows it from 2 to 1.
  frame.DeviceChanged(nullptr, 2, 0, 2);  // a lower device goes
  EXPECT_EQ(options.Mikes().size(), 2u);
  EXPECT_EQ(options.Mikes()[1], third);
  EXPECT_EQ(options.GetMikeIndex(), 1);
  // Removing the selected device leaves no selection, shown as -1.
  frame.DeviceChanged(nullptr, 2, 1, 2);  // the selected one goes
  EXPECT_EQ(options.GetMikeIndex(), -1);
  // A device added at index 1 brings the list back to two and becomes the selection.
  frame.DeviceChanged(nullptr, 2, 1, 1);  // a new one is selected
  EXPECT_EQ(options.GetMikeIndex(), 1);
  EXPECT_EQ(options.Mikes().size(), 2u);
  frame.close();
}

// Notes how many SDK calls were made when "windowinit" arrived.
class WatchedFrame : public FrameWnd {
 public:
  using FrameWnd::FrameWnd;
  void Notify(const scanner::Notification& n) override {
    // The cast relies on the window having been built on a RecordingSdk, as every use in this file
    // does.
    if (n.type == "windowinit") callsAtInit = static_cast<int>(static_cast<RecordingSdk&>(SdkCalls()).calls.size());
    FrameWnd::Notify(n);
  }
  // Stays -1 until a "windowinit" notification arrives.
  int callsAtInit = -1;
};

TEST(FrameLifecycle, FirstShowComesAfterEverySetterAndSizesTheWindowForItsWorkArea) {
  RecordingSdk sdk;
  sdk.cameraRoles = {1};
  WatchedFrame frame(sdk);
  const int callsAfterCreation = static_cast<int>(sdk.calls.size());
  // Still -1 after construction: the notification is not sent by the constructor.
  EXPECT_EQ(frame.callsAtInit, -1);
  frame.show();
  // At least as many calls as construction made, so the notification came after every setter
  // issued during construction.
  EXPECT_GE(frame.callsAtInit, callsAfterCreation);
  EXPECT_EQ(frame.windowTitle(), QStringLiteral("拓桥科技高拍仪软件"));
  // The first size, as much of it as a small screen holds.
  const QSize work = frame.screen()->availableGeometry().size();
  // boundedTo trims the first size to the screen, since FirstWindowSize raises narrow widths to
  // 986, which a smaller work area cannot hold.
  const QSize expected = scanner::FirstWindowSize(work).boundedTo(work);
  EXPECT_EQ(frame.size(), expected);
  EXPECT_EQ(frame.minimumSize(), expected);
  frame.close();
}

TEST(FrameLifecycle, ProgramStartsTheSdkRunsTheWindowAndStopsTheSdkLast) {
  RecordingSdk sdk;
  // A zero-delay timer fires only once RunScanner's event loop is running; closing the first
  // FrameWnd found ends the loop so RunScanner returns.
  QTimer::singleShot(0, [] {
    // Closing deletes the window's popups, which are top-level too.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* frame = dynamic_cast<FrameWnd*>(window)) return (void)frame->close();
  });
  EXPECT_EQ(scanner::RunScanner(sdk), 0);
  // At least four calls are needed before the front and back positions below are read.
  ASSERT_GE(sdk.calls.size(), 4u);
  EXPECT_EQ(sdk.calls[0], "InitSdk");
  EXPECT_EQ(sdk.calls[1], "GetSdkCfgInfo");
  EXPECT_EQ(sdk.calls[2], "CreateViewer");
  // The last image copy is destroyed just before the SDK is stopped.
  EXPECT_EQ(sdk.calls[sdk.calls.size() - 2], "DestroyImage");
  EXPECT_EQ(sdk.calls.back(), "DeinitSdk");
}

TEST(FrameLifecycle, TerminationSignalClosesTheWindowTheOrdinaryWaySavingTheSettings) {
  RecordingSdk sdk;
  // The signal is raised from inside the running event loop; the run must still end with DeinitSdk
  // and a settings file holding SavePath.
  QTimer::singleShot(0, [] { std::raise(SIGTERM); });
  EXPECT_EQ(scanner::RunScanner(sdk), 0);
  EXPECT_EQ(sdk.calls.back(), "DeinitSdk");
  EXPECT_NE(ReadSettingsFile().find("SavePath="), std::string::npos);
}

TEST(FrameLifecycle, SdkThatDidNotStartGivesNoWindowAndIsStillStopped) {
  RecordingSdk sdk;
  // With initialisation failing, the configuration is still read, no viewer is created and the SDK
  // is stopped, yet the exit code is still 0.
  sdk.initialised = false;
  EXPECT_EQ(scanner::RunScanner(sdk), 0);
  EXPECT_EQ(sdk.calls, (Calls{"InitSdk", "GetSdkCfgInfo", "DeinitSdk"}));
}

}  // namespace
}  // namespace scannertest
