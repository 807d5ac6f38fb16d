#include "platform/ElfCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {
namespace {

constexpr unsigned char kOwnByteOrder =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Nothing at the path (or a folder on the way that is no folder): left to
// the loader, which says so itself.
bool NothingThere(int error) { return error == ENOENT || error == ENOTDIR; }

// Why the file cannot be looked at; empty when nothing is there.
std::string OpenProblem(int error) { return NothingThere(error) ? std::string() : std::generic_category().message(error); }

// What sits at the path when it is not a file (empty when it is one).
std::string NotRegularFileProblem(mode_t mode) {
  if (S_ISREG(mode)) return {};
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISDIR(mode)  ? "a directory"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                                      : "of an unknown kind";
  return std::string("not a regular file but ") + kind;
}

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
  // Looked at before anything opens it: opening a device can set it going.
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) return OpenProblem(errno);
  if (std::string problem = NotRegularFileProblem(info.st_mode); !problem.empty()) return problem;
  // Not held up should a FIFO have taken the file's place since.
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return OpenProblem(errno);
  std::string problem;
  if (fstat(file, &info) != 0) {
    problem = OpenProblem(errno);
    if (problem.empty()) problem = "cannot be looked at";
  } else if (problem = NotRegularFileProblem(info.st_mode); problem.empty()) {
    problem = ElfLayoutProblem(DescriptorReader(file), static_cast<uint64_t>(info.st_size));
  }
  close(file);
  return problem;
}

FileReader DescriptorReader(int fd) {
  return [fd](uint64_t offset, void* out, size_t size) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
      const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      bytes += n;
      offset += static_cast<uint64_t>(n);
      size -= static_cast<size_t>(n);
    }
    return true;
  };
}

}  // namespace platform
