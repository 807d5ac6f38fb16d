// BMP, our own coder. Reads the Windows and OS/2 headers with 1, 4, 8, 16,
// 24 and 32 bits per pixel, uncompressed, run-length or bit-field coded;
// writes 24-bit colour, 8-bit grey with the 256 greys as palette, and 32-bit
// colour with alpha (bit fields in a version 4 header).
#include <algorithm>
#include <cstring>

#include "Image/files/ByteReader.h"
#include "Image/files/FormatCodecs.h"
#include "platform/Bitmap.h"

namespace tq {
namespace {

// Compression codes of the info header; 6 is bit fields with a fourth mask, for alpha.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
// The file header is 14 bytes: 'BM', the file size, four reserved bytes and the pixel offset.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
// The version 4 header that EncodeBmp writes for pictures with alpha; its masks and colour space
// sit inside it.
constexpr uint32_t kV4HeaderSize = 108;

// What ParseHeader takes from the headers: the size as a positive width and height, the row order
// in topDown, the masks that split bit-field pixels, the palette (empty above 8 bits per pixel)
// and where the pixels start in the data.
struct BmpInfo {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  int32_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  int32_t xDpi = kDefaultDpi;
  int32_t yDpi = kDefaultDpi;
  std::vector<PaletteEntry> palette;
  size_t pixelOffset = 0;
};

// Reads `count` consecutive 32-bit masks in the order red, green, blue, alpha; masks not read keep
// their earlier values.
bool ReadMasks(ByteReader& reader, int count, BmpInfo& info) {
  for (int i = 0; i < count; ++i) info.masks[i] = reader.U32();
  return reader.Ok();
}

// The pairs of depth and compression the decoders handle: run-length only at 4 and 8 bits, each at
// its own depth, and bit fields only at 16 and 32. Any other depth is refused.
bool ValidCombination(const BmpInfo& info) {
  switch (info.bitCount) {
    case 1: return info.compression == kRgb;
    case 4: return info.compression == kRgb || info.compression == kRle4;
    case 8: return info.compression == kRgb || info.compression == kRle8;
    case 24: return info.compression == kRgb;
    case 16:
    case 32:
      return info.compression == kRgb || info.compression == kBitFields || info.compression == kAlphaBitFields;
    default: return false;
  }
}

// Reads the file header, the info header and the palette in file order. It knows three header
// shapes: the 12-byte OS/2 core header with 16-bit size fields and 3-byte palette entries, the
// 40-byte info header, and longer ones up to 4096 bytes. Reads past the end give 0 and are caught
// by the checks on reader.Ok().
bool ParseHeader(std::span<const uint8_t> data, BmpInfo& info) {
  ByteReader reader(data);
  if (reader.U8() != 'B' || reader.U8() != 'M') return false;
  reader.Skip(8);
  info.pixelOffset = reader.U32();
  const uint32_t headerSize = reader.U32();
  int64_t height = 0;
  int32_t paletteEntrySize = 4;
  // OS/2 width is read unsigned but height signed, so a negative height still means top-down here
  // too.
  if (headerSize == 12) {  // OS/2 core header
    info.width = reader.U16();
    height = reader.I16();
    const uint16_t planes = reader.U16();
    info.bitCount = reader.U16();
    paletteEntrySize = 3;
    if (planes != 1) return false;
  } else if (headerSize >= kInfoHeaderSize && headerSize <= 4096) {
    info.width = reader.I32();
    height = reader.I32();
    const uint16_t planes = reader.U16();
    info.bitCount = reader.U16();
    info.compression = reader.U32();
    reader.Skip(4);  // image size
    // Resolution is stored in pixels per metre and turned into dots per inch by DpiFromPerMetre.
    const int32_t xPerMetre = reader.I32(), yPerMetre = reader.I32();
    const uint32_t coloursUsed = reader.U32();
    reader.Skip(4);  // colours important
    if (planes != 1 || !reader.Ok()) return false;
    info.xDpi = DpiFromPerMetre(xPerMetre);
    info.yDpi = DpiFromPerMetre(yPerMetre);
    // Masks follow a plain info header, or sit inside the longer headers.
    if (headerSize == kInfoHeaderSize) {
      // A plain 40-byte header keeps its masks just after it, and only for bit-field compression:
      // three masks, or four when the fourth is alpha.
      if (info.compression == kBitFields && !ReadMasks(reader, 3, info)) return false;
      if (info.compression == kAlphaBitFields && !ReadMasks(reader, 4, info)) return false;
    } else {
      // Longer headers carry the masks from their byte 40 on, whatever the compression; headers of
      // 56 bytes or more also hold the alpha mask. The reader then jumps past the unread rest of
      // the header to where the palette starts.
      if (!ReadMasks(reader, headerSize >= 56 ? 4 : 3, info)) return false;
      reader.Seek(kFileHeaderSize + headerSize);
    }
    // The palette has coloursUsed entries, or the full 2^bitCount when coloursUsed is 0 or larger
    // than the depth allows. For example, 8 bits with coloursUsed 16 gives 16 entries, and with 0
    // or 300 gives 256.
    if (info.bitCount <= 8) {
      const uint32_t most = 1u << std::min(info.bitCount, 8);
      info.palette.resize(coloursUsed == 0 || coloursUsed > most ? most : coloursUsed);
    }
  } else {
    return false;
  }
  // OS/2 headers carry no colour count, so their palette is the full 2^bitCount entries, read from
  // just after the 12-byte header.
  if (info.bitCount <= 8 && headerSize == 12) info.palette.resize(1u << std::min(info.bitCount, 8));
  if (headerSize == 12) reader.Seek(kFileHeaderSize + 12);
  // Entries are stored B, G, R, with a fourth unused byte except after an OS/2 header. A palette
  // cut short by the end of the data fails the Ok() check below.
  for (PaletteEntry& entry : info.palette) {
    entry.b = reader.U8(), entry.g = reader.U8(), entry.r = reader.U8();
    if (paletteEntrySize == 4) reader.Skip(1);
  }
  // INT32_MIN is refused because its magnitude would not fit int32_t once negated for info.height.
  if (!reader.Ok() || info.width <= 0 || height == 0 || height == INT32_MIN) return false;
  info.topDown = height < 0;
  info.height = static_cast<int32_t>(height < 0 ? -height : height);
  // A negative height means top-down rows; run-length data is accepted only bottom-up.
  if (info.topDown && (info.compression == kRle4 || info.compression == kRle8)) return false;
  // Uncompressed 16-bit pixels are 5-5-5: bit 15 is unused, then red, green and blue take five
  // bits each.
  if (info.compression == kRgb && info.bitCount == 16) {
    info.masks[0] = 0x7c00, info.masks[1] = 0x03e0, info.masks[2] = 0x001f, info.masks[3] = 0;
  } else if (info.compression == kRgb && info.bitCount == 32) {
    // Plain 32-bit rows are B, G, R and an unused byte.
    info.masks[0] = 0xff0000, info.masks[1] = 0xff00, info.masks[2] = 0xff, info.masks[3] = 0;
  }
  // The pixel offset must lie within the data, so the later `data.size() - info.pixelOffset`
  // cannot wrap.
  return ValidCombination(info) && info.pixelOffset <= data.size();
}

// One channel of a bit-field pixel, scaled to 0..255.
class Field {
 public:
  // The mask's lowest set bit gives the shift, and the mask shifted down gives the largest field
  // value; an empty mask makes both 0.
  explicit Field(uint32_t mask) : mask_(mask), shift_(mask ? __builtin_ctz(mask) : 0), max_(mask >> shift_) {}
  uint8_t Of(uint32_t value) const {
    if (!max_) return 0;
    // Scales linearly by the field's maximum. For example, mask 0x7c00 has shift 10 and max 31, so
    // field 31 gives 255 and field 16 gives 16 * 255 / 31 = 131.
    return static_cast<uint8_t>(uint64_t{(value & mask_) >> shift_} * 255u / max_);
  }

