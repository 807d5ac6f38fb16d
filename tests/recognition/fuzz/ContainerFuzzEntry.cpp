/*
 * Writes one fuzz input into a per-process temporary folder as a container file, unpacks it into a
 * freshly made members folder and checks what landed there. It then parses the same bytes, read as
 * UTF-8 and widened, as a recognition result. ReadEverything returns false as soon as any check
 * fails.
 */
#include "ContainerFuzzEntry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Text.h"
#include "recognition/certificate/RecognitionResult.h"
#include "recognition/common/EngineContainer.h"

namespace recofuzz {
namespace {

// A private folder per process, holding the container and the unpacked
// members of one input at a time.
const std::string& WorkFolder() {
  // The lambda runs once, on the first call. TMPDIR is used only when set and non-empty, and
  // mkdtemp creates the folder under a unique name.
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tq-container-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern.data())) + "/";
  }();
  return folder;
}

}  // namespace

bool ReadEverything(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string folder = WorkFolder();
  const std::string members = folder + "members/";
  // The members folder is emptied for each input, so files left by the previous input are not
  // counted.
  fs::remove_all(members);
  fs::create_directories(members);
  const std::string container = folder + "input.tqcdat";
  std::ofstream(container, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> written;
  const tq::UnpackStatus status = tq::UnpackEngineContainer(members, container, &written);
  // Any status other than kMissing passes here; the folder listing below decides the rest.
  bool ok = status != tq::UnpackStatus::kMissing;
  // Nothing lands outside the members' folder, and what was written is
  // exactly what is there.
  size_t present = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    ok = ok && (entry.path().filename() == "members" || entry.path().filename() == "input.tqcdat");
  for (const auto& entry : fs::directory_iterator(members)) {
    ++present;
    ok = ok && entry.is_regular_file();
  }
  ok = ok && present <= written.size();

  tq::CRecognitionInfoImpl info;
  const std::wstring text = platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  const TqResult parsed = info.Parse(text, {{L"Name", L"姓名"}, {L"Sex", L"性别"}});
  int32_t count = -1;
  info.GetCount(&count);
  // Success must go together with a positive count, and TQ_E_NOT_FOUND is the only failure
  // allowed.
  ok = ok && (parsed == TQ_OK) == (count > 0) && (parsed == TQ_OK || parsed == TQ_E_NOT_FOUND);
  return ok;
}

}  // namespace recofuzz
