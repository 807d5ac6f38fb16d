/*
 * Builds the TqBase.ini that the SDK reads at startup, under XDG_CONFIG_HOME/Tq/Cfg. Each manager
 * section points at a library folder, and a log section can be added. The helpers also list the
 * engine's temporary folder, copy raw bytes to and from files, and make filled images through the
 * SDK's image calls. WriteLibPaths truncates the ini and LogToFile appends to it, so they must be
 * called in that order, and both before TqInitSdk.
 */
#include "RecognitionTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "recognition/common/EngineFolders.h"
#include "support/TestEnv.h"

namespace recotest {

std::string FakeFolder(const std::string& name) { return std::string(TQ_FAKES_DIR) + "/" + name; }

void WriteLibPaths(const std::map<std::string, std::string>& sections) {
  // The folder is created when missing. The ini is rewritten whole, dropping sections from any
  // earlier call.
  const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg";
  std::filesystem::create_directories(folder);
  std::ofstream ini(folder + "/TqBase.ini", std::ios::binary);
  // Sections come out in map key order with CRLF line ends, for example
  // "[OcrMgr]\r\nLibPath=<folder>\r\n".
  for (const auto& [section, path] : sections) ini << "[" << section << "]\r\nLibPath=" << path << "\r\n";
}

std::string LogToFile() {
  const std::string log = tqtest::TestDir() + "/sdk.log";
  // Append mode keeps the LibPath sections already written.
  std::ofstream(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Tq/Cfg/TqBase.ini", std::ios::app | std::ios::binary)
      << "[Sdk]\r\nLogName=Description\r\nLogPathName=" << log << "\r\n";
  return log;
}

std::string EngineFolder() { return tq::EngineTempFolder(); }

std::vector<std::string> EngineFolderFiles() {
  std::vector<std::string> names;
  std::error_code error;
  // With an error_code, a missing folder gives an empty list instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(EngineFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  return names;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

TqImage MakeImage(int32_t width, int32_t height, int32_t type, uint8_t value) {
  TqImage image = nullptr;
  if (TqCreateImage(width, height, type, &image) != TQ_OK) return nullptr;
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  // The fill covers stride times height bytes, so row padding is set as well.
  std::fill(bits, bits + static_cast<size_t>(stride) * height, value);
  return image;
}

}  // namespace recotest
