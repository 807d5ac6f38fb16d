#pragma once
// Whether a shared library file holds everything its ELF header says it
// maps. dlopen maps each loadable segment straight from the file; a segment
// that reaches past the end of a file cut short (a broken copy, a full disk
// during an update) is mapped all the same, and the first touch of the
// missing part kills the process with SIGBUS. Checking first turns such a
// file into an ordinary load failure.
//
// Only the layout is checked (64-bit ELF of this machine's byte order, the
// program header table, every PT_LOAD within the file), with every offset
// and size bounded by the file's size: the file is outside input.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Reads `size` bytes at `offset` into `out`; false when they cannot be had.
using FileReader = std::function<bool(uint64_t offset, void* out, size_t size)>;

// A reader over an open file (pread; the descriptor stays the caller's).
FileReader DescriptorReader(int fd);

// Empty when the file of `fileSize` bytes that `read` reads holds every
// loadable segment; otherwise what is wrong with it, in a few words.
std::string ElfLayoutProblem(const FileReader& read, uint64_t fileSize);

// The same for bytes in memory (a whole file).
std::string ElfLayoutProblem(std::string_view file);

// The same for the file at `path`, which must be a regular file: a FIFO,
// directory, socket or device in its place is refused without waiting on it
// (the loader would wait for ever on a FIFO). Empty when nothing is at the
// path: the loader then says so itself, and loads nothing.
std::string ElfFileProblem(const std::string& path);

}  // namespace platform
