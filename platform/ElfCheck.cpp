#include "platform/ElfCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// `offset` + `size` lies within `limit`, without overflowing.
bool Within(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

}  // namespace

std::string ElfLayoutProblem(const FileReader& read, uint64_t fileSize) {
  Elf64_Ehdr header;
  if (fileSize < sizeof header || !read(0, &header, sizeof header)) return "too short for an ELF header";
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
  if (header.e_ident[EI_CLASS] != ELFCLASS64) return "not a 64-bit ELF file";
  if (header.e_ident[EI_DATA] != kOwnByteOrder) return "ELF file of the other byte order";
  if (header.e_phnum == 0) return "no program headers";
  // PN_XNUM (more headers than the field holds) never occurs in a library.
  if (header.e_phnum == PN_XNUM) return "program header count out of range";
  if (header.e_phentsize != sizeof(Elf64_Phdr)) return "program headers of an unknown size";
  const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
  if (!Within(header.e_phoff, tableSize, fileSize)) return "program headers beyond the end of the file";
  bool loadable = false;
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    if (!read(header.e_phoff + uint64_t{i} * sizeof segment, &segment, sizeof segment))
      return "program headers cannot be read";
    if (segment.p_type != PT_LOAD) continue;
    loadable = true;
    if (!Within(segment.p_offset, segment.p_filesz, fileSize))
      return "cut short: a loadable segment reaches beyond its " + std::to_string(fileSize) + " bytes";
  }
  return loadable ? std::string() : "no loadable segment";
}

std::string ElfLayoutProblem(std::string_view file) {
  return ElfLayoutProblem(
      [file](uint64_t offset, void* out, size_t size) {
        if (!Within(offset, size, file.size())) return false;
        std::memcpy(out, file.data() + offset, size);
        return true;
      },
      file.size());
}

std::string ElfFileProblem(const std::string& path) {
  // Not held up by a FIFO or device; only a regular file is looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info{};
  std::string problem;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    problem = ElfLayoutProblem(
        [fd](uint64_t offset, void* out, size_t size) {
          auto* bytes = static_cast<char*>(out);
          while (size > 0) {
            const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
            if (n <= 0) return false;
            bytes += n;
            offset += static_cast<uint64_t>(n);
            size -= static_cast<size_t>(n);
          }
          return true;
        },
        static_cast<uint64_t>(info.st_size));
  }
  close(fd);
  return problem;
}

}  // namespace platform
