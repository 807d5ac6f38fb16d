/*
 * Tests the check that an ELF file holds every loadable segment whole before the library is
 * mapped. An in-memory 64-bit little-endian image is altered one field at a time and passed to
 * ElfLayoutProblem, which returns an empty string when the layout passes and a reason otherwise.
 * Real copies of the fixture library are then cut short on disk, and both ElfFileProblem and
 * SharedLibrary::Open must refuse them, with the error naming the cut. Paths that are not regular
 * files must be refused without the load blocking, and exactly one report must reach the failure
 * sink installed for that test.
 */
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "platform/ElfCheck.h"
#include "platform/Library.h"
#include "support/LoadedBytes.h"
#include "support/NotAFile.h"
#include "support/TestEnv.h"

namespace {

// A small library image: the header, a table of two program headers (a
// PT_LOAD of the first 4 KiB and a PT_DYNAMIC) and filler up to 8 KiB.
struct Image {
  Elf64_Ehdr header{};
  Elf64_Phdr segments[2]{};
  // Byte length that Bytes() produces; values below 64 plus 112 cut into the header or the program
  // header table.
  size_t size = 8192;

  Image() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    // The table starts right after the 64-byte header, so its two 56-byte entries end at byte 176.
    header.e_phoff = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = 2;
    segments[0].p_type = PT_LOAD;
    segments[0].p_offset = 0;
    segments[0].p_filesz = 4096;
    segments[1].p_type = PT_DYNAMIC;
    // 6000 plus 100000 lies far past the 8192-byte file, so the "loadable segment past the end"
    // case fails once this entry becomes PT_LOAD.
    segments[1].p_offset = 6000;
    segments[1].p_filesz = 100000;  // not loaded itself: never checked
  }

  // Zero-fills `size` bytes, then copies only as much of the header and table as fits: size 20
  // keeps the first 20 header bytes, and 64 plus 60 keeps one whole program header and 4 bytes of
  // the next.
  std::string Bytes() const {
    std::string bytes(size, '\0');
    std::memcpy(bytes.data(), &header, std::min(size, sizeof header));
    if (size > sizeof header)
      std::memcpy(bytes.data() + sizeof header, segments, std::min(size - sizeof header, sizeof segments));
    return bytes;
  }
};

TEST(ElfCheckTest, OnlyAFileHoldingEveryLoadableSegmentPasses) {
  struct Case {
    const char* what;
    std::function<void(Image&)> change;
    bool passes;
  } cases[] = {
      {"complete", [](Image&) {}, true},
      {"loadable segment ending at the last byte", [](Image& i) { i.segments[0].p_filesz = 8192; }, true},
      {"cut short in the loadable segment", [](Image& i) { i.size = 4000; }, false},
      {"cut short in the header", [](Image& i) { i.size = 20; }, false},
      {"cut short in the program headers", [](Image& i) { i.size = sizeof(Elf64_Ehdr) + 60; }, false},
      {"empty", [](Image& i) { i.size = 0; }, false},
      {"no ELF magic", [](Image& i) { i.header.e_ident[1] = 'X'; }, false},
      {"32-bit class", [](Image& i) { i.header.e_ident[EI_CLASS] = ELFCLASS32; }, false},
      {"other byte order", [](Image& i) { i.header.e_ident[EI_DATA] = ELFDATA2MSB; }, false},
      {"no program headers", [](Image& i) { i.header.e_phnum = 0; }, false},
      {"extended header count", [](Image& i) { i.header.e_phnum = PN_XNUM; }, false},
      {"too many program headers for the file", [](Image& i) { i.header.e_phnum = 0xfffe; }, false},
      {"program header size not ELF64's", [](Image& i) { i.header.e_phentsize = 32; }, false},
      {"program headers beyond the end", [](Image& i) { i.header.e_phoff = 8192; }, false},
      {"program header offset that wraps", [](Image& i) { i.header.e_phoff = UINT64_MAX - 8; }, false},
      {"loadable segment past the end", [](Image& i) { i.segments[1].p_type = PT_LOAD; }, false},
      {"loadable offset that wraps", [](Image& i) { i.segments[0].p_offset = UINT64_MAX - 10; }, false},
      {"loadable size that wraps",
       [](Image& i) {
         // 16 plus UINT64_MAX wraps to 15, which a plain end-offset comparison would accept.
         i.segments[0].p_offset = 16;
         i.segments[0].p_filesz = UINT64_MAX;
       },
       false},
      {"no loadable segment", [](Image& i) { i.segments[0].p_type = PT_NOTE; }, false},
  };
  // Each case starts from a fresh Image, so changes never add up across cases.
  for (const Case& c : cases) {
    Image image;
    c.change(image);
    const std::string problem = platform::ElfLayoutProblem(image.Bytes());
    // The reason is printed on failure, so a wrong refusal shows what the check objected to.
    EXPECT_EQ(problem.empty(), c.passes) << c.what << ": " << problem;
  }
}

