#pragma once
// A scripted fingerprint sensor shared by the fake collector libraries: it
// is attached or not, and each capture takes the next step of a script (a
// finger on it or not); with the script used up, the sensor is empty. A
// finger step copies the test's picture bytes. Every call is logged.
// Header-only: each fake library has its own sensor.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "FakeVendor.h"

namespace fake {

struct Sensor {
  std::mutex mutex;
  bool attached = false;
  std::deque<bool> script;
  std::vector<uint8_t> picture;
  CallLog log;

  // Takes the next step; true for a finger, whose bytes then fill `target`.
  bool Take(void* target, size_t size) {
    bool finger = false;
    if (!script.empty()) {
      finger = script.front();
      script.pop_front();
    }
    if (finger) {
      std::memset(target, 255, size);
      std::memcpy(target, picture.data(), std::min(size, picture.size()));
    }
    return finger;
  }
};

}  // namespace fake

// The test controls every fake sensor library exports, named with its own
// prefix: Attach(attached), Script(steps, count) appending steps (nonzero =
// finger), Picture(bytes, size), CallLog(), Pending() (steps not yet taken).
#define FAKE_SENSOR_CONTROLS(prefix, sensor)                                                \
  extern "C" void prefix##_Attach(int attached) {                                          \
    std::lock_guard lock(sensor.mutex);                                                    \
    sensor.attached = attached != 0;                                                       \
  }                                                                                        \
  extern "C" void prefix##_Script(const int* steps, int count) {                           \
    std::lock_guard lock(sensor.mutex);                                                    \
    for (int i = 0; i < count; ++i) sensor.script.push_back(steps[i] != 0);                \
  }                                                                                        \
  extern "C" void prefix##_Picture(const unsigned char* bytes, unsigned size) {            \
    std::lock_guard lock(sensor.mutex);                                                    \
    sensor.picture.assign(bytes, bytes + size);                                            \
  }                                                                                        \
  extern "C" int prefix##_Pending(void) {                                                  \
    std::lock_guard lock(sensor.mutex);                                                    \
    return static_cast<int>(sensor.script.size());                                         \
  }                                                                                        \
  extern "C" void prefix##_Reset(void) {                                                   \
    std::lock_guard lock(sensor.mutex);                                                    \
    sensor.attached = false;                                                               \
    sensor.script.clear();                                                                 \
    sensor.picture.clear();                                                                \
    sensor.log.Clear();                                                                    \
  }                                                                                        \
  extern "C" const char* prefix##_CallLog(void) { return sensor.log.Text(); }
