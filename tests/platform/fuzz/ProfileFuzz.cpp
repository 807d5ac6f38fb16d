// libFuzzer harness: settings files, text conversions and the layout of
// library files take outside bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ElfCheck.h"
#include "platform/ProfileDocument.h"
#include "platform/ProfileEncoding.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::ProfileDocument document = platform::ProfileDocument::Parse(bytes);
  // Parsing what was written gives the same document back.
  const std::string written = document.Serialize();
  if (platform::ProfileDocument::Parse(written).Serialize() != written) std::abort();
  for (const std::wstring& section : document.SectionNames()) {
    const int header = document.FindSection(section);
    for (const std::wstring& key : document.KeyNames(header)) document.FindEntry(header, key);
  }
  document.SetEntry(L"Sdk", L"LogName", L"Description");
  document.RemoveSection(L"Sdk");

  // A file taken as settings text is written back as the same bytes.
  std::string text;
  platform::ProfileEncoding encoding;
  if (platform::DecodeProfileBytes(bytes, text, encoding) == platform::ProfileTextFault::kNone &&
      platform::EncodeProfileBytes(text, encoding) != bytes)
    std::abort();

  const std::wstring wide = platform::Utf8ToWide(bytes);
  if (platform::Utf8ToWide(platform::WideToUtf8(wide)) != wide) std::abort();
  platform::Utf16LeToWide(data, size);
  platform::ElfLayoutProblem(bytes);
  return 0;
}