 private:
  uint32_t mask_;
  int shift_;
  uint32_t max_;
};

// The whole picture is built in `canvas` and handed to the target only after decoding succeeded,
// so broken data never reaches target.Begin. A pair with count > 0 repeats `value` count times. A
// count of 0 is an escape: value 0 ends the line, 1 ends the picture, 2 moves by the two following
// bytes, and larger values start an absolute run of that many pixels.
TqResult DecodeRle(std::span<const uint8_t> data, const BmpInfo& info, PictureTarget& target) {
  const size_t width = static_cast<size_t>(info.width), height = static_cast<size_t>(info.height);
  std::vector<uint8_t> canvas;  // B, G, R rows bottom-up; pixels the runs skip stay black
  try {
    canvas.assign(width * height * 3, 0);
  } catch (const std::exception&) {
    return TQ_E_NO_MEMORY;
  }
  const bool four = info.compression == kRle4;
  // Pixels outside the picture are dropped rather than refused, and indices past the palette give
  // black.
  auto put = [&](size_t x, size_t y, uint32_t index) {
    if (x >= width || y >= height) return;
    const PaletteEntry colour = index < info.palette.size() ? info.palette[index] : PaletteEntry{0, 0, 0};
    uint8_t* pixel = canvas.data() + (y * width + x) * 3;
    pixel[0] = colour.b, pixel[1] = colour.g, pixel[2] = colour.r;
  };
  ByteReader reader(data, info.pixelOffset);
  size_t x = 0, y = 0;
  bool ended = false;
  // Decoding stops at the end-of-picture escape or when the lines run out; any data left over is
  // ignored.
  while (!ended && y < height) {
    const uint8_t count = reader.U8(), value = reader.U8();
    if (!reader.Ok()) return TQ_E_NOT_DECODABLE;
    if (count > 0) {
      // For RLE4 the i-th pixel of a run takes the high nibble on even i and the low one on odd i;
      // for example, count 3 with value 0x12 gives 1, 2, 1.
      for (uint32_t i = 0; i < count; ++i, ++x)
        put(x, y, four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
    } else if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      ended = true;
    } else if (value == 2) {
      // A delta moves right by the first byte and down the stored rows (up the picture, as rows
      // are bottom-up) by the second. A read past the end is caught after the branch.
      x += reader.U8();
      y += reader.U8();
    } else {
      // An absolute run: RLE4 packs two pixels per byte, so 5 pixels take 3 bytes.
      const uint32_t bytes = four ? (value + 1u) / 2 : value;
      if (!reader.Has(bytes)) return TQ_E_NOT_DECODABLE;
      for (uint32_t i = 0; i < value; ++i, ++x) {
        // Takes the run's bytes straight from `data` at the reader's offset, which Has checked
        // above; the reader skips them afterwards.
        const size_t at = reader.Offset() + (four ? i / 2 : i);
        put(x, y, four ? (i % 2 == 0 ? data[at] >> 4 : data[at] & 15) : data[at]);
      }
      // For example, 3 bytes skip 4 and 4 bytes skip 4.
      reader.Skip((bytes + 1) & ~1u);  // runs are padded to 16 bits
    }
    if (!reader.Ok()) return TQ_E_NOT_DECODABLE;
  }
  // Output here is always 24-bit BGR; a grey palette shows only in the automatic type.
  const int32_t autoType = AutoTypeOfPalette(info.bitCount, info.palette);
  if (TqResult r = target.Begin(info.width, info.height, PixelLayout::kBgr24, autoType, info.xDpi, info.yDpi))
    return r;
  for (size_t row = 0; row < height; ++row)
    target.Put(static_cast<int32_t>(height - 1 - row), canvas.data() + row * width * 3);
  return TQ_OK;
}

// Where DecodeRows finds the stored rows, counted in the order they are
// stored: in encoded data in memory, or in a file being read.
class StoredRows {
 public:
  virtual ~StoredRows() = default;
  // The first `bytes` bytes of stored row i; null when it cannot be read.
  virtual const uint8_t* Row(int64_t i, size_t bytes) = 0;
  // The same copied to `to`; false when it cannot be read.
  virtual bool CopyRow(int64_t i, uint8_t* to, size_t bytes) = 0;
};

// Rows lie one after another in memory, rowBytes apart. Row returns a pointer into the data
// without copying, so the caller must first check that every row lies within it.
class RowsInMemory final : public StoredRows {
 public:
  RowsInMemory(const uint8_t* first, int64_t rowBytes) : first_(first), rowBytes_(rowBytes) {}
  const uint8_t* Row(int64_t i, size_t) override { return first_ + i * rowBytes_; }
  bool CopyRow(int64_t i, uint8_t* to, size_t bytes) override {
    std::memcpy(to, Row(i, bytes), bytes);
    return true;
  }

