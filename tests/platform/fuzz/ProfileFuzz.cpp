// libFuzzer harness: settings files, text conversions and the layout of
// library files take outside bytes. The seeds (fuzz/seeds) are settings files
// that mix UTF-8 and GB18030 lines (Russian and Greek among them), so a short
// run starts from the line-by-line reading.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ElfCheck.h"
#include "platform/ProfileDocument.h"
#include "platform/ProfileEncoding.h"
#include "platform/Text.h"

namespace {

// Whether the bytes without one of them are UTF-8.
bool Utf8ButOneByte(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i)
    if (platform::DecodesWhole(std::string(bytes).erase(i, 1), platform::ProfileCharset::kUtf8)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const platform::ProfileEncoding form : {platform::ProfileEncoding::kUtf8, platform::ProfileEncoding::kGb18030}) {
    const platform::ProfileCharset charset = platform::CharsetOf(form);
    platform::ProfileDocument document = platform::ProfileDocument::Parse(bytes, form);
    // A file read is written back as the same bytes, and parsing what was
    // written gives the same document back.
    const std::string written = document.Serialize();
    if (written != bytes) std::abort();
    if (platform::ProfileDocument::Parse(written, form).Serialize() != written) std::abort();
    for (const std::wstring& section : document.SectionNames()) {
      const int header = document.FindSection(section);
      for (const std::wstring& key : document.KeyNames(header)) {
        const int entry = document.FindEntry(header, key);
        // A value written back as it reads leaves its line's bytes.
        const platform::ProfileLine before = document.Lines()[static_cast<size_t>(entry)];
        if (document.SetEntry(section, key, before.Value()) ||
            document.Lines()[static_cast<size_t>(entry)].raw != before.raw)
          std::abort();
        platform::ShowProfileBytes(before.StoredValue(), charset);
      }
    }
    document.SetEntry(L"Sdk", L"LogName", L"Description");
    document.SetEntry(L"设置", L"路径", L"/home/张伟/文档");
    const platform::ProfileDocument reread = platform::ProfileDocument::Parse(document.Serialize(), form);
    const int header = reread.FindSection(L"设置");
    const int entry = header < 0 ? -1 : reread.FindEntry(header, L"路径");
    if (entry < 0 || reread.Lines()[static_cast<size_t>(entry)].Value() != L"/home/张伟/文档") std::abort();
    document.RemoveSection(L"Sdk");
  }

  // A file taken as settings text is written back as the same bytes, also
  // through the line model, and each line that decodes whole in UTF-8 or
  // GB18030 is read in one it decodes whole in, or, where it is UTF-8 with
  // one stray byte, as UTF-8.
  std::string text;
  platform::ProfileEncoding encoding;
  if (platform::DecodeProfileBytes(bytes, text, encoding) == platform::ProfileTextFault::kNone) {
    if (platform::EncodeProfileBytes(text, encoding) != bytes) std::abort();
    const platform::ProfileDocument document =
        platform::ProfileDocument::Parse(text, encoding);
    if (platform::EncodeProfileBytes(document.Serialize(), encoding) != bytes) std::abort();
    const bool gb18030 = platform::Gb18030Available();
    for (const platform::ProfileLine& line : document.Lines()) {
      const bool decodes = platform::DecodesWhole(line.raw, platform::ProfileCharset::kUtf8) ||
                           (gb18030 && platform::DecodesWhole(line.raw, platform::ProfileCharset::kGb18030));
      if (decodes && !platform::DecodesWhole(line.raw, line.charset) &&
          !(line.charset == platform::ProfileCharset::kUtf8 && Utf8ButOneByte(line.raw)))
        std::abort();
    }
  }

  const std::wstring wide = platform::Utf8ToWide(bytes);
  if (platform::Utf8ToWide(platform::WideToUtf8(wide)) != wide) std::abort();
  platform::Utf16LeToWide(data, size);
  platform::ElfLayoutProblem(bytes);
  return 0;
}
