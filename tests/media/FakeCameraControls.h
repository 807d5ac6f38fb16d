/*
 * Stands in for a camera in memory: formats and the current format serve the format calls, and the
 * properties map holds each property's cap and value. Public flags and sets switch on removal and
 * refusals. Every SetFormat and SetProperty call is recorded before its outcome is decided, so
 * tests can see attempts that failed.
 */
#pragma once
// A camera for the dialog tests: formats and properties held in memory,
// every property write recorded, refusals and removal on request.
#include <map>
#include <set>
#include <vector>

#include "capture/dialogs/CameraControls.h"

namespace mediatest {

class FakeCameraControls final : public tq::capture::CameraControls {
 public:
  struct Control {
    CameraPropertyCap cap;
    CameraPropertyValue value;
  };

  bool Present() const override { return present; }
  std::vector<CameraFormat> Formats() override { return present ? formats : std::vector<CameraFormat>{}; }
  // The current format is copied out even when the camera is absent, but false is returned then.
  bool CurrentFormat(CameraFormat& format) override {
    format = current;
    return present;
  }
  bool SetFormat(const CameraFormat& format) override {
    sets.push_back(format);
    // Subtype 0 is refused even on a present camera with refuseFormats off.
    if (!present || refuseFormats || format.subtype == 0) return false;
    current = format;
    return true;
  }
  bool PropertyRange(CameraProperty property, CameraPropertyCap& cap) override {
    auto found = properties.find(property);
    if (!present || found == properties.end()) return false;
    cap = found->second.cap;
    return true;
  }
  bool Property(CameraProperty property, CameraPropertyValue& value) override {
    auto found = properties.find(property);
    // An unreadable property still reports its range through PropertyRange.
    if (!present || found == properties.end() || unreadable.count(property)) return false;
    value = found->second.value;
    return true;
  }
  bool SetProperty(CameraProperty property, const CameraPropertyValue& value) override {
    writes.push_back({property, value.value, value.flags});
    auto found = properties.find(property);
    // The write was already recorded above, so refused or failed writes still show in writes.
    if (!present || found == properties.end() || refused.count(property)) return false;
    found->second.value = value;
    return true;
  }

  struct Write {
    CameraProperty property;
    int32_t value, flags;
    // The defaulted comparison lets tests compare whole vectors of writes with EXPECT_EQ.
    bool operator==(const Write&) const = default;
  };

  bool present = true;
  bool refuseFormats = false;
  std::vector<CameraFormat> formats;
  CameraFormat current{};
  std::vector<CameraFormat> sets;
  std::map<CameraProperty, Control> properties;
  std::set<CameraProperty> unreadable, refused;
  std::vector<Write> writes;
};

}  // namespace mediatest
