#include "platform/Guid.h"

#include <cwchar>
#include <uuid/uuid.h>

namespace platform {

Guid NewGuid() {
  uuid_t bytes;
  uuid_generate(bytes);
  // The 16 bytes hold the three leading fields big-endian, as the text shows them.
  Guid guid;
  guid.data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

std::wstring GuidText(const Guid& g) {
  wchar_t text[39];
  std::swprintf(text, 39, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, unsigned{g.data2},
                unsigned{g.data3}, unsigned{g.data4[0]}, unsigned{g.data4[1]}, unsigned{g.data4[2]},
                unsigned{g.data4[3]}, unsigned{g.data4[4]}, unsigned{g.data4[5]}, unsigned{g.data4[6]},
                unsigned{g.data4[7]});
  return text;
}

}  // namespace platform
