/*
 * Builds paths inside the test's private folder and reads and writes whole files as raw bytes for
 * the image tests.
 */
#include "base/ImageTestSupport.h"

#include <fstream>
#include <iterator>

#include "support/TestEnv.h"

namespace imgtest {

std::string NarrowTestPath(const std::string& name) { return tqtest::TestDir() + "/" + name; }

std::wstring TestPath(const std::string& name) {
  const std::string narrow = NarrowTestPath(name);
  // Each byte becomes one wchar_t, so the wide path matches the narrow one only while the path is
  // plain ASCII.
  return std::wstring(narrow.begin(), narrow.end());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A missing or unreadable file reads as an empty vector, which the save tests treat as "no
  // file".
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc lets a shorter write fully replace a longer old file.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace imgtest
