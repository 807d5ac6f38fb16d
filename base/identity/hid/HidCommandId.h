#pragma once
// Message ids of the HID datagrams: one counter per user, kept in
// <config>/Tq/Cfg/TqGlobal.ini, section "Protocal", key "HIDCmdId", so ids go
// on across runs and processes: 1, 2, ..., 65535, 1, ...
#include <cstdint>
#include <string>

namespace tq {

// The file the counter lives in.
std::string HidCommandIdFile();

// The next id, stored before it is returned; 0 when it cannot be stored.
uint16_t NextHidCommandId();

}  // namespace tq
