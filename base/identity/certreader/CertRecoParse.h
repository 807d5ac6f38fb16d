#pragma once
// Turns the three pictures of one capture into a record: OCR of the
// printed page, the engine's straightened pictures and portrait, and the
// chip read that replaces the printed fields where the page allows one.
#include <cstdint>
#include <string>
#include <vector>

#include "TqBase.h"

struct CertRecoInfoRec;
struct TqCertRecoDeviceRec;

namespace tq {

// On the camera's thread; never null (without memory an empty record).
CertRecoInfoRec* ParseCertRecoResult(const TqCertRecoDeviceRec& device, const std::vector<std::string>& files);

// The pieces of the parse with rules of their own, reachable for tests.
namespace certreco {

// A packed picture: a 40-byte bitmap information header and the image's
// bottom-up rows with 4-byte-aligned stride.
std::vector<uint8_t> PackPicture(const TqImageRec& image);
// A 24-bit picture from an engine's packed picture, or null when its
// header is not one of a plain 24-bit picture of a sane size.
TqImageRec* UnpackPicture(const uint8_t* packed);
// The engine's tag as it is stored for a passport.
std::wstring PassportTag(const std::wstring& tag);
// The key that opens the chip, from the recognised values; empty for none.
std::string ChipKey(int32_t type, const std::vector<std::wstring>& values);
// The record type for the chip library's passport document type.
int32_t PassportType(int documentType);

}  // namespace certreco
}  // namespace tq
