#pragma once
// Entry points of the sign pad's vendor library (mcu_Sign.dll, loaded as
// libmcu_Sign.so), declared once for the SDK and the test fake. The SDK
// looks each one up by name when it calls it.
#include <cstdint>

extern "C" {

// The pad's report of one touch: a pen sample (type -1) with its pressure,
// or a key pressed on the pad (2 clear, 3 confirm, 4 cancel). Called on the
// library's own thread; returns 0.
typedef int (*SignPadTouchCallback)(int x, int y, int pressure, int type);

// 0 while a pad is connected.
int GetDeviceStatus(void);
// Fills the 148-byte device information record.
int GetDeviceInfo(void* info);
int RegisterTouchInfoCallBack(SignPadTouchCallback handler);
int UnregisterTouchInfoCallBack(SignPadTouchCallback handler);
// 1 start signing, 2 clear, 3 confirm, 4 cancel; 0 on success.
int SetCmdToDevice(int command);

}  // extern "C"

namespace tq {

// The parts of the device information record the SDK reads.
constexpr int kSignPadInfoBytes = 148;
constexpr int kSignPadRectOffset = 100;         // left, top, right, bottom: 32-bit each
constexpr int kSignPadMaxPressureOffset = 116;  // 32-bit

}  // namespace tq
