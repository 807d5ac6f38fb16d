#pragma once
// The entry points of the camera controller chip's library (SonixCamera.dll,
// on Linux libSonixCamera.so beside the SDK), as the fill light calls them.
// Shared with the test fake. Every call returns 0 on success.
#include <cstdint>

extern "C" {

// Opens register access to the chip of the camera whose USB ids are given
// as eight lower-case hexadecimal digits, vendor then product ("1b170211").
typedef int32_t (*SonixCamInitFunc)(const char* ids);
typedef int32_t (*SonixCamUnInitFunc)(void);
// Reads or writes `length` bytes of chip registers starting at `address`.
typedef int32_t (*SonixCamRegisterReadFunc)(uint32_t address, uint8_t* data, uint32_t length);
typedef int32_t (*SonixCamRegisterWriteFunc)(uint32_t address, uint8_t* data, uint32_t length);

}  // extern "C"

namespace tq::capture {

inline constexpr char kFillLightChipLibrary[] = "SonixCamera.dll";
inline constexpr char kChipInit[] = "SonixCam_Init";
inline constexpr char kChipUnInit[] = "SonixCam_UnInit";
inline constexpr char kChipRegisterRead[] = "SonixCam_AsicRegisterRead";
inline constexpr char kChipRegisterWrite[] = "SonixCam_AsicRegisterWrite";

}  // namespace tq::capture
