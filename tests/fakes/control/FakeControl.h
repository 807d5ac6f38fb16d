#pragma once
// Controls shared by the fake engine libraries and the tests that drive
// them. The fakes are loaded privately from unpacked or plain copies, but all
// of them link this one library, which the process holds once, so a test
// scripts results and reads the call log here.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FAKE_CONTROL_EXPORT __attribute__((visibility("default")))

// Forgets every scripted value, counter and log entry.
FAKE_CONTROL_EXPORT void FakeReset(void);

// Scripted values by key. FakeText gives null for a key never set; the text
// stays valid until the key is set again or FakeReset.
FAKE_CONTROL_EXPORT void FakeSetText(const char* key, const char* value);
FAKE_CONTROL_EXPORT void FakeSetInt(const char* key, int64_t value);
FAKE_CONTROL_EXPORT const char* FakeText(const char* key);
FAKE_CONTROL_EXPORT int64_t FakeInt(const char* key, int64_t fallback);

// The call log: one entry per call, in order.
FAKE_CONTROL_EXPORT void FakeLog(const char* entry);
FAKE_CONTROL_EXPORT size_t FakeLogSize(void);
// Entry `index`, null past the end.
FAKE_CONTROL_EXPORT const char* FakeLogEntry(size_t index);
// Entries that start with `prefix`.
FAKE_CONTROL_EXPORT size_t FakeLogCount(const char* prefix);

// Marks a call running inside an engine that must be called one at a time;
// an entry while another call runs counts as an overlap.
FAKE_CONTROL_EXPORT void FakeEnter(void);
FAKE_CONTROL_EXPORT void FakeLeave(void);
FAKE_CONTROL_EXPORT int64_t FakeOverlaps(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>
#include <vector>
// The whole log, for assertions.
inline std::vector<std::string> FakeLogEntries() {
  std::vector<std::string> entries;
  for (size_t i = 0; i < FakeLogSize(); ++i) entries.emplace_back(FakeLogEntry(i));
  return entries;
}
#endif
