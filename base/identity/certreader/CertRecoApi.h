#pragma once
// The entry points of the certificate reader's three libraries, as the SDK
// calls them (looked up by name at each call).
#include <cstdint>

namespace tq::certreco {

constexpr size_t kDeviceEntryBytes = 1040;
constexpr size_t kOpenParametersBytes = 2252;
constexpr size_t kResolutionBytes = 152;
constexpr size_t kPropertyBytes = 24;
constexpr size_t kOcrResultBytes = 5232;
constexpr size_t kChipTextBytes = 256;

struct Resolution {
  uint8_t bytes[kResolutionBytes];
};

// Called by the camera on its own thread once per picture file: the device
// cookie given at open, and a record whose UTF-8 path starts at byte 12.
using CaptureCallback = void (*)(uint32_t cookie, const void* record, uint32_t unused);

using GetDeviceList = uint16_t (*)(uint8_t* entries, int capacity);
using OpenDevice = int (*)(const uint8_t* entry, const uint8_t* parameters);
using GetResolutionList = int (*)(const uint8_t* entry, Resolution* list, int capacity, int flags);
using SetResolution = int (*)(const uint8_t* entry, Resolution resolution, int flags);
using CaptureControl = int (*)(const uint8_t* entry, int command);
using CapturePhoto = int (*)(const uint8_t* entry);
using GetLastErr = int (*)();
using CloseDevice = int (*)(const uint8_t* entry);
using VideoProp = int (*)(const uint8_t* entry, int property, uint8_t* record);

using InitCommOutput = int (*)(int port, const char* folder, int length);
using NoArguments = int (*)();
using ReadContent = int (*)(int mode);
using ReadPassport = int (*)(const char* key, int length, int mode);
using ChipGetter = int (*)(char* text, int* length);

using RecogPassportDib = int (*)(const uint8_t* packed, uint8_t* result);
using GetRegularDib = const uint8_t* (*)(const uint8_t* packed);

}  // namespace tq::certreco
