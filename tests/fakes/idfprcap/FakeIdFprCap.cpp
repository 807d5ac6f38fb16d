// Fake ID_FprCap library: one scripted LIVESCAN sensor. It always hands
// back data when attached; a finger step copies the test's picture, an
// empty step leaves the image white.
#include <string>

#include "FakeSensor.h"

namespace {

fake::Sensor gSensor;
int gOpen = 0;

}  // namespace

FAKE_SENSOR_CONTROLS(FakeLivescan, gSensor)

extern "C" {

int LIVESCAN_Init(void) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("LIVESCAN_Init");
  if (!gSensor.attached) return -1;
  ++gOpen;
  return 1;
}

int LIVESCAN_Close(void) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("LIVESCAN_Close");
  if (gOpen > 0) --gOpen;
  return 1;
}

int LIVESCAN_BeginCapture(int channel) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("LIVESCAN_BeginCapture " + std::to_string(channel));
  return gOpen > 0 ? 1 : -1;
}

int LIVESCAN_GetFPRawData(int channel, unsigned char* data) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("LIVESCAN_GetFPRawData " + std::to_string(channel));
  if (gOpen <= 0) return -1;
  if (!gSensor.Take(data, 92160)) std::memset(data, 255, 92160);
  return 1;
}

int LIVESCAN_EndCapture(int channel) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("LIVESCAN_EndCapture " + std::to_string(channel));
  return 1;
}

}  // extern "C"
