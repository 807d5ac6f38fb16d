#pragma once
// Packed engine containers (".tqcdat"): a plain run of records, each a
// 528-byte header (4 reserved bytes, the member's bare file name as 260
// UTF-16LE units ending in a 0 unit, the payload size as a 32-bit
// little-endian count) followed by the payload, whose whole 32-bit words are
// stored bit-inverted and whose last 1 to 3 bytes are stored as they are.
//
// The reader treats a container as outside input: it stops at the first
// record that is cut short or claims more bytes than remain, refuses member
// names that are not a bare file name, and never leaves a half-written
// member behind.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tq {

constexpr size_t kContainerHeaderBytes = 528;
constexpr size_t kContainerNameUnits = 260;

// Inverts every whole 32-bit word in place; 1 to 3 trailing bytes stay.
// Encoding and decoding are this same operation.
void InvertContainerWords(std::span<uint8_t> bytes);

// True for a name that can only ever mean a file directly inside the
// destination folder: not empty, not "." or "..", no '/' or '\\', no NUL.
bool IsBareMemberName(const std::wstring& name);

// One record (header and encoded payload) appended to `container`. False
// when the name is not bare, does not fit in 259 units, or the payload is
// 4 GiB or more.
bool AppendContainerMember(const std::wstring& name, std::span<const uint8_t> payload,
                           std::vector<uint8_t>& container);

enum class UnpackStatus {
  kUnpacked,    // every member was written (also for an empty container)
  kMissing,     // the container could not be opened
  kDamaged,     // a record was cut short, too large or badly named
  kWriteFailed  // a member could not be written to the folder
};

// Unpacks every member of `containerPath` into `folder` (ending with '/').
// Each member is written to an exclusively created temporary file and
// renamed over its name, so a library another process has mapped keeps its
// pages. Members written before a failure stay; the names of the members
// written go to `written` when it is given.
UnpackStatus UnpackEngineContainer(const std::string& folder, const std::string& containerPath,
                                   std::vector<std::string>* written = nullptr);

}  // namespace tq
