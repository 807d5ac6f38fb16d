/*
 * Converts path lists to and from two clipboard and drag formats: a binary block of
 * zero-terminated names behind a 20-byte little-endian header, and a text/uri-list of file URIs.
 * MakeFilesMimeData writes both formats into one QMimeData. FilesOfMimeData reads them back,
 * preferring the uri-list and falling back to the block. The block parser bounds every read by the
 * span's size.
 */
#include "display/thumbnail/ThumbnailFileList.h"

#include <QList>
#include <QMimeData>
#include <QUrl>

#include "platform/Text.h"

namespace tq::thumbnail {
namespace {

// Also the offset of the first name, which BuildFileListBlock writes into the block's first field.
constexpr size_t kHeaderSize = 20;

// Writes value little-endian into out[at..at+3]; operator[] does not grow the vector, so out must
// already be large enough.
void PutUint32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads four bytes little-endian; callers keep at + 4 within the span.
uint32_t GetUint32(std::span<const uint8_t> in, size_t at) {
  return uint32_t{in[at]} | uint32_t{in[at + 1]} << 8 | uint32_t{in[at + 2]} << 16 | uint32_t{in[at + 3]} << 24;
}

}  // namespace

std::vector<uint8_t> BuildFileListBlock(const std::vector<std::wstring>& paths) {
  // Starts from 20 zero bytes, so the drop point and the non-client flag stay 0; only the offset
  // (20) and the wide flag (1) are then set.
  std::vector<uint8_t> block(kHeaderSize, 0);
  PutUint32(block, 0, kHeaderSize);
  PutUint32(block, 16, 1);
  for (const std::wstring& path : paths) {
    const std::string units = platform::WideToUtf16Le(path);
    block.insert(block.end(), units.begin(), units.end());
    // Two zero bytes form one UTF-16 terminator per name. The pair after the loop is the empty
    // name that ends the list. An empty path writes only a terminator, which a parser reads as the
    // end of the list.
    block.insert(block.end(), {0, 0});
  }
  block.insert(block.end(), {0, 0});
  return block;
}

std::optional<std::vector<std::wstring>> ParseFileListBlock(std::span<const uint8_t> block) {
  if (block.size() < kHeaderSize) return std::nullopt;
  const uint32_t first = GetUint32(block, 0);
  // The offset must lie between the header size and the block size; an offset equal to the size
  // yields an empty list, not nullopt.
  if (first < kHeaderSize || first > block.size()) return std::nullopt;
  // Any nonzero flag counts as wide, and names are then read in 2-byte units; otherwise they are
  // read as single UTF-8 bytes.
  const bool wide = GetUint32(block, 16) != 0;
  const size_t unit = wide ? 2 : 1;
  std::vector<std::wstring> names;
  size_t at = first;
  while (at + unit <= block.size()) {
    size_t end = at;
    while (end + unit <= block.size() && !(block[end] == 0 && (!wide || block[end + 1] == 0))) end += unit;
    if (end + unit > block.size()) break;  // no terminator before the end of the block
    if (end == at) break;                  // the empty name ends the list
    const auto* bytes = block.data() + at;
    names.push_back(wide ? platform::Utf16LeToWide(bytes, end - at)
                         : platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(bytes), end - at)));
    // Moves past the terminator; for example, a wide name "a" at 20 ends at 22, so the next name
    // starts at 24.
    at = end + unit;
  }
  return names;
}

QByteArray BuildUriList(const std::vector<std::wstring>& paths) {
  QByteArray list;
  for (const std::wstring& path : paths) {
    // fromLocalFile builds the file URI and toEncoded percent-encodes it, so spaces and non-ASCII
    // characters survive in the text format.
    list += QUrl::fromLocalFile(QString::fromStdWString(path)).toEncoded();
    list += "\r\n";
  }
  return list;
}

std::vector<std::wstring> ParseUriList(const QByteArray& list) {
  std::vector<std::wstring> paths;
  // Splitting on LF and then trimming accepts both LF and CR LF line ends.
  for (QByteArray line : list.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // StrictMode rejects malformed encodings; those, like URIs of other schemes, are skipped by
    // the check below.
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!path.isEmpty()) paths.push_back(path.toStdWString());
  }
  return paths;
}

QMimeData* MakeFilesMimeData(const std::vector<std::wstring>& paths) {
  // The caller owns the object until it hands it to something like QClipboard::setMimeData, which
  // takes ownership.
  auto* data = new QMimeData;
  data->setData(kUriListMime, BuildUriList(paths));
  const std::vector<uint8_t> block = BuildFileListBlock(paths);
  data->setData(kFileListMime, QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
  return data;
}

bool OffersFiles(const QMimeData& data) { return data.hasFormat(kUriListMime) || data.hasFormat(kFileListMime); }

std::optional<std::vector<std::wstring>> FilesOfMimeData(const QMimeData& data) {
  // A uri-list wins even when a block is also present, and this path yields a possibly empty list,
  // never nullopt.
  if (data.hasFormat(kUriListMime)) return ParseUriList(data.data(kUriListMime));
  if (!data.hasFormat(kFileListMime)) return std::nullopt;
  const QByteArray block = data.data(kFileListMime);
  return ParseFileListBlock({reinterpret_cast<const uint8_t*>(block.constData()), size_t(block.size())});
}

}  // namespace tq::thumbnail
