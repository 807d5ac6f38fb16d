// The main window following capture devices that come and go: camera
// groups and the open camera by role, and the microphone list by device
// index, against the recording SDK as the device source.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "AppTestSupport.h"
#include "RecordingSdk.h"
#include "app/FrameWnd.h"
#include "app/settings/Settings.h"

namespace scannertest {
namespace {

using scanner::FrameWnd;

// Any handle: the recording SDK answers calls on a manager that is not null.
const Handle kManager = reinterpret_cast<Handle>(0x10);

// Video devices by identity, so the camera's index can follow removals.
struct VideoDevices {
  RecordingSdk& sdk;
  FrameWnd& frame;
  std::vector<int> ids;
  int nextId = 0;
  int openId = -1;

  void Arrive(int32_t role) {
    sdk.cameraRoles.push_back(role);
    ids.push_back(nextId++);
    Step(static_cast<int32_t>(ids.size()) - 1, 1);
  }
  void Remove(int32_t index) {
    Step(index, 2);  // reported while the device still holds its index
    sdk.cameraRoles.erase(sdk.cameraRoles.begin() + index);
    ids.erase(ids.begin() + index);
  }
  void Select(const char* option, bool on) { frame.Ui().SetSelected(option, on, true); Track(); }

 private:
  void Step(int32_t index, int32_t event) {
    const auto open = std::find(ids.begin(), ids.end(), openId);
    sdk.cameraIndex = open == ids.end() ? -1 : static_cast<int32_t>(open - ids.begin());
    frame.DeviceChanged(kManager, 1, index, event);
    Track();
  }
  void Track() {
    if (!frame.OpenedCamera()) openId = -1;
    else if (!sdk.camerasCreated.empty()) openId = ids[sdk.camerasCreated.back()];
    sdk.camerasCreated.clear();
  }
};

TEST(DeviceFollow, CameraGroupsAndTheOpenCameraFollowArrivalsRemovalsAndChoices) {
  WriteSettingsFile("[Camera]\nType=4\n");
  RecordingSdk sdk;
  FrameWnd frame(sdk);
  VideoDevices devices{sdk, frame, {}};
  enum Action { kArrive, kRemove, kSelect, kDeselect };
  const struct {
    Action action;
    int32_t arg;  // role to arrive, index to remove, role option to choose
    const char* shownGroups;  // d, c, s for the document, customer and scene groups
    int32_t openRole;         // role whose option shows selected, 0 none
    int32_t storedRole;
  } steps[] = {
      {kArrive, 1, "d", 0, 4},      // a document camera: its group, but the stored role is scene
      {kArrive, 4, "ds", 4, 4},     // the scene camera opens at once
      {kArrive, 1, "ds", 4, 4},     // a second document camera changes nothing
      {kRemove, 1, "d", 0, 4},      // the open scene camera goes: closed, role kept
      {kArrive, 4, "ds", 4, 4},     // back again: reopened
      {kArrive, 3, "ds", 4, 4},     // several role bits: no group
      {kRemove, 0, "ds", 4, 4},     // one of two document cameras goes: group stays
      {kSelect, 2, "ds", 0, 4},     // no customer camera: none open, role kept
      {kSelect, 1, "ds", 1, 1},     // document camera chosen
      {kArrive, 2, "dcs", 1, 1},    // a customer camera does not take over
      {kSelect, 2, "dcs", 2, 2},    // switching closes the document camera first
      {kRemove, 0, "cs", 2, 2},     // the last document camera goes
      {kDeselect, 2, "cs", 0, 0},   // unchoosing closes and stores no role
  };
  const char* const kOptions[] = {"", "doc_setting", "customer_setting", "", "scene_setting"};
  int row = 0;
  for (const auto& s : steps) {
    switch (s.action) {
      case kArrive: devices.Arrive(s.arg); break;
      case kRemove: devices.Remove(s.arg); break;
      case kSelect: devices.Select(kOptions[s.arg], true); break;
      case kDeselect: devices.Select(kOptions[s.arg], false); break;
    }
    const std::string shown = s.shownGroups;
    SCOPED_TRACE("step " + std::to_string(row++));
    EXPECT_EQ(frame.Ui().IsVisible("doc_setting_layout"), shown.find('d') != std::string::npos);
    EXPECT_EQ(frame.Ui().IsVisible("customer_setting_layout"), shown.find('c') != std::string::npos);
    EXPECT_EQ(frame.Ui().IsVisible("scene_setting_layout"), shown.find('s') != std::string::npos);
    for (int32_t role : {1, 2, 4}) EXPECT_EQ(frame.Ui().IsSelected(kOptions[role]), role == s.openRole) << role;
    EXPECT_EQ(frame.OpenedCamera() != nullptr, s.openRole != 0);
    EXPECT_EQ(frame.Ui().Find("format")->isEnabled(), s.openRole != 0);
    if (s.openRole != 0) {
      EXPECT_EQ(sdk.cameraRoles[std::find(devices.ids.begin(), devices.ids.end(), devices.openId) - devices.ids.begin()],
                s.openRole);
    }
    EXPECT_EQ(scanner::ReadCameraRole(), s.storedRole);
  }
  frame.close();
}

TEST(DeviceFollow, MicrophoneIndexesStayEqualToDeviceIndexesThroughRandomArrivalsAndRemovals) {
  RecordingSdk sdk;
  sdk.audioDevices = 2;
  FrameWnd frame(sdk);
  scanner::OptionStore& options = frame.Options();
  std::vector<int> model = {0, 1};  // device identities in device-index order
  std::map<Handle, int> deviceOf = {{options.Mikes()[0], 0}, {options.Mikes()[1], 1}};
  int selectedId = 0;
  int nextId = 2;
  std::mt19937 random(20);
  for (int step = 0; step < 400; ++step) {
    const bool arrive = model.empty() || (model.size() < 6 && random() % 2 == 0);
    if (arrive) {
      model.push_back(nextId);
      frame.DeviceChanged(kManager, 2, static_cast<int32_t>(model.size()) - 1, 1);
      deviceOf[options.Mikes().back()] = nextId;
      if (selectedId < 0) selectedId = nextId;
      ++nextId;
    } else {
      const int32_t index = static_cast<int32_t>(random() % model.size());
      if (model[index] == selectedId) selectedId = -1;
      frame.DeviceChanged(kManager, 2, index, 2);
      model.erase(model.begin() + index);
    }
    if (random() % 5 == 0 && !model.empty()) {  // the user picks another one
      const int32_t index = static_cast<int32_t>(random() % model.size());
      options.SetMikeIndex(index);
      selectedId = model[index];
    }
    ASSERT_EQ(options.Mikes().size(), model.size()) << step;
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(deviceOf[options.Mikes()[i]], model[i]) << step;
    const auto selected = std::find(model.begin(), model.end(), selectedId);
    ASSERT_EQ(options.GetMikeIndex(), selected == model.end() ? -1 : selected - model.begin()) << step;
  }
  frame.close();
}

}  // namespace
}  // namespace scannertest
