// The main window's viewer operations, its popups and the full-screen
// overlays, against the recording SDK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/settings/Settings.h"
#include "support/TestEnv.h"

namespace scannertest {
namespace {

using scanner::FrameWnd;
using Calls = std::vector<std::string>;

// Only these viewer calls are compared in the colour and deskew checks; Only drops every other
// recorded call.
const Calls kViewerCalls = {"DisableViewerColorTransform", "EnableViewerColorTransform", "DisableViewerDetect",
                            "EnableViewerObjectDetect",    "EnableViewerMultiObjectDetect"};

// sdk is declared before frame, so it is built first, passed to frame's constructor and destroyed
// last; the calls made while the frame is built are cleared so each test sees only its own.
struct ToolsFixture : ::testing::Test {
  ToolsFixture() : frame(sdk) { sdk.calls.clear(); }
  // The frame is closed while sdk still exists.
  ~ToolsFixture() override { frame.close(); }
  scanner::FrameTools& tools() { return *frame.Tools(); }
  scanner::ViewerOps& ops() { return tools().Ops(); }
  // value is the state a selectchanged carries, 1 or 0 in the tests below; the third field is left
  // null.
  void Send(scanner::NotifyTarget& target, const char* type, const char* name, int value = 0) {
    target.Notify({type, name, nullptr, value});
  }

