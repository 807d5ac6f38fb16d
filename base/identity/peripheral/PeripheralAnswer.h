#pragma once
// The peripheral's answers: one JSON object per datagram that names the
// request it answers in "func" and carries its result in "ret" (a string
// holding a decimal number; "0" is success).
#include <cstddef>
#include <cstdint>
#include <string>

namespace tq {

enum class PeripheralRequest { kNone, kDeviceInfo, kUpdateAdverts, kCancel };

struct PeripheralAnswer {
  PeripheralRequest request = PeripheralRequest::kNone;  // kNone: not an answer at all
  // False when "ret" (or, for the device information, the serial number)
  // is missing or is not a string: the request then failed.
  bool wellFormed = false;
  int32_t result = -1;  // the decimal value of "ret"
  std::string serial;  // "info"."device_serialno", UTF-8
};

// Reads a datagram. Anything that is not a JSON object with a string "func"
// naming a request gives kNone.
PeripheralAnswer ReadPeripheralAnswer(const char* text, size_t length);

}  // namespace tq
