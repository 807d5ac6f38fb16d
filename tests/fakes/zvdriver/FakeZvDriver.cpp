// Fake zvCapacitiveDriver library: one scripted capacitive sensor whose
// finger steps copy the test's image record.
#include <string>

#include "FakeSensor.h"

namespace {

fake::Sensor gSensor;
std::string gVersion = "ZV-0001";
bool gVersionFails = false;

}  // namespace

FAKE_SENSOR_CONTROLS(FakeZv, gSensor)

extern "C" {

void FakeZv_Version(const char* text) {
  std::lock_guard lock(gSensor.mutex);
  gVersionFails = text == nullptr;
  if (text) gVersion = text;
}

int zvGetDeviceNum(int* count) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("zvGetDeviceNum");
  *count = gSensor.attached ? 1 : 0;
  return 0;
}

int zvGetISOImage(int device, unsigned char* record, int mode, int flags) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("zvGetISOImage " + std::to_string(device) + " " + std::to_string(mode) + " " +
                  std::to_string(flags));
  if (!gSensor.attached) return -1;
  return gSensor.Take(record, 30454) ? 0 : -2;
}

// Writes the whole 100-byte buffer when the text is that long: no
// terminator is promised.
int zvGetDeviceVersion(int device, char* text) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("zvGetDeviceVersion " + std::to_string(device));
  if (!gSensor.attached || gVersionFails) return -1;
  std::memcpy(text, gVersion.data(), std::min<size_t>(gVersion.size(), 100));
  return 0;
}

}  // extern "C"