  RecordingSdk sdk;
  FrameWnd frame;
};

TEST_F(ToolsFixture, ColourModeAndDeskewTypeDriveTheViewerAndShowWhatWasAsked) {
  const struct {
    int32_t value;
    Calls colour;
    Calls deskew;
  } cases[] = {
      {0, {"DisableViewerColorTransform"}, {"DisableViewerDetect"}},
      {1, {"EnableViewerColorTransform"}, {"DisableViewerDetect", "EnableViewerObjectDetect"}},
      {2, {"EnableViewerColorTransform"}, {"DisableViewerDetect", "EnableViewerMultiObjectDetect"}},
      {5, {}, {}},
      {-1, {}, {}},
  };
  // 0 turns the colour transform and detection off; 1 and 2 turn the transform on and always
  // disable detection before enabling single or multi object detection; 5 and -1 reach no viewer
  // call.
  for (const auto& c : cases) {
    sdk.calls.clear();
    // The setter returns the value it was given, the out-of-range 5 and -1 included.
    EXPECT_EQ(ops().SetColorMode(c.value), c.value);
    EXPECT_EQ(sdk.Only(kViewerCalls), c.colour) << c.value;
    sdk.calls.clear();
    EXPECT_EQ(ops().SetDeskewType(c.value), c.value);
    EXPECT_EQ(sdk.Only(kViewerCalls), c.deskew) << c.value;
  }
}

TEST_F(ToolsFixture, TimeWatermarkIsAddedOnceWithTheSettingsInForceWhenTurnedOn) {
  scanner::OptionStore& options = frame.Options();
  // Position and font are stored before enabling, so the one watermark added must carry them.
  options.SetTimeWatermarkPos(2, 100, 200);
  options.SetTimeWatermarkFont(L"Noto Sans CJK SC", 450);
  EXPECT_TRUE(ops().EnableTimeWatermark(true));
  // A second enable while on adds nothing, so exactly one watermark is recorded.
  EXPECT_TRUE(ops().EnableTimeWatermark(true));
  ASSERT_EQ(sdk.watermarksAdded.size(), 1u);
  const scanner::WatermarkChange& first = sdk.watermarksAdded[0];
  EXPECT_EQ(first.mask, 0x7Eu);
  // The store's position 2 is not passed through unchanged: the SDK receives 4.
  EXPECT_EQ(first.position, 4);  // "左下": bottom-left
  EXPECT_EQ(first.fontFace, L"Noto Sans CJK SC");
  EXPECT_EQ(first.fontAngle, 450);
  EXPECT_EQ(first.text.size(), 19u);  // yyyy/mm/dd-hh:mm:ss
  EXPECT_NE(options.TimeWatermark(), nullptr);

  // Turning it off returns false and clears the stored time watermark.
  EXPECT_FALSE(ops().EnableTimeWatermark(false));
  EXPECT_EQ(options.TimeWatermark(), nullptr);
  options.SetTimeWatermarkPos(9, 1234, 5678);
  options.SetTimeWatermarkFormat(1);
  ops().EnableTimeWatermark(true);
  ASSERT_EQ(sdk.watermarksAdded.size(), 2u);
  const scanner::WatermarkChange& second = sdk.watermarksAdded[1];
  // Stored position 9 reaches the SDK as 0, with x and y passed along as stored.
  EXPECT_EQ(second.position, 0);  // "自定义": x and y
  EXPECT_EQ(second.x, 1234);
  EXPECT_EQ(second.y, 5678);
  EXPECT_NE(second.text.find(L"年"), std::wstring::npos);
  // The repeated enable added nothing; disabling removed, and re-enabling added again.
  EXPECT_EQ(sdk.Only({"AddViewerWatermark", "RemoveViewerWatermark"}),
            (Calls{"AddViewerWatermark", "RemoveViewerWatermark", "AddViewerWatermark"}));

  // Every frame refreshes the text of the time watermark only.
  sdk.watermarkChanges.clear();
  // One camera frame with null arguments must refresh the time watermark alone: a single change
  // with mask 0x02.
  frame.CameraFrame(nullptr, nullptr);
  ASSERT_EQ(sdk.watermarkChanges.size(), 1u);
  EXPECT_EQ(sdk.watermarkChanges[0].mask, 0x02u);
}

TEST_F(ToolsFixture, TextWatermarkCarriesTheStoredText) {
  frame.Options().SetTextWatermarkText(L"仅供办理业务使用");
  frame.Options().SetTextWatermarkPos(3, 0, 0);
  ops().EnableTextWatermark(true);
  // The repeated enable adds once; unlike the time watermark, stored position 3 reaches the SDK
  // unchanged.
  ops().EnableTextWatermark(true);
  ASSERT_EQ(sdk.watermarksAdded.size(), 1u);
  EXPECT_EQ(sdk.watermarksAdded[0].text, L"仅供办理业务使用");
  EXPECT_EQ(sdk.watermarksAdded[0].position, 3);  // "右下"
  ops().EnableTextWatermark(false);
  EXPECT_EQ(frame.Options().TextWatermark(), nullptr);
}

TEST_F(ToolsFixture, RegionEditorOffClearsTheRegionAndBothCustomOptionsFollow) {
  scanner::ToolBarOverlay& toolBar = tools().ToolBar();
  // Selecting the toolbar's custom option sets the viewer status to 1 and marks the main window's
  // custom option too.
  Send(toolBar, "selectchanged", "custom", 1);
  EXPECT_EQ(sdk.viewerStatus, 1);
  EXPECT_TRUE(frame.Ui().IsSelected("custom"));
  // A region is set first, so the ROI result afterwards shows whether turning the editor off reset
  // it.
  sdk.SetViewerROIRatio(frame.Viewer(), &scanner::kWholePicture);
  Send(toolBar, "selectchanged", "custom", 0);
  EXPECT_EQ(sdk.viewerStatus, 0);
  EXPECT_EQ(sdk.roiResult, TQ_E_NOT_READY);  // region reset to the whole frame
  EXPECT_FALSE(frame.Ui().IsSelected("custom"));
  // The main window's own option drives the toolbar's.
  frame.Ui().SetSelected("custom", true, true);
  EXPECT_TRUE(toolBar.Ui().IsSelected("custom"));
  EXPECT_EQ(sdk.viewerStatus, 1);
}

TEST_F(ToolsFixture, TurningStopsARecordingFirstButOnlyWithAPictureAndMirroringNever) {
  // The first hook reports a recording in progress; the second records StopRecord in the same call
  // list, so its order against the rotations can be checked.
  tools().SetRecordingHooks([] { return true; }, [&] { sdk.calls.push_back("StopRecord"); });
  const Calls watched = {"StopRecord", "RotateViewerLeft", "RotateViewerRight", "RotateViewerMirror"};
  sdk.showsPicture = false;
  // With no picture shown, none of the three tools reaches the viewer or the stop hook.
  for (const char* tool : {"rotateleft", "rotateright", "mirror"}) frame.Notify({"click", tool});
  EXPECT_TRUE(sdk.Only(watched).empty());
  sdk.showsPicture = true;
  for (const char* tool : {"rotateleft", "rotateright", "mirror"}) Send(tools().ToolBar(), "click", tool);
  // With a picture, each rotation is preceded by a StopRecord; the mirror is not.
  EXPECT_EQ(sdk.Only(watched),
            (Calls{"StopRecord", "RotateViewerLeft", "StopRecord", "RotateViewerRight", "RotateViewerMirror"}));
}

TEST(FullScreenPlaces, ToolBarAtTheBottomCentreAndCaptureAtTheBottomRight) {
  // The expected rectangles work out as a 322x42 toolbar centred, x = (1920 - 322) / 2 = 799, with
  // y = 1080 - 42 - 5 = 1033, and a 182x70 capture button at 1920 - 182 - 5 = 1733 and 1080 - 70 -
  // 5 = 1005.
  EXPECT_EQ(scanner::FullScreenToolBarPlace({1920, 1080}), QRect(799, 1033, 322, 42));
  EXPECT_EQ(scanner::FullScreenCapturePlace({1920, 1080}), QRect(1733, 1005, 182, 70));
}

TEST_F(ToolsFixture, FullScreenSwapsTheMainWindowForTheOverlaysAndBackByEitherRoad) {
  frame.show();
  frame.Notify({"click", "fullscreen"});
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  // The main window hides while both overlays show at the places computed from the primary
  // screen's size.
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(tools().ToolBar().isVisible());
  EXPECT_TRUE(tools().CaptureButton().isVisible());
  EXPECT_EQ(tools().ToolBar().geometry(), scanner::FullScreenToolBarPlace(screen));
  EXPECT_EQ(tools().CaptureButton().geometry(), scanner::FullScreenCapturePlace(screen));
  // Losing the focus to the picture leaves them up.
  QEvent deactivate(QEvent::WindowDeactivate);
  // A WindowDeactivate sent to the toolbar must leave it shown.
  QApplication::sendEvent(&tools().ToolBar(), &deactivate);
  EXPECT_TRUE(tools().ToolBar().isVisible());

  // Zoom reaches the viewer the same way whether the click goes to the main window or to the
  // toolbar.
  frame.Notify({"click", "zoomin"});
  Send(tools().ToolBar(), "click", "zoomout");
  EXPECT_EQ(sdk.Only({"SetViewerZoomIn", "SetViewerZoomOut"}), (Calls{"SetViewerZoomIn", "SetViewerZoomOut"}));

  Send(tools().ToolBar(), "click", "exit_fullscreen");
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(tools().ToolBar().isVisible());
  EXPECT_FALSE(tools().CaptureButton().isVisible());

  // Leaving by the viewer's own road (Esc) brings the main window back too.
  frame.Notify({"click", "fullscreen"});
  EXPECT_FALSE(frame.isVisible());
  // The viewer's full-screen status event restores the main window and hides the overlays, just as
  // exit_fullscreen did.
  frame.ViewerStatus(frame.Viewer(), TQ_VIEWER_EVENT_FULLSCREEN);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(tools().ToolBar().isVisible());

  // A viewer that refuses full screen changes nothing.
  sdk.fullScreenResult = TQ_E_FAILED;
  frame.Notify({"click", "fullscreen"});
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(tools().ToolBar().isVisible());
}

TEST_F(ToolsFixture, CaptureOverlayRunsTheCaptureWithItsMessages) {
  std::vector<QString> messages;
  tools().Capture().SetMessageSink([&](const QString& text) { messages.push_back(text); });
  sdk.captureCount = 0;
  // Even with captureCount at 0, the click must ask the viewer once and pass exactly one message
  // to the sink.
  Send(tools().CaptureButton(), "click", "capture");
  EXPECT_EQ(sdk.Only({"CreateImageFromViewerEx"}).size(), 1u);
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(ToolsFixture, PopupChoicesGoThroughTheOperationsIntoTheMarks) {
  scanner::ImageSettingPopup& image = tools().ImageSetting();
  // With no camera open, gray still sets mode 1 and moves the mark from color_select to
  // gray_select.
  Send(image, "click", "gray");  // no camera open: still shown
  EXPECT_EQ(image.GetColorMode(), 1);
  EXPECT_TRUE(image.Ui().IsVisible("gray_select"));
  EXPECT_FALSE(image.Ui().IsVisible("color_select"));
  image.Ui().SetSelected("denoising", true, true);
  EXPECT_TRUE(image.IsDenoising());
  int notifications = 0;
  // onCall counts DisableViewerDenoising calls; unselecting with notification must make exactly
  // one.
  sdk.onCall = [&](const std::string& call) { notifications += call == "DisableViewerDenoising"; };
  image.Ui().SetSelected("denoising", false, true);
  EXPECT_FALSE(image.IsDenoising());
  EXPECT_FALSE(image.Ui().IsSelected("denoising"));
  EXPECT_EQ(notifications, 1);

  scanner::DeskewPopup& deskew = tools().Deskew();
  // multi_deskew sets type 2, and the last viewer call is the multi-object detection.
  Send(deskew, "click", "multi_deskew");
  EXPECT_EQ(deskew.GetType(), 2);
  EXPECT_EQ(sdk.Only(kViewerCalls).back(), "EnableViewerMultiObjectDetect");

  scanner::WatermarkPopup& watermark = tools().Watermark();
  // Selecting time_watermark in the popup goes through the operations into the option store.
  watermark.Ui().SetSelected("time_watermark", true, true);
  EXPECT_TRUE(watermark.IsTimeWatermark());
  EXPECT_NE(frame.Options().TimeWatermark(), nullptr);
}

TEST(PopupMarks, SavedStateComesBackThroughThePopupsAndIsSavedFromTheirMarks) {
  const struct {
    std::string saved;
    std::string written;  // what the file holds after a run that changed nothing
  } cases[] = {
      {"[ImageSetting]\nColorMode=2\nRemoveBkColor=1\nDenoising=1\nTimeWatermark=1\nTextWatermark=0\n"
       "[Deskew]\nType=1\n",
       "ColorMode=2|RemoveBkColor=1|Denoising=1|TimeWatermark=1|TextWatermark=0|Type=1"},
      {"[ImageSetting]\nColorMode=5\n[Deskew]\nType=7\n", "ColorMode=0|RemoveBkColor=0|Denoising=0|Type=0"},
  };
  for (const auto& c : cases) {
    WriteSettingsFile(c.saved);
    RecordingSdk sdk;
    {
      FrameWnd frame(sdk);
      frame.close();
    }
    const std::string text = ReadSettingsFile();
    for (const QString& line : QString::fromStdString(c.written).split('|'))
      EXPECT_NE(text.find(line.toStdString() + "\n"), std::string::npos) << line.toStdString() << "\n" << text;
  }
}

TEST(FrameCamera, FormatDialogStoresWhatTheCameraTookForItsRoleAndStreamsAgain) {
  WriteSettingsFile("[Camera]\nType=2\n");
  RecordingSdk sdk;
  sdk.cameraRoles = {1, 2};
  FrameWnd frame(sdk);
  // Camera type 2 in the settings, with roles 1 and 2 available, gives a camera opened while the
  // frame is built.
  ASSERT_NE(frame.OpenedCamera(), nullptr);
  sdk.cameraFormat = {2, 15, 1920, 1080};
  sdk.openCameraRole = 2;
  sdk.calls.clear();
  frame.Notify({"click", "format"});
  // The stream is closed and the viewer cleared before the pin dialog; the format is then read
  // back and the stream opened again, and the format read is stored under role 2.
  EXPECT_EQ(sdk.Only({"CloseCameraStream", "ClearViewerImage", "ShowCameraPinDlg", "GetCameraFormat",
                      "OpenCameraStream"}),
            (Calls{"CloseCameraStream", "ClearViewerImage", "ShowCameraPinDlg", "GetCameraFormat", "OpenCameraStream"}));
  const CameraFormat stored = scanner::ReadCameraFormat(2);
  EXPECT_EQ(stored.subtype, 2);
  EXPECT_EQ(stored.frameRate, 15);
  EXPECT_EQ(stored.width, 1920);
  EXPECT_EQ(stored.height, 1080);
  sdk.calls.clear();
  frame.Notify({"click", "property"});
  // The property dialog is shown without closing the stream.
  EXPECT_EQ(sdk.Only({"ShowCameraFilterDlg", "CloseCameraStream"}), Calls{"ShowCameraFilterDlg"});
  // Without a camera both buttons do nothing.
  frame.OpenCamera(0);
  sdk.calls.clear();
  frame.Notify({"click", "format"});
  frame.Notify({"click", "property"});
  EXPECT_TRUE(sdk.Only({"ShowCameraPinDlg", "ShowCameraFilterDlg"}).empty());
  frame.close();
}

}  // namespace
}  // namespace scannertest
