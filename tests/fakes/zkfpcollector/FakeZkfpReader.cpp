// Fake libzkfp reader library: one scripted reader with its own templates
// and a database that answers a set score.
#include <string>

#include "FakeSensor.h"

namespace {

// gSensor.mutex guards every global of this fake, not only the sensor.
fake::Sensor gSensor;
int gWidth = 300, gHeight = 400;
std::vector<uint8_t> gTemplate = {1, 2, 3, 4};
// The length that acquisitions report, kept apart from the stored bytes, which are capped at 4096.
unsigned gTemplateLength = 4;
int gScore = 0;
bool gFailInit = false, gFailOpen = false, gFailDatabase = false;
// Only the addresses matter: they are the handles given out and checked.
int gDevice = 0, gDatabase = 0;

}  // namespace

FAKE_SENSOR_CONTROLS(FakeZkfpReader, gSensor)

extern "C" {

void FakeZkfpReader_Shape(int width, int height) {
  std::lock_guard lock(gSensor.mutex);
  gWidth = width, gHeight = height;
}

void FakeZkfpReader_Template(const unsigned char* bytes, unsigned length) {
  std::lock_guard lock(gSensor.mutex);
  // A length of 5000 stores 4096 bytes but reports 5000.
  gTemplate.assign(bytes, bytes + std::min(length, 4096u));
  gTemplateLength = length;
}

void FakeZkfpReader_Score(int score) {
  std::lock_guard lock(gSensor.mutex);
  gScore = score;
}

// Each nonzero flag makes its start call fail: -1 from ZKFPM_Init, null from ZKFPM_OpenDevice or
// ZKFPM_DBInit.
void FakeZkfpReader_FailStart(int init, int open, int database) {
  std::lock_guard lock(gSensor.mutex);
  gFailInit = init, gFailOpen = open, gFailDatabase = database;
}

int ZKFPM_Init(void) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_Init");
  return gFailInit ? -1 : 0;
}

int ZKFPM_Terminate(void) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_Terminate");
  return 0;
}

void* ZKFPM_OpenDevice(int index) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_OpenDevice " + std::to_string(index));
  return gSensor.attached && !gFailOpen ? &gDevice : nullptr;
}

int ZKFPM_CloseDevice(void*) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_CloseDevice");
  return 0;
}

void* ZKFPM_DBInit(void) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_DBInit");
  return gFailDatabase ? nullptr : &gDatabase;
}

int ZKFPM_DBFree(void*) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_DBFree");
  return 0;
}

int ZKFPM_GetParameters(void* device, int code, unsigned char* value, unsigned* size) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_GetParameters " + std::to_string(code));
  // Code 1 answers the width and code 2 the height. Any other code, a zero dimension, a foreign
  // device or a buffer under 4 bytes returns -1; *size is never updated.
  const int answer = code == 1 ? gWidth : code == 2 ? gHeight : 0;
  if (device != &gDevice || *size < 4 || answer == 0) return -1;
  std::memcpy(value, &answer, 4);
  return 0;
}

int ZKFPM_AcquireFingerprint(void* device, unsigned char* image, unsigned imageSize, unsigned char* tmpl,
                             unsigned* tmplLength) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_AcquireFingerprint " + std::to_string(imageSize) + " " + std::to_string(*tmplLength));
  // -8 for a foreign device or when no picture is waiting.
  if (device != &gDevice || !gSensor.Take(image, imageSize)) return -8;
  // Copies no more than the caller's capacity, yet then reports gTemplateLength, which may exceed
  // what was copied.
  std::memcpy(tmpl, gTemplate.data(), std::min<size_t>({gTemplate.size(), *tmplLength}));
  *tmplLength = gTemplateLength;
  return 0;
}

int ZKFPM_DBMatch(void* database, const unsigned char*, unsigned length1, const unsigned char*, unsigned length2) {
  std::lock_guard lock(gSensor.mutex);
  gSensor.log.Add("ZKFPM_DBMatch " + std::to_string(length1) + " " + std::to_string(length2));
  // Any handle other than the one from ZKFPM_DBInit answers -1; otherwise the set score is
  // returned whatever the templates hold.
  return database == &gDatabase ? gScore : -1;
}

}  // extern "C"