 private:
  const uint8_t* first_;
  int64_t rowBytes_;
};

// Rows are read from the file at offset + i * rowBytes. Row reads into the one rowBytes buffer the
// object keeps, so each call overwrites what the previous one returned.
class RowsInFile final : public StoredRows {
 public:
  RowsInFile(PictureFileReader& file, uint64_t offset, int64_t rowBytes)
      : file_(file), offset_(offset), rowBytes_(rowBytes), row_(static_cast<size_t>(rowBytes)) {}
  const uint8_t* Row(int64_t i, size_t bytes) override {
    return CopyRow(i, row_.data(), bytes) ? row_.data() : nullptr;
  }
  bool CopyRow(int64_t i, uint8_t* to, size_t bytes) override {
    // Fails on a short read, that is, anything other than exactly `bytes` bytes.
    return file_.ReadAt(offset_ + static_cast<uint64_t>(i * rowBytes_), to, bytes) == bytes;
  }

 private:
  PictureFileReader& file_;
  uint64_t offset_;
  int64_t rowBytes_;
  std::vector<uint8_t> row_;
};

// Stored rows are padded to whole 32-bit words. For example, 24 bits at width 3 is 72 bits,
// rounded up to 96, so 12 bytes; 1 bit at width 10 takes 4 bytes.
int64_t StoredRowBytes(const BmpInfo& info) { return ((int64_t{info.bitCount} * info.width + 31) / 32) * 4; }

// Rows are taken in the order they are stored, so a file is read front to
// back; each goes to its picture row.
TqResult DecodeRows(StoredRows& rows, const BmpInfo& info, PictureTarget& target) {
  const bool indexed = info.bitCount <= 8;
  const int32_t autoType = indexed ? AutoTypeOfPalette(info.bitCount, info.palette) : TQ_IMAGE_COLOR;
  // Palettes of greys need no lookup: the index is the grey value.
  const bool greyIndices = indexed && autoType == TQ_IMAGE_GRAY && info.bitCount == 8;
  // A 1-bit black-then-white palette also gives grey output, with indices 0 and 1 written as 0 and
  // 255.
  const bool blackWhite = indexed && autoType == TQ_IMAGE_GRAY && info.bitCount == 1;
  // Alpha output comes only from 32-bit pixels with an alpha mask; ParseHeader sets the fourth
  // mask of plain 32-bit data to 0.
  const bool alpha = info.bitCount == 32 && info.masks[3] != 0;
  const PixelLayout layout = greyIndices || blackWhite ? PixelLayout::kGrey8
                             : alpha                   ? PixelLayout::kBgra32
                                                       : PixelLayout::kBgr24;
  if (TqResult r = target.Begin(info.width, info.height, layout, autoType, info.xDpi, info.yDpi)) return r;
  const Field red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]), alphaField(info.masks[3]);
  const int32_t bits = info.bitCount;
  // The index mask: 15 at 4 bits, 1 at 1 bit.
  const uint32_t levelMask = (1u << std::min(bits, 8)) - 1;
  // The bytes that hold a row's pixels, without the padding; for example, 4 bits at width 3 is 12
  // bits, so 2 bytes.
  const size_t usedBytes = static_cast<size_t>((int64_t{bits} * info.width + 7) / 8);
  for (int32_t stored = 0; stored < info.height; ++stored) {
    // Bottom-up data stores the last picture row first.
    const int32_t y = info.topDown ? stored : info.height - 1 - stored;
    if (bits == 24 || greyIndices) {
      // Already the target's layout: straight into its row.
      if (!rows.CopyRow(stored, target.Row(y), usedBytes)) return TQ_E_NOT_DECODABLE;
      target.Commit(y);
      continue;
    }
    const uint8_t* row = rows.Row(stored, usedBytes);
    if (!row) return TQ_E_NOT_DECODABLE;
    uint8_t* out = target.Row(y);
    for (int32_t x = 0; x < info.width; ++x) {
      if (indexed) {
        const int64_t bit = int64_t{x} * bits;
        // Pixels are packed from the high bits of each byte. At 4 bits, pixel 1 is the low nibble
        // of byte 0 (shift 8 - 4 - 4 = 0); at 1 bit, pixel 3 is shifted right by 8 - 1 - 3 = 4.
        const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & levelMask;
        if (blackWhite) {
          out[x] = index ? 255 : 0;
          continue;
        }
        // Indices past the palette, such as 200 with a 16-entry palette, give black.
        const PaletteEntry colour = index < info.palette.size() ? info.palette[index] : PaletteEntry{0, 0, 0};
        out[3 * x] = colour.b, out[3 * x + 1] = colour.g, out[3 * x + 2] = colour.r;
        continue;
      }
      // Pixel values are little-endian, 2 or 4 bytes, and are then split by the masks.
      const uint32_t value = bits == 16 ? uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8
                                        : uint32_t{row[4 * x]} | uint32_t{row[4 * x + 1]} << 8 |
                                              uint32_t{row[4 * x + 2]} << 16 | uint32_t{row[4 * x + 3]} << 24;
      uint8_t* pixel = out + x * (alpha ? 4 : 3);
      pixel[0] = blue.Of(value), pixel[1] = green.Of(value), pixel[2] = red.Of(value);
      if (alpha) pixel[3] = alphaField.Of(value);
    }
    target.Commit(y);
  }
  return TQ_OK;
}

