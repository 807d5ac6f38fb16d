#pragma once
// Where the last loadable segment of the library at `path` ends: the part
// of the file the loader maps. What follows (debug information, the section
// table) is never mapped, so a copy cut short only counts as one when it
// ends before this. 0 when the file cannot be read as a 64-bit ELF file.
#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace tqtest {

inline uint64_t LoadedBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  Elf64_Ehdr header{};
  if (!file.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
  uint64_t end = 0;
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    file.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
    if (!file.read(reinterpret_cast<char*>(&segment), sizeof segment)) return 0;
    if (segment.p_type == PT_LOAD) end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
  }
  return end;
}

}  // namespace tqtest
