// Fake ZAZAPIt library: one scripted fingerprint module.
#include <string>

#include "FakeSensor.h"

namespace {

fake::Sensor gSensor;
// Opens minus closes. Every handle given out is the address of gToken.
int gOpenHandles = 0;
bool gFinger = false;
int gToken = 0;

}  // namespace

FAKE_SENSOR_CONTROLS(FakeZaz, gSensor)

extern "C" {

int ZAZSetIMGLen(int width, int height) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZAZSetIMGLen " + std::to_string(width) + " " + std::to_string(height));
  return 0;
}

int ZAZOpenDeviceEx(void** handle, int type, int port, int baud, int packet, int device) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZAZOpenDeviceEx " + std::to_string(type) + " " + std::to_string(port) + " " +
                  std::to_string(baud) + " " + std::to_string(packet) + " " + std::to_string(device));
  // Without an attached sensor, it returns -1 and leaves *handle unwritten.
  if (!gSensor.attached) return -1;
  ++gOpenHandles;
  *handle = &gToken;
  return 0;
}

int ZAZCloseDeviceEx(void* handle) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZAZCloseDeviceEx");
  // Closing a foreign handle, or closing with none open, changes nothing and still returns 0.
  if (handle == &gToken && gOpenHandles > 0) --gOpenHandles;
  return 0;
}

int ZAZGetImage(void* handle, unsigned address) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZAZGetImage " + std::to_string(address));
  if (handle != &gToken) return -1;
  // The picture goes into a throwaway buffer; gFinger records whether one was taken, and
  // ZAZUpImage refuses to upload without it.
  std::vector<uint8_t> scratch(73728);
  gFinger = gSensor.Take(scratch.data(), scratch.size());
  return gFinger ? 0 : 2;
}

int ZAZUpImage(void* handle, unsigned address, unsigned char* data, int* length) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZAZUpImage " + std::to_string(address));
  if (handle != &gToken || !gFinger) return -1;
  // The caller's buffer must hold 73728 bytes: it is filled with 255, then the sensor picture is
  // copied over its start, so a shorter picture leaves the tail at 255.
  std::memset(data, 255, 73728);
  std::memcpy(data, gSensor.picture.data(), std::min<size_t>(gSensor.picture.size(), 73728));
  *length = 73728;
  return 0;
}

}  // extern "C"