// Real libraries: the fixture whole and cut short, as a broken copy leaves
// it. Loading a cut copy fails with the reason instead of mapping it.
TEST(ElfCheckTest, ACutCopyOfALibraryIsRefusedBeforeItIsMapped) {
  namespace fs = std::filesystem;
  const std::string whole = tqtest::BinDir() + "/libtqplatformfixture.so";
  ASSERT_EQ(platform::ElfFileProblem(whole), "");
  const std::string bytes = platformtest::ReadFile(whole);
  const uint64_t loaded = tqtest::LoadedBytes(whole);
  // With more than 8192 loaded bytes, loaded/2 exceeds 4096, so the three cuts below are distinct
  // and all end inside the mapped part.
  ASSERT_GT(loaded, 8192u);
  for (const size_t size : {size_t{4096}, static_cast<size_t>(loaded / 2), static_cast<size_t>(loaded - 1)}) {
    // Each cut gets its own folder so the file keeps the library's name.
    const std::string cut = tqtest::TestDir() + "/cut-" + std::to_string(size) + "/libtqplatformfixture.so";
    fs::create_directories(fs::path(cut).parent_path());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, size);
    EXPECT_NE(platform::ElfFileProblem(cut), "") << size;
    platform::SharedLibrary library;
    EXPECT_FALSE(library.Open(cut)) << size;
    EXPECT_NE(library.Error().find("cut short"), std::string::npos) << library.Error();
  }
  // An absent file yields an empty problem.
  EXPECT_EQ(platform::ElfFileProblem(tqtest::TestDir() + "/not-there.so"), "") << "left to the loader to report";
}

// Collects every text the failure sink receives during the test below.
std::vector<std::string> g_reported;
void Keep(const std::string& text) { g_reported.push_back(text); }

// A FIFO, directory, socket or link loop where a library is expected is
// refused without anything waiting on it (the loader would wait for ever on
// the FIFO), and the refusal is reported with the path.
TEST(ElfCheckTest, WhatIsNotARegularFileIsRefusedWithoutWaitingAndReported) {
  const std::string folder = tqtest::TestDir() + "/not-a-file";
  std::filesystem::create_directories(folder);
  // Installed before the loop and cleared at the end, so later tests do not append to g_reported.
  platform::SetLibraryFailureSink(Keep);
  for (const tqtest::NotAFile kind : tqtest::kEveryNotAFile) {
    const std::string what = tqtest::NameOf(kind);
    const std::string path = folder + "/libtqplatformfixture.so";
    ASSERT_TRUE(tqtest::PlaceNotAFile(kind, path)) << what;
    EXPECT_NE(platform::ElfFileProblem(path), "") << what;
    // Cleared just before Open, so the single report counted below comes from the load and not
    // from the earlier check.
    g_reported.clear();
    platform::SharedLibrary library;
    tqtest::FifoWatch watch(path);
    EXPECT_FALSE(library.Open(path)) << what;
    EXPECT_FALSE(watch.Finish()) << what << ": the load waited on it";
    EXPECT_NE(library.Error().find(tqtest::RefusalOf(kind)), std::string::npos) << what << ": " << library.Error();
    ASSERT_EQ(g_reported.size(), 1u) << what;
    EXPECT_NE(g_reported[0].find(path), std::string::npos) << g_reported[0];
    EXPECT_TRUE(library.FailureReported()) << what;
  }
  platform::SetLibraryFailureSink(nullptr);
}

}  // namespace
