/*
 * Keeps one process-wide camera model table behind a mutex and matches device paths against it.
 * KnownCameraModels hands out a copy of the table a live ScopedCameraModels installed, or
 * otherwise a built-in table with one document-role entry. FindCameraModel lowercases the path and
 * takes the four characters after "vid" and after "pid". It compares them with each model's ids
 * written as four lowercase hex digits. When nothing matches, it returns the table's default model
 * carrying the ids parsed from the path.
 */
#include "capture/CameraModels.h"

#include <cwctype>
#include <memory>
#include <mutex>
#include <optional>

#include "TqBase.h"

namespace tq::capture {
namespace {

std::mutex g_modelsMutex;
std::optional<CameraModelTable> g_installed;

CameraModelTable BuiltInModels() {
  CameraModelTable table;
  CameraModelInfo virtualCamera;
  virtualCamera.vendorId = 0xF0CA;
  virtualCamera.productId = 0x0D0C;
  virtualCamera.role = TQ_CAMERA_ROLE_DOCUMENT;
  table.models.push_back(virtualCamera);
  return table;
}

// Lowering the whole path lets the letters and hex digits match in any case: "VID_12AB" becomes
// "vid_12ab".
std::wstring Lower(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower;
}

// The up to four characters that begin one separator after the three
// letters at `at`; shorter when the path ends sooner.
std::wstring IdText(const std::wstring& lowerPath, size_t at) {
  // Skips the three letters and one separator character. For "usb:vid_12ab&..." "vid" sits at 4,
  // so reading starts at 8 and yields "12ab". substr stops at the path's end when fewer than four
  // characters remain.
  const size_t start = at + 4;
  return start >= lowerPath.size() ? std::wstring() : lowerPath.substr(start, 4);
}

// Fills from the right and zero-pads, in lowercase to match the lowered path: 0x12AB gives "12ab",
// 0x5 gives "0005".
std::wstring HexText(uint16_t id) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring text(4, L'0');
  for (int i = 3; i >= 0; --i, id >>= 4) text[i] = kDigits[id & 0xF];
  return text;
}

// Stops at the first character that is not a lowercase hex digit, so "12&p" reads as 0x12. IdText
// gives at most four digits, so the value fits 16 bits.
uint16_t ReadHex(const std::wstring& text) {
  uint32_t value = 0;
  for (wchar_t c : text) {
    const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
    if (digit < 0) break;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

CameraModelTable KnownCameraModels() {
  std::lock_guard<std::mutex> lock(g_modelsMutex);
  // A copy is returned under the lock, so the caller keeps a stable table after a scope ends.
  return g_installed ? *g_installed : BuiltInModels();
}

CameraModelInfo FindCameraModel(const CameraModelTable& table, const std::wstring& devicePath) {
  const std::wstring path = Lower(devicePath);
  const size_t vid = path.find(L"vid");
  const size_t pid = path.find(L"pid");
  // Both markers must be present; a path with only "vid" is treated as having no ids at all.
  if (vid != std::wstring::npos && pid != std::wstring::npos) {
    const std::wstring vendor = IdText(path, vid), product = IdText(path, pid);
    for (const CameraModelInfo& model : table.models)
      if (vendor == HexText(model.vendorId) && product == HexText(model.productId)) return model;
  }
  // Role, sizes and option come from the default model; only the ids are replaced.
  CameraModelInfo model = table.defaultModel;
  // Reading runs over at most the four digits, never past the path's end.
  model.vendorId = vid == std::wstring::npos || pid == std::wstring::npos ? 0 : ReadHex(IdText(path, vid));
  model.productId = vid == std::wstring::npos || pid == std::wstring::npos ? 0 : ReadHex(IdText(path, pid));
  return model;
}

void FillCameraCfgInfo(const CameraModelInfo& model, CameraCfgInfo* info) {
  info->vendorId = model.vendorId;
  info->productId = model.productId;
  info->role = model.role;
  info->modelOption = model.modelOption;
}

ScopedCameraModels::ScopedCameraModels(CameraModelTable table) {
  std::lock_guard<std::mutex> lock(g_modelsMutex);
  g_installed = std::move(table);
}

// Resetting returns every later manager to the built-in table, whatever had been installed before
// this scope.
ScopedCameraModels::~ScopedCameraModels() {
  std::lock_guard<std::mutex> lock(g_modelsMutex);
  g_installed.reset();
}

}  // namespace tq::capture
