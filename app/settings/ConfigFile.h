#pragma once
// The program's settings file, <config>/Tq/Cfg/TqScanner.ini. It is read
// once and kept parsed in memory, so that a file of many megabytes costs one
// read however many keys are asked for: reads are answered from that copy,
// which is read again only when the file has changed on disk since (edited
// by hand meanwhile), so a change made between two calls is seen by the
// second. A write changes the copy and replaces the file at once, or, while
// a ConfigBatch lives, once when the outermost batch ends. A write that
// cannot be saved is dropped: the next read finds what the file holds.
// Any thread may call; calls take turns.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProfileFile.h"

namespace scanner {

// Full path of the settings file.
std::string ConfigFilePath();

// What is at that path: a settings file, nothing, or something that is
// neither read nor written; for a file not read (kUnreadable), why, in
// words for standard error, in `reason` when given.
platform::ProfileFileState ConfigFileState(std::string* reason = nullptr);

// A value as the program takes it and as the file holds it.
struct ConfigText {
  // Up to a NUL, bytes that begin no character of the line's charset (UTF-8
  // or GB18030, see platform/ProfileEncoding.h) as U+FFFD, at most
  // `capacity` - 1 characters.
  std::wstring text;
  // The file's bytes for a message: a NUL as \0, a control character or a
  // byte that begins no character as \xHH. Empty when the key is missing or
  // empty.
  std::wstring stored;
  bool cutAtNul = false;
  bool undecodable = false;  // some bytes begin no character
  bool undecided = false;    // it may be in the other charset (platform::ProfileLine::ValueUndecided)
};
ConfigText ReadConfigText(const wchar_t* section, const wchar_t* key, uint32_t capacity = 260);

// The value, at most `capacity` - 1 characters; an empty value or a missing
// key gives `defaultValue`.
std::wstring GetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& defaultValue,
                             uint32_t capacity = 260);
// An integer key as the file holds it: `read` as above, `number` the integer
// at the start of its text ("300dpi" is 300, "abc" is 0), nothing when the
// text is empty or the number lies beyond the 32-bit range, which is out of
// range for every key rather than taken modulo 2^32; `whole` when the text
// is that number and nothing more.
struct ConfigInt {
  ConfigText read;
  std::optional<int32_t> number;
  bool whole = false;
};
ConfigInt ReadConfigInt(const wchar_t* section, const wchar_t* key);
// The number of ReadConfigInt, else `defaultValue`.
int32_t GetConfigInt(const wchar_t* section, const wchar_t* key, int32_t defaultValue);

// Create the folder (every missing level) and write the value. A write that
// fails is logged with its reason and otherwise ignored: the program goes on
// with the values it holds. A file that could not be read (not a regular
// file, broken UTF-16 text, text in two encodings) is never written, nor is
// one larger than the program reads.
void SetConfigString(const wchar_t* section, const wchar_t* key, const std::wstring& value);
void SetConfigInt(const wchar_t* section, const wchar_t* key, int32_t value);

// Holds the writes made while it lives (on any thread) in memory and saves
// them in one replacement of the file when the outermost batch ends.
class ConfigBatch {
 public:
  ConfigBatch();
  ~ConfigBatch();
  ConfigBatch(const ConfigBatch&) = delete;
  ConfigBatch& operator=(const ConfigBatch&) = delete;
};

}  // namespace scanner
