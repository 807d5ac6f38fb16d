#pragma once
// File lists exchanged with other programs by drag and drop and the
// clipboard: the standard text/uri-list, and a binary file list block that
// programs of the suite also read:
//
//   offset 0   uint32 offset of the first name (20)
//          4   int32 drop point x, 8 int32 drop point y (0, 0)
//         12   uint32 non-client flag (0)
//         16   uint32 wide-names flag (1: UTF-16 names, 0: 8-bit UTF-8 names)
//         20   names, each followed by one zero unit, then one more zero unit
//
// All numbers little-endian. Parsing never trusts the block: every read is
// bounded by its size, whatever its offset field and terminators say.
#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QMimeData;

namespace tq::thumbnail {

inline constexpr char kUriListMime[] = "text/uri-list";
inline constexpr char kFileListMime[] = "application/x-tq-file-list";

// The block for these paths, wide names. Size: 20 + sum(2 x length + 2) + 2
// for paths of BMP characters (others take two units each).
std::vector<uint8_t> BuildFileListBlock(const std::vector<std::wstring>& paths);
// The names of a block, in order, up to its first empty name or its end (a
// last name that runs into the end of the block without its terminator is
// dropped). Nothing when the header is cut short or its offset points
// outside the block.
std::optional<std::vector<std::wstring>> ParseFileListBlock(std::span<const uint8_t> block);

// "file://" URIs of the paths, one a line, each ending in CR LF.
QByteArray BuildUriList(const std::vector<std::wstring>& paths);
// The local paths of a uri-list: comment lines and URIs that are not local
// files are skipped.
std::vector<std::wstring> ParseUriList(const QByteArray& list);

// Drag and clipboard data for files: the uri-list and the block.
QMimeData* MakeFilesMimeData(const std::vector<std::wstring>& paths);
// The paths offered by dropped data: its uri-list when it has one, else its
// block. Nothing when it offers neither (or a block that does not parse).
std::optional<std::vector<std::wstring>> FilesOfMimeData(const QMimeData& data);
bool OffersFiles(const QMimeData& data);

}  // namespace tq::thumbnail