// The header of encoded data, and whether its picture can be made at all.
bool ReadInfo(std::span<const uint8_t> data, BmpInfo& info) {
  // Refuses pictures of more pixels than DecodePixelLimit allows, counting in 64 bits so that
  // width times height cannot overflow.
  return ParseHeader(data, info) && int64_t{info.width} * info.height <= DecodePixelLimit();
}

bool IsRunLength(const BmpInfo& info) { return info.compression == kRle4 || info.compression == kRle8; }

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

}  // namespace

TqResult DecodeBmp(std::span<const uint8_t> data, PictureTarget& target) {
  BmpInfo info;
  if (!ReadInfo(data, info)) return TQ_E_NOT_DECODABLE;
  // Run-length data is decoded from the whole buffer; uncompressed and bit-field data is decoded
  // row by row.
  if (IsRunLength(info)) return DecodeRle(data, info, target);
  const int64_t rowBytes = StoredRowBytes(info);
  // Every stored row, padding included, must lie within the data, because RowsInMemory reads
  // without checks.
  if (rowBytes * info.height > static_cast<int64_t>(data.size() - info.pixelOffset)) return TQ_E_NOT_DECODABLE;
  RowsInMemory rows(data.data() + info.pixelOffset, rowBytes);
  return DecodeRows(rows, info, target);
}

