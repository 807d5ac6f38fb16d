#pragma once
// UTF-8 text in each of the byte forms a hand-edited settings file comes in,
// for tests that read and write such files. GB18030 bytes are made and read
// by the system's `iconv` program, as a file made by an outside tool.
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/Spawn.h"
#include "platform/Text.h"

namespace tqtest {

enum class TextForm { kUtf8, kUtf8Marked, kUtf16Le, kUtf16Be, kUtf16LeMarked, kUtf16BeMarked, kGb18030 };

struct NamedTextForm {
  const char* name;
  TextForm form;
};
inline constexpr NamedTextForm kTextForms[] = {
    {"UTF-8", TextForm::kUtf8},
    {"UTF-8 with a mark", TextForm::kUtf8Marked},
    {"UTF-16LE", TextForm::kUtf16Le},
    {"UTF-16BE", TextForm::kUtf16Be},
    {"UTF-16LE with a mark", TextForm::kUtf16LeMarked},
    {"UTF-16BE with a mark", TextForm::kUtf16BeMarked},
    {"GB18030", TextForm::kGb18030},
};

// What `iconv -f from -t to` makes of the bytes; throws when it refuses them.
// With `omitInvalid` (iconv -c), what it cannot convert is left out instead.
inline std::string Iconv(const std::string& bytes, const char* from, const char* to, bool omitInvalid = false) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/iconv-input.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("no temporary file for iconv");
  close(fd);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  std::vector<std::string> command = {"iconv", "-f", from, "-t", to, path};
  if (omitInvalid) command.insert(command.begin() + 1, "-c");
  const platform::ProgramResult run = platform::RunProgram(command, 64 << 20, 30000);
  unlink(path.c_str());
  if (!run.exited || run.exitCode != 0) throw std::runtime_error(std::string("iconv refused the text as ") + from);
  return run.output;
}

inline bool BigEndian(TextForm form) { return form == TextForm::kUtf16Be || form == TextForm::kUtf16BeMarked; }

inline void SwapPairs(std::string& bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

inline std::string EncodeText(const std::string& utf8, TextForm form) {
  if (form == TextForm::kUtf8) return utf8;
  if (form == TextForm::kGb18030) return Iconv(utf8, "UTF-8", "GB18030");
  if (form == TextForm::kUtf8Marked) return "\xEF\xBB\xBF" + utf8;
  std::string units = platform::WideToUtf16Le(platform::Utf8ToWide(utf8));
  if (BigEndian(form)) SwapPairs(units);
  const std::string mark = form == TextForm::kUtf16LeMarked   ? "\xFF\xFE"
                           : form == TextForm::kUtf16BeMarked ? "\xFE\xFF"
                                                              : "";
  return mark + units;
}

// The UTF-8 text of bytes in `form`, read leniently (GB18030 strictly: bytes
// iconv refuses throw): EncodeText gives the bytes back only when they were
// that form throughout.
inline std::string DecodeText(std::string bytes, TextForm form) {
  if (form == TextForm::kUtf8) return bytes;
  if (form == TextForm::kGb18030) return Iconv(bytes, "GB18030", "UTF-8");
  if (form == TextForm::kUtf8Marked) return bytes.substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
  if (form == TextForm::kUtf16LeMarked || form == TextForm::kUtf16BeMarked) bytes.erase(0, 2);
  if (BigEndian(form)) SwapPairs(bytes);
  return platform::WideToUtf8(platform::Utf16LeToWide(bytes.data(), bytes.size()));
}

// The line ends a settings file comes with: each line takes the next of
// `ends` in turn (from the first again after the last), and the last line
// none when !finalEnd. `usual` is the end most lines have.
struct LineEnds {
  const char* name;
  std::vector<std::string> ends;
  bool finalEnd;
  std::string usual;
};
inline const LineEnds kLineEnds[] = {
    {"LF", {"\n"}, true, "\n"},
    {"CR LF", {"\r\n"}, true, "\r\n"},
    {"CR", {"\r"}, true, "\r"},
    {"mixed, a bare CR and an LF among CR LF", {"\r\n", "\n", "\r\n", "\r"}, true, "\r\n"},
    {"no final line end", {"\r\n"}, false, "\r\n"},
};

struct TextLine {
  std::string text;
  std::string end;
};

inline std::vector<TextLine> WithEnds(const std::vector<std::string>& lines, const LineEnds& ends) {
  std::vector<TextLine> out;
  for (size_t i = 0; i < lines.size(); ++i) out.push_back({lines[i], ends.ends[i % ends.ends.size()]});
  if (!ends.finalEnd && !out.empty()) out.back().end.clear();
  return out;
}

// A line added at `at` as a settings writer adds it: with the usual end,
// except as a new last line of a file whose last line had none (the line
// before it then takes the usual end).
inline void AddLine(std::vector<TextLine>& lines, size_t at, const std::string& text, const LineEnds& ends) {
  TextLine line{text, ends.usual};
  if (at == lines.size() && !lines.empty() && lines.back().end.empty()) std::swap(line.end, lines.back().end);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

inline std::string Joined(const std::vector<TextLine>& lines) {
  std::string text;
  for (const TextLine& line : lines) text += line.text + line.end;
  return text;
}

}  // namespace tqtest
