// Fake camera chip library: registers kept in a text file ("1005=3c" per
// line, hexadecimal), every call appended to a log file, and a marker file
// that shows whether two users ever held the chip at once. Driven by the
// environment:
//   TQ_FAKE_SONIX_STATE     the register file (the marker is <file>.busy)
//   TQ_FAKE_SONIX_LOG       the call log
//   TQ_FAKE_SONIX_FAIL_INIT "1": SonixCam_Init answers 5
//   TQ_FAKE_SONIX_FAIL_READ a register address whose reads fail
//   TQ_FAKE_SONIX_HOLD_MS   how long SonixCam_Init keeps the chip busy
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "capture/filllight/FillLightChipApi.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Log(const std::string& line) {
  const std::string path = Env("TQ_FAKE_SONIX_LOG");
  if (path.empty()) return;
  // One write per line with O_APPEND, so lines of two processes never mix.
  const std::string text = line + "\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

std::map<uint32_t, uint8_t> LoadRegisters() {
  std::map<uint32_t, uint8_t> registers;
  std::ifstream file(Env("TQ_FAKE_SONIX_STATE"));
  for (std::string line; std::getline(file, line);) {
    unsigned address = 0, value = 0;
    if (std::sscanf(line.c_str(), "%x=%x", &address, &value) == 2) registers[address] = static_cast<uint8_t>(value);
  }
  return registers;
}

void SaveRegisters(const std::map<uint32_t, uint8_t>& registers) {
  std::ofstream file(Env("TQ_FAKE_SONIX_STATE"), std::ios::trunc);
  for (const auto& [address, value] : registers) {
    char line[32];
    std::snprintf(line, sizeof line, "%04x=%02x\n", address, value);
    file << line;
  }
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

std::string BusyMarker() { return Env("TQ_FAKE_SONIX_STATE") + ".busy"; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t SonixCam_Init(const char* ids) {
  const int marker = ::open(BusyMarker().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (marker < 0) Log("overlap");
  else ::close(marker);
  Log(std::string("init ") + ids);
  const int holdMs = std::atoi(Env("TQ_FAKE_SONIX_HOLD_MS").c_str());
  if (holdMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  if (Env("TQ_FAKE_SONIX_FAIL_INIT") == "1") {
    ::unlink(BusyMarker().c_str());
    return 5;
  }
  return 0;
}

#ifndef FAKE_SONIX_WITHOUT_UNINIT
__attribute__((visibility("default"))) int32_t SonixCam_UnInit(void) {
  Log("uninit");
  ::unlink(BusyMarker().c_str());
  return 0;
}
#endif

__attribute__((visibility("default"))) int32_t SonixCam_AsicRegisterRead(uint32_t address, uint8_t* data,
                                                                         uint32_t length) {
  Log("read " + Hex(address, 4));
  if (Env("TQ_FAKE_SONIX_FAIL_READ") == Hex(address, 4)) return 1;
  std::map<uint32_t, uint8_t> registers = LoadRegisters();
  for (uint32_t i = 0; i < length; ++i) data[i] = registers[address + i];
  return 0;
}

__attribute__((visibility("default"))) int32_t SonixCam_AsicRegisterWrite(uint32_t address, uint8_t* data,
                                                                          uint32_t length) {
  std::map<uint32_t, uint8_t> registers = LoadRegisters();
  for (uint32_t i = 0; i < length; ++i) registers[address + i] = data[i];
  SaveRegisters(registers);
  Log("write " + Hex(address, 4) + " " + Hex(data[0], 2));
  return 0;
}

}  // extern "C"

// The declarations the SDK calls through must match these definitions.
[[maybe_unused]] constexpr SonixCamInitFunc kInitMatches = &SonixCam_Init;
[[maybe_unused]] constexpr SonixCamRegisterReadFunc kReadMatches = &SonixCam_AsicRegisterRead;
[[maybe_unused]] constexpr SonixCamRegisterWriteFunc kWriteMatches = &SonixCam_AsicRegisterWrite;