TqResult DecodeBmpFile(PictureFileReader& file, PictureTarget& target) {
  // The headers and palette sit before the pixels, where the file header
  // says they start.
  const std::span<const uint8_t> head = file.Head();
  // Bytes 10 to 13 of the file header hold the pixel offset, little-endian; with fewer than 14
  // bytes at hand the offset is 0.
  const uint64_t pixelOffset =
      head.size() >= 14 ? uint64_t{head[10]} | uint64_t{head[11]} << 8 | uint64_t{head[12]} << 16 |
                              uint64_t{head[13]} << 24
                        : 0;
  if (!file.ExtendHead(pixelOffset)) return TQ_E_NOT_DECODABLE;
  BmpInfo info;
  // The header is parsed from the head alone, so the pixelOffset that ParseHeader checked lies
  // within that head.
  if (!ReadInfo(file.Head(), info)) return TQ_E_NOT_DECODABLE;
  if (IsRunLength(info)) {
    // Run-length pictures are read whole and decoded as from memory.
    std::vector<uint8_t> bytes;
    if (TqResult r = file.ReadAll(bytes)) return r;
    return DecodeRle(bytes, info, target);
  }
  const int64_t rowBytes = StoredRowBytes(info);
  // Every stored row must lie within the file before any row is read.
  if (rowBytes * info.height > static_cast<int64_t>(file.Size() - info.pixelOffset)) return TQ_E_NOT_DECODABLE;
  // The row buffer of RowsInFile is allocated here, so running out of memory is reported as
  // TQ_E_NO_MEMORY.
  try {
    RowsInFile rows(file, info.pixelOffset, rowBytes);
    return DecodeRows(rows, info, target);
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
}

// Builds the 14-byte file header, the 40-byte info header (the 108-byte version 4 header for
// kBgra32) and, for grey, the palette in memory. The pixel rows then go straight from the source
// to the sink.
TqResult EncodeBmp(const PixelSource& source, ByteSink& sink) {
  // 8, 24 or 32 bits per pixel for kGrey8, kBgr24 and kBgra32.
  const int32_t bitCount = BytesPerPixel(source.layout) * 8;
  const bool alpha = source.layout == PixelLayout::kBgra32;
  const bool grey = source.layout == PixelLayout::kGrey8;
  const uint32_t headerSize = alpha ? kV4HeaderSize : kInfoHeaderSize;
  const uint32_t paletteSize = grey ? 256 * 4 : 0;
  const int64_t rowBytes = platform::SectionStride(source.width, bitCount);
  const int64_t pixelBytes = rowBytes * source.height;
  const int64_t fileSize = kFileHeaderSize + headerSize + paletteSize + pixelBytes;
  // The file header stores the size in 32 bits, so larger files are refused.
  if (fileSize > UINT32_MAX) return TQ_E_IO;
  std::vector<uint8_t> out;
  try {
    out.reserve(kFileHeaderSize + headerSize + paletteSize);
    out.push_back('B'), out.push_back('M');
    Put32(out, static_cast<uint32_t>(fileSize));
    Put32(out, 0);
    // Pixels start after the headers and palette: for example, 14 + 40 + 1024 = 1078 for grey, and
    // 14 + 108 = 122 with alpha.
    Put32(out, kFileHeaderSize + headerSize + paletteSize);
    Put32(out, headerSize);
    Put32(out, static_cast<uint32_t>(source.width));
    Put32(out, static_cast<uint32_t>(source.height));  // positive: bottom row first, as the image stores it
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bitCount));
    Put32(out, alpha ? kBitFields : kRgb);
    Put32(out, static_cast<uint32_t>(pixelBytes));
    Put32(out, static_cast<uint32_t>(platform::DpiToPelsPerMeter(source.xDpi)));
    Put32(out, static_cast<uint32_t>(platform::DpiToPelsPerMeter(source.yDpi)));
    Put32(out, grey ? 256 : 0);
    Put32(out, 0);
    if (alpha) {
      // Red, green, blue and alpha masks, so each pixel is B, G, R, A in byte order.
      for (uint32_t mask : {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0xff000000u}) Put32(out, mask);
      Put32(out, 0x73524742);  // colour space 'sRGB'
      // Pads the version 4 header with zeros to its full 108 bytes.
      out.resize(kFileHeaderSize + kV4HeaderSize, 0);  // end points and gamma unused with sRGB
    }
    // Each grey palette entry i is the bytes i, i, i, 0 (B, G, R, unused).
    for (uint32_t i = 0; grey && i < 256; ++i) Put32(out, i * 0x010101u);
  } catch (const std::exception&) {
    return TQ_E_NO_MEMORY;
  }
  // Tells the sink the whole file size before any byte is written.
  sink.Expect(static_cast<size_t>(fileSize));
  if (!sink.Write(out.data(), out.size())) return sink.Failure();
  // Rows go out as the image stores them, bottom first, each padded with
  // zeros to its four-byte boundary.
  const size_t copy = static_cast<size_t>(source.width) * BytesPerPixel(source.layout);
  const uint8_t padding[4] = {};
  for (int32_t i = 0; i < source.height; ++i) {
    if (!sink.Write(source.bits + int64_t{i} * source.stride, copy) ||
        !sink.Write(padding, static_cast<size_t>(rowBytes) - copy))
      return sink.Failure();
  }
  return TQ_OK;
}

// Two cases give grey: 1 bit per pixel with exactly two entries, black then white, and 8 bits with
// exactly 256 entries each equal to its index. Everything else is colour, for example a 1-bit
// palette of white then black.
int32_t AutoTypeOfPalette(int32_t bitsPerPixel, std::span<const PaletteEntry> palette) {
  if (bitsPerPixel == 1 && palette.size() == 2)
    return palette[0].r == 0 && palette[0].g == 0 && palette[0].b == 0 && palette[1].r == 255 &&
                   palette[1].g == 255 && palette[1].b == 255
               ? TQ_IMAGE_GRAY
               : TQ_IMAGE_COLOR;
  if (bitsPerPixel != 8 || palette.size() != 256) return TQ_IMAGE_COLOR;
  for (size_t i = 0; i < 256; ++i)
    if (palette[i].r != i || palette[i].g != i || palette[i].b != i) return TQ_IMAGE_COLOR;
  return TQ_IMAGE_GRAY;
}

int32_t AutoTypeOfGrey(int32_t bitsPerSample) {
  return bitsPerSample == 8 || bitsPerSample == 1 ? TQ_IMAGE_GRAY : TQ_IMAGE_COLOR;
}

}  // namespace tq
