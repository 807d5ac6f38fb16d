#pragma once
// Declarations of the controls FAKE_SENSOR_CONTROLS defines, for the tests.
#define FAKE_SENSOR_DECLARE(prefix)                                   \
  extern "C" {                                                        \
  void prefix##_Attach(int attached);                                 \
  void prefix##_Script(const int* steps, int count);                  \
  void prefix##_Picture(const unsigned char* bytes, unsigned size);   \
  int prefix##_Pending(void);                                         \
  void prefix##_Reset(void);                                          \
  const char* prefix##_CallLog(void);                                 \
  }

FAKE_SENSOR_DECLARE(FakeZv)
FAKE_SENSOR_DECLARE(FakeLivescan)
FAKE_SENSOR_DECLARE(FakeZaz)
FAKE_SENSOR_DECLARE(FakeZkfpReader)

extern "C" {
// zvGetDeviceVersion answers with this text (null: it fails).
void FakeZv_Version(const char* text);
// The image shape libzkfp reports; a parameter query fails when its value is 0.
void FakeZkfpReader_Shape(int width, int height);
// The template libzkfp hands back with each finger (length bytes are read,
// at most 4096), and the length it reports.
void FakeZkfpReader_Template(const unsigned char* bytes, unsigned length);
// The score ZKFPM_DBMatch gives.
void FakeZkfpReader_Score(int score);
// Make ZKFPM_Init / ZKFPM_OpenDevice / ZKFPM_DBInit fail.
void FakeZkfpReader_FailStart(int init, int open, int database);
}
