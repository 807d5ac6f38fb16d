// zvFpDll shipped with the SDK: finger images to the feature texts of the
// system's own fingerprint algorithm, through its extraction.
#include <cstring>
#include <vector>

#include "Api.h"
#include "recognition/fingerprint/FpEngineApi.h"

namespace {

constexpr int kWidth = 152, kHeight = 200;
constexpr size_t kFirHeaderBytes = 46;

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t zvGetTzBase64(const unsigned char* pixels,
                                                                        char* feature) {
  if (!pixels || !feature) return -1;
  // The algorithm reads a sensor image record: "FIR", the line lengths
  // (big-endian) at 41 and 43, the pixels from 46.
  std::vector<unsigned char> record(kFirHeaderBytes + kWidth * kHeight, 0);
  std::memcpy(record.data(), "FIR", 3);
  record[41] = kWidth >> 8, record[42] = kWidth & 0xFF;
  record[43] = kHeight >> 8, record[44] = kHeight & 0xFF;
  std::memcpy(record.data() + kFirHeaderBytes, pixels, kWidth * kHeight);
  return zv::GetTzBase64(record.data(), feature);
}
