#include "capture/filllight/FillLight.h"

#include <cstdio>
#include <mutex>

#include "capture/filllight/FillLightChipApi.h"
#include "core/sdk/SdkState.h"
#include "platform/Library.h"
#include "platform/NamedLock.h"

namespace tq::capture {
namespace {

// The lock every user of the chip library takes around a register sequence.
constexpr wchar_t kChipLockName[] = L"{4181CEB6-0E3B-420F-BFFB-B60A96F1C97E}";

// Register 0x1007 bit 1 is driven low and high around the change; register
// 0x1006 takes register 0x1005's value with bit 1 set (on) or cleared (off).
constexpr uint32_t kStrobeRegister = 0x1007;
constexpr uint32_t kSourceRegister = 0x1005;
constexpr uint32_t kLightRegister = 0x1006;
constexpr uint8_t kLightBit = 0x02;

// Models with exactly one product id, and vendors whose product ids below
// A000 (hexadecimal text starting with a decimal digit) all qualify besides
// one named id.
constexpr struct { uint16_t vendor, product; } kExactModels[] = {{0x1b17, 0x0211}};
constexpr struct { uint16_t vendor, named; } kVendorModels[] = {{0x2c3a, 0xc830}};

std::mutex g_folderLock;
std::string g_folderOverride;

std::string LibraryFolderForChip() {
  std::lock_guard<std::mutex> lock(g_folderLock);
  return g_folderOverride.empty() ? SdkModuleFolder() : g_folderOverride;
}

platform::NamedLock& ChipLock() {
  static platform::NamedLock lock(kChipLockName);
  return lock;
}

struct Chip {
  SonixCamInitFunc init = nullptr;
  SonixCamUnInitFunc unInit = nullptr;
  SonixCamRegisterReadFunc read = nullptr;
  SonixCamRegisterWriteFunc write = nullptr;
};

// Under the chip lock, after a successful init.
TqResult RunSequence(const Chip& chip, bool on) {
  uint8_t strobe = 0, source = 0;
  if (chip.read(kStrobeRegister, &strobe, 1) != 0) return TQ_E_DEVICE;
  strobe &= static_cast<uint8_t>(~kLightBit);
  chip.write(kStrobeRegister, &strobe, 1);
  // A value that could not be read must not be written back as 0.
  const bool sourceRead = chip.read(kSourceRegister, &source, 1) == 0;
  strobe |= kLightBit;
  chip.write(kStrobeRegister, &strobe, 1);
  if (!sourceRead) return TQ_E_DEVICE;
  source = on ? static_cast<uint8_t>(source | kLightBit) : static_cast<uint8_t>(source & ~kLightBit);
  chip.write(kLightRegister, &source, 1);
  return TQ_OK;
}

}  // namespace

bool IsFillLightModel(uint16_t vendorId, uint16_t productId) {
  for (const auto& model : kExactModels)
    if (model.vendor == vendorId && model.product == productId) return true;
  for (const auto& model : kVendorModels)
    if (model.vendor == vendorId && (productId == model.named || productId < 0xA000)) return true;
  return false;
}

TqResult SetCameraFillLight(uint16_t vendorId, uint16_t productId, bool on) {
  platform::SharedLibrary library;
  if (!library.Open(platform::LibraryFileName(LibraryFolderForChip() + kFillLightChipLibrary))) return TQ_E_NO_LIBRARY;
  Chip chip;
  chip.init = library.Resolve<SonixCamInitFunc>(kChipInit);
  chip.unInit = library.Resolve<SonixCamUnInitFunc>(kChipUnInit);
  chip.read = library.Resolve<SonixCamRegisterReadFunc>(kChipRegisterRead);
  chip.write = library.Resolve<SonixCamRegisterWriteFunc>(kChipRegisterWrite);
  if (!chip.init || !chip.unInit || !chip.read || !chip.write) return TQ_E_NO_LIBRARY;
  if (!IsFillLightModel(vendorId, productId)) return TQ_E_FAILED;
  char ids[9];
  std::snprintf(ids, sizeof ids, "%04x%04x", vendorId, productId);
  platform::NamedLockGuard guard(ChipLock());
  if (chip.init(ids) != 0) return TQ_E_FAILED;
  const TqResult result = RunSequence(chip, on);
  chip.unInit();
  return result;
}

ScopedFillLightFolder::ScopedFillLightFolder(std::string folder) {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folderOverride = std::move(folder);
}

ScopedFillLightFolder::~ScopedFillLightFolder() {
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_folderOverride.clear();
}

}  // namespace tq::capture
