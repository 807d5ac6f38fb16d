// TIFF through libtiff, over our own I/O channels: read from memory (mapped,
// so strips are not copied), write into memory, a stream or a temporary file
// that replaces its target only when the document is complete. Pages are
// written 8-bit per sample, LZW-compressed, with the resolution in inches.
#include "Image/files/TiffCodec.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Image/files/ByteSink.h"
#include "Image/files/FormatCodecs.h"
#include "Image/files/ImageCodec.h"
#include "Image/files/TiffLibrary.h"
#include "platform/AtomicFile.h"

namespace tq {
namespace {

// Where libtiff's bytes come from or go to: exactly one of the three.
struct TiffChannel {
  // Input to decode. Besides `bytes`, it is the only source that ChannelMap can hand to libtiff.
  std::span<const uint8_t> readOnly;
  // Memory being written, either a writer's own buffer or a stream's. Reads and Size() use it too,
  // ahead of the other two.
  ByteBuffer* bytes = nullptr;
  // Descriptor of the file being written. When it is >= 0, every channel function works on the
  // file.
  int fd = -1;
  // The channel's own offset, moved by seeks, reads and writes. It may lie past the end, where
  // reads return 0.
  uint64_t position = 0;
  // The furthest byte written so far. It stands in for the file's size, which is never asked of
  // the system.
  uint64_t fileSize = 0;
  bool failed = false;
  bool noMemory = false;     // a write into memory found no room
  // Set by WritePage for each page. WriteFailure uses it to tell a full classic TIFF from a failed
  // allocation.
  uint64_t stripBytes = 0;   // the most a strip of the page being written holds

  uint64_t Size() const { return bytes ? bytes->size() : fd >= 0 ? fileSize : readOnly.size(); }
};

TiffChannel& ChannelOf(thandle_t handle) { return *static_cast<TiffChannel*>(handle); }

// File reads use pread at the tracked position, so the descriptor's own offset never matters. A
// failed read's -1 goes straight back to libtiff.
tmsize_t ChannelRead(thandle_t handle, void* out, tmsize_t size) {
  TiffChannel& channel = ChannelOf(handle);
  if (size < 0) return -1;
  if (channel.fd >= 0) {
    const ssize_t got = pread(channel.fd, out, static_cast<size_t>(size), static_cast<off_t>(channel.position));
    if (got > 0) channel.position += static_cast<uint64_t>(got);
    return got;
  }
  const std::span<const uint8_t> data = channel.bytes ? std::span<const uint8_t>(*channel.bytes) : channel.readOnly;
  if (channel.position >= data.size()) return 0;
  const size_t count = std::min<uint64_t>(static_cast<uint64_t>(size), data.size() - channel.position);
  std::memcpy(out, data.data() + channel.position, count);
  channel.position += count;
  return static_cast<tmsize_t>(count);
}

// pwrite may write fewer bytes than asked, so the loop continues until every byte is down. A zero
// or negative return marks the channel as failed.
tmsize_t ChannelWrite(thandle_t handle, void* data, tmsize_t size) {
  TiffChannel& channel = ChannelOf(handle);
  if (size < 0) return -1;
  const auto count = static_cast<uint64_t>(size);
  if (channel.fd >= 0) {
    uint64_t done = 0;
    while (done < count) {
      const ssize_t put = pwrite(channel.fd, static_cast<const uint8_t*>(data) + done, count - done,
                                 static_cast<off_t>(channel.position + done));
      if (put <= 0) {
        channel.failed = true;
        return -1;
      }
      done += static_cast<uint64_t>(put);
    }
    channel.position += count;
    // Rewriting earlier bytes, such as directory offsets, leaves the size unchanged.
    channel.fileSize = std::max(channel.fileSize, channel.position);
    return size;
  }
  // A read-only channel refuses every write.
  if (!channel.bytes) return -1;
  // An offset that size_t cannot hold, and a buffer that cannot take the bytes, both count as a
  // lack of memory.
  if (channel.position > SIZE_MAX || !channel.bytes->Write(static_cast<size_t>(channel.position), data, count)) {
    channel.failed = true;
    channel.noMemory = true;
    return -1;
  }
  channel.position += count;
  return size;
}

toff_t ChannelSeek(thandle_t handle, toff_t offset, int whence) {
  TiffChannel& channel = ChannelOf(handle);
  // The new position is measured from the start, from the current position, or from Size(), as
  // `whence` selects.
  const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? channel.position : channel.Size();
  channel.position = base + offset;
  return channel.position;
}

// Nothing is closed: the channel belongs to its caller and the descriptor to the AtomicFile.
int ChannelClose(thandle_t) { return 0; }
toff_t ChannelSize(thandle_t handle) { return ChannelOf(handle).Size(); }

// Only input memory is mapped, so libtiff reads strips straight from the caller's bytes. Returning
// 0 for a written channel makes libtiff go through ChannelRead.
int ChannelMap(thandle_t handle, void** base, toff_t* size) {
  TiffChannel& channel = ChannelOf(handle);
  if (channel.readOnly.empty()) return 0;
  *base = const_cast<uint8_t*>(channel.readOnly.data());
  *size = channel.readOnly.size();
  return 1;
}

void ChannelUnmap(thandle_t, void*, toff_t) {}

// Used for both errors and warnings. Returning nonzero marks the message as handled, so libtiff
// reports nothing further.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Every TIFF is opened here, which loads libtiff first: the functions below
// that take an open TIFF find it loaded.
TIFF* OpenChannel(TiffChannel& channel, const char* mode) {
  const TiffApi* api = Tiff();
  if (!api) return nullptr;
  const TiffApi& tiff = *api;
  TIFFOpenOptions* options = tiff.OpenOptionsAlloc();
  if (!options) return nullptr;
  tiff.OpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  tiff.OpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  // One allocation may hold a strip of the largest picture we accept.
  const int64_t limit = std::max<int64_t>(DecodePixelLimit() * 8, int64_t{1} << 20);
  tiff.OpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limit));
  TIFF* tif = tiff.ClientOpenExt("tiff", mode, &channel, ChannelRead, ChannelWrite, ChannelSeek, ChannelClose,
                                ChannelSize, ChannelMap, ChannelUnmap, options);
  tiff.OpenOptionsFree(options);
  return tif;
}

// Why libtiff gave up writing. A failed write of the channel is the
// channel's: 15 on a disk, 7 in memory. Otherwise libtiff failed on its
// own, and with the fields as WritePage sets them it does so only for want
// of memory or when a strip would end beyond the 4 GiB a classic TIFF can
// address.
constexpr uint64_t kClassicTiffBytes = uint64_t{1} << 32;

// Example: at 4,000,000,000 bytes written with 200,000,000-byte strips, 4,400,000,000 is at least
// 4,294,967,296, so the result is I/O rather than memory.
TqResult WriteFailure(const TiffChannel& channel) {
  if (channel.failed) return channel.noMemory ? TQ_E_NO_MEMORY : TQ_E_IO;
  // LZW may make a strip up to half as large again as its pixels.
  return channel.Size() + 2 * channel.stripBytes >= kClassicTiffBytes ? TQ_E_IO : TQ_E_NO_MEMORY;
}

struct TiffCloser {
  // Only handles returned by OpenChannel reach this point, so Tiff() is already loaded.
  void operator()(TIFF* tif) const { Tiff()->Close(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// ---- reading ----------------------------------------------------------------

void ReadResolution(TIFF* tif, int32_t* xDpi, int32_t* yDpi) {
  // Starts from 96 and needs both resolution tags. Inches are taken as they are and centimetres
  // are scaled to metres. Example: 118.11 per cm becomes 11811 per metre, which gives 300. Any
  // other unit keeps the default.
  const TiffApi& tiff = *Tiff();
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  *xDpi = *yDpi = kDefaultDpi;
  if (!tiff.GetField(tif, TIFFTAG_XRESOLUTION, &x) || !tiff.GetField(tif, TIFFTAG_YRESOLUTION, &y)) return;
  tiff.GetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_INCH) {
    *xDpi = DpiFromPerInch(x), *yDpi = DpiFromPerInch(y);
  } else if (unit == RESUNIT_CENTIMETER) {
    *xDpi = DpiFromPerMetre(x * 100.0), *yDpi = DpiFromPerMetre(y * 100.0);
  }
}

struct PageShape {
  uint32_t width = 0, height = 0;
  // Defaults for the fields ShapeOf sets itself. Photometric falls back to MINISWHITE when the tag
  // is absent. A width or height of 0 means the tag was missing, and DecodeOpenPage rejects it.
  uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
  uint16_t orientation = ORIENTATION_TOPLEFT, extraCount = 0;
  // Points into libtiff's copy of the tag, so it is only valid while the TIFF is open.
  uint16_t* extra = nullptr;
  bool tiled = false;
};

PageShape ShapeOf(TIFF* tif) {
  const TiffApi& tiff = *Tiff();
  PageShape shape;
  tiff.GetField(tif, TIFFTAG_IMAGEWIDTH, &shape.width);
  tiff.GetField(tif, TIFFTAG_IMAGELENGTH, &shape.height);
  tiff.GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &shape.samples);
  tiff.GetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &shape.bits);
  tiff.GetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &shape.planar);
  tiff.GetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &shape.orientation);
  tiff.GetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &shape.extraCount, &shape.extra);
  if (!tiff.GetField(tif, TIFFTAG_PHOTOMETRIC, &shape.photometric)) shape.photometric = PHOTOMETRIC_MINISWHITE;
  shape.tiled = tiff.IsTiled(tif);
  return shape;
}

// Only one-sample MINISBLACK pages count as grey by depth, and palettes of at most 8 bits are
// judged by their colours. MINISWHITE, RGB and everything else count as colour.
int32_t AutoTypeOf(TIFF* tif, const PageShape& shape) {
  const TiffApi& tiff = *Tiff();
  if (shape.samples == 1 && shape.photometric == PHOTOMETRIC_MINISBLACK) return AutoTypeOfGrey(shape.bits);
  if (shape.samples != 1 || shape.photometric != PHOTOMETRIC_PALETTE || shape.bits > 8) return TQ_IMAGE_COLOR;
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!tiff.GetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return TQ_IMAGE_COLOR;
  // A palette has 2^bits entries (4 bits give 16). The top byte of each 16-bit colour map value is
  // kept, so 0xFFFF becomes 0xFF.
  std::vector<PaletteEntry> palette(size_t{1} << shape.bits);
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = {static_cast<uint8_t>(red[i] >> 8), static_cast<uint8_t>(green[i] >> 8),
                  static_cast<uint8_t>(blue[i] >> 8)};
  return AutoTypeOfPalette(shape.bits, palette);
}

// 8-bit grey, 1-bit black-on-white and 8-bit RGB(A) strips read row by row;
// everything else goes through libtiff's RGBA reader.
bool SimpleLayout(const PageShape& shape, PixelLayout* layout) {
  // Tiles, separate planes and any orientation other than top-left go to the general reader, which
  // puts the rows upright itself.
  if (shape.tiled || shape.planar != PLANARCONFIG_CONTIG || shape.orientation != ORIENTATION_TOPLEFT) return false;
  if (shape.photometric == PHOTOMETRIC_MINISBLACK && shape.samples == 1 && (shape.bits == 8 || shape.bits == 1)) {
    *layout = PixelLayout::kGrey8;
    return true;
  }
  if (shape.photometric != PHOTOMETRIC_RGB || shape.bits != 8) return false;
  if (shape.samples == 3) {
    *layout = PixelLayout::kRgb24;
    return true;
  }
  // extra[0] is read only after extraCount has been checked to be 1.
  if (shape.samples == 4 && shape.extraCount == 1 && shape.extra[0] == EXTRASAMPLE_UNASSALPHA) {
    *layout = PixelLayout::kRgba32;
    return true;
  }
  return false;
}

TqResult ReadSimple(TIFF* tif, const PageShape& shape, PictureTarget& target) {
  const TiffApi& tiff = *Tiff();
  std::vector<uint8_t> line(static_cast<size_t>(tiff.ScanlineSize64(tif)));
  const auto width = static_cast<int32_t>(shape.width);
  // Bytes a row must hold. Example: 10 pixels at 1 bit need 2 bytes, and 10 RGB pixels at 8 bits
  // need 30. A shorter scanline is rejected before any row is read.
  const size_t need = shape.bits == 1 ? (shape.width + 7) / 8 : size_t{shape.width} * shape.samples;
  if (line.size() < need) return TQ_E_NOT_DECODABLE;
  for (uint32_t y = 0; y < shape.height; ++y) {
    if (tiff.ReadScanline(tif, line.data(), y, 0) < 0) return TQ_E_NOT_DECODABLE;
    const auto row = static_cast<int32_t>(y);
    if (shape.bits == 1) {
      uint8_t* out = target.Row(row);
      // Pixel x is bit 7 - x % 8 of byte x / 8, most significant bit first. A set bit becomes 255.
      // Example: x = 9 reads bit 6 of line[1].
      for (int32_t x = 0; x < width; ++x) out[x] = (line[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      target.Commit(row);
    } else {
      // 8-bit rows already arrive in the layout given to Begin, so Put does any conversion the
      // target needs.
      target.Put(row, line.data());
    }
  }
  return TQ_OK;
}

TqResult ReadGeneral(TIFF* tif, const PageShape& shape, PictureTarget& target) {
  const TiffApi& tiff = *Tiff();
  char message[1024];
  if (!tiff.RGBAImageOK(tif, message)) return TQ_E_NOT_DECODABLE;
  // Needs width × height × 4 bytes, which DecodeOpenPage has already bounded by the pixel limit.
  std::vector<uint32_t> raster(size_t{shape.width} * shape.height);
  // The final 1 makes libtiff stop at the first error rather than return a partial picture.
  if (!tiff.ReadRGBAImageOriented(tif, shape.width, shape.height, raster.data(), ORIENTATION_TOPLEFT, 1))
    return TQ_E_NOT_DECODABLE;
  // Each value is A << 24 | B << 16 | G << 8 | R: bytes R, G, B, A in memory.
  for (uint32_t y = 0; y < shape.height; ++y)
    target.Put(static_cast<int32_t>(y), reinterpret_cast<const uint8_t*>(&raster[size_t{y} * shape.width]));
  return TQ_OK;
}

// The size checks come before Begin, so a header-only target or an oversized page never allocates
// pixels. Begin comes before the read, so that a target refusing the page stops the decode there.
TqResult DecodeOpenPage(TIFF* tif, PictureTarget& target) {
  const PageShape shape = ShapeOf(tif);
  if (shape.width == 0 || shape.height == 0 || shape.width > INT32_MAX || shape.height > INT32_MAX)
    return TQ_E_NOT_DECODABLE;
  // The product is taken in 64 bits. Example: 70000 × 70000 gives 4,900,000,000, which is compared
  // without wrapping.
  if (uint64_t{shape.width} * shape.height > static_cast<uint64_t>(DecodePixelLimit())) return TQ_E_NOT_DECODABLE;
  int32_t xDpi, yDpi;
  ReadResolution(tif, &xDpi, &yDpi);
  // Pages that are not simple are declared kRgba32, because ReadGeneral's raster holds R, G, B, A
  // bytes.
  PixelLayout layout = PixelLayout::kRgba32;
  const bool simple = SimpleLayout(shape, &layout);
  if (TqResult r = target.Begin(static_cast<int32_t>(shape.width), static_cast<int32_t>(shape.height), layout,
                                AutoTypeOf(tif, shape), xDpi, yDpi))
    return r;
  // bad_alloc from the line buffer, the raster or the target becomes "no memory".
  try {
    return simple ? ReadSimple(tif, shape, target) : ReadGeneral(tif, shape, target);
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
}

// ---- writing ----------------------------------------------------------------

template <typename Image>
TqResult WritePage(TIFF* tif, TiffChannel& channel, const Image& image, int32_t pageNumber) {
  const TiffApi& tiff = *Tiff();
  // The source rows are BGR or BGRA and are swapped to RGB or RGBA for the file. One sample per
  // pixel is written as grey.
  const PixelSource source = SourceOf(image);
  const int32_t samples = BytesPerPixel(source.layout);
  tiff.SetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  // Pages are numbered from 0, with 0 given as the total.
  tiff.SetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pageNumber), static_cast<uint16_t>(0));
  tiff.SetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(source.width));
  tiff.SetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(source.height));
  tiff.SetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  tiff.SetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  tiff.SetField(tif, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  tiff.SetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  tiff.SetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  if (samples == 4) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    // Unassociated alpha is the one kind of extra sample that SimpleLayout reads back directly.
    tiff.SetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // Passing 0 lets libtiff choose the strip height. The resulting strip size is stored on the
  // channel for WriteFailure.
  const uint32_t rowsPerStrip = tiff.DefaultStripSize(tif, 0);
  tiff.SetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  channel.stripBytes = uint64_t{rowsPerStrip} * static_cast<uint64_t>(source.width) * samples;
  tiff.SetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(source.xDpi));
  tiff.SetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(source.yDpi));
  tiff.SetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> line(static_cast<size_t>(source.width) * samples);
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.Row(y);
    if (samples == 1) {
      std::memcpy(line.data(), row, line.size());
    } else {
      for (int32_t x = 0; x < source.width; ++x) {
        const uint8_t* from = row + x * samples;
        uint8_t* to = line.data() + x * samples;
        // Swaps B and R for each pixel, and copies alpha when there is any.
        to[0] = from[2], to[1] = from[1], to[2] = from[0];
        if (samples == 4) to[3] = from[3];
      }
    }
    // 1 is success; a strip flush that failed can come back as 0.
    if (tiff.WriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) != 1) return WriteFailure(channel);
  }
  // Writing the directory ends the page, so the next AppendPage starts a new one.
  return tiff.WriteDirectory(tif) ? TQ_OK : WriteFailure(channel);
}

}  // namespace

// Exactly one of `file`, `stream` and `memory` backs the channel for a given open. `pages` counts
// only the pages that were written successfully.
struct TiffWriter::State {
  TiffChannel channel;
  std::unique_ptr<platform::AtomicFile> file;
  ByteBuffer memory;
  TqStreamRec* stream = nullptr;
  TIFF* tif = nullptr;
  int32_t pages = 0;
  bool failed = false;
};

TiffWriter::TiffWriter() : state_(std::make_unique<State>()) {}

// A writer dropped before Finish never replaces its target file: the temporary file is discarded.
TiffWriter::~TiffWriter() {
  if (state_->tif) Tiff()->Close(state_->tif);
  if (state_->file) state_->file->Discard();
}

TqResult TiffWriter::OpenFile(const std::string& path) {
  // A new writer, or one after Finish, can be opened. An open one cannot be opened again until
  // Finish.
  if (IsOpen() || path.empty()) return TQ_E_BAD_ARGUMENT;
  state_ = std::make_unique<State>();
  // libtiff seeks back to write each directory's offset.
  state_->file = std::make_unique<platform::AtomicFile>(path, std::string(), platform::AtomicFile::Writes::kAnywhere);
  if (!state_->file->Open()) {
    // Resetting the state keeps IsOpen() false after any failed open.
    state_ = std::make_unique<State>();
    return TQ_E_IO;
  }
  // Channel writes use pwrite at explicit offsets, so the stream's own file position does not
  // affect them.
  state_->channel.fd = fileno(state_->file->Stream());
  return OpenState();
}

TqResult TiffWriter::OpenStream(TqStreamRec* stream) {
  if (IsOpen() || !stream) return TQ_E_BAD_ARGUMENT;
  state_ = std::make_unique<State>();
  // The stream's old contents and position are cleared before anything is written. Finish then
  // moves the position to the end.
  stream->contents->bytes.Clear();
  stream->position = 0;
  state_->stream = stream;
  state_->channel.bytes = &stream->contents->bytes;
  return OpenState();
}

TqResult TiffWriter::OpenBuffer(ByteBuffer& bytes) {
  if (IsOpen()) return TQ_E_BAD_ARGUMENT;
  state_ = std::make_unique<State>();
  bytes.Clear();
  state_->channel.bytes = &bytes;
  return OpenState();
}

TqResult TiffWriter::OpenMemory() {
  if (IsOpen()) return TQ_E_BAD_ARGUMENT;
  state_ = std::make_unique<State>();
  state_->channel.bytes = &state_->memory;
  return OpenState();
}

TqResult TiffWriter::OpenState() {
  state_->tif = OpenChannel(state_->channel, "w");
  if (state_->tif) return TQ_OK;
  // Without libtiff nothing can be written, as with a disk that refuses.
  const TqResult r = Tiff() ? WriteFailure(state_->channel) : TQ_E_IO;
  state_ = std::make_unique<State>();
  return r;
}

template <typename Image>
TqResult TiffWriter::Append(const Image& image) {
  if (!IsOpen()) return TQ_E_NOT_OPEN;
  TqResult r;
  try {
    r = WritePage(state_->tif, state_->channel, image, state_->pages);
  } catch (const std::bad_alloc&) {
    r = TQ_E_NO_MEMORY;
  }
  // libtiff may go on past a write that failed (a full disk) and place later
  // data below it, so the channel's own record of failures decides as well.
  if (r == TQ_OK && state_->channel.failed) r = WriteFailure(state_->channel);
  // A failed page is not counted, but it marks the writer as failed. Later appends still proceed.
  if (r == TQ_OK) ++state_->pages;
  else state_->failed = true;
  return r;
}

TqResult TiffWriter::AppendPage(const TqImageRec& image) { return Append(image); }
TqResult TiffWriter::AppendPage(const TqAlphaImageRec& image) { return Append(image); }

TqResult TiffWriter::Finish() {
  if (!IsOpen()) return TQ_E_IO;
  const TiffApi& tiff = *Tiff();
  // Flushes first, because closing gives no result to check.
  const bool flushed = tiff.Flush(state_->tif) == 1;
  tiff.Close(state_->tif);
  state_->tif = nullptr;
  // A document without a single good page counts as an I/O failure.
  TqResult r = state_->pages == 0 ? TQ_E_IO : TQ_OK;
  if (r == TQ_OK && (!flushed || state_->channel.failed)) r = WriteFailure(state_->channel);
  if (state_->file) {
    // The target file is replaced only when everything succeeded. Any failure discards the
    // temporary file.
    if (r == TQ_OK && !state_->file->Commit()) r = TQ_E_IO;
    if (r != TQ_OK) state_->file->Discard();
    state_->file.reset();
  }
  if (state_->stream) state_->stream->position = state_->stream->contents->bytes.size();
  return r;
}

int32_t TiffWriter::PageCount() const { return state_->pages; }
bool TiffWriter::IsOpen() const { return state_->tif != nullptr; }
// Holds bytes only after OpenMemory. The other modes write elsewhere, so this span stays empty for
// them.
std::span<const uint8_t> TiffWriter::Bytes() const { return state_->memory; }

TiffReader::TiffReader() = default;
TiffReader::~TiffReader() = default;

namespace {

template <typename Image>
TqResult EncodeSinglePage(const Image& image, ByteSink& out) {
  TiffWriter writer;
  // Straight into a sink's own bytes where it has them (a stream's): no
  // second buffer grown and copied.
  if (ByteBuffer* bytes = out.Bytes()) {
    if (TqResult r = writer.OpenBuffer(*bytes)) return r;
    if (TqResult r = writer.AppendPage(image)) return r;
    return writer.Finish();
  }
  if (TqResult r = writer.OpenMemory()) return r;
  if (TqResult r = writer.AppendPage(image)) return r;
  if (TqResult r = writer.Finish()) return r;
  const std::span<const uint8_t> bytes = writer.Bytes();
  // Once the whole TIFF is built in memory, the sink receives it in one write. A refusal reports
  // the sink's own failure code.
  return out.Write(bytes.data(), bytes.size()) ? TQ_OK : out.Failure();
}

}  // namespace

// Pages are counted before anything is kept. Bytes with no readable page are rejected, and the
// reader's earlier contents stay as they were.
TqResult TiffReader::OpenMemory(std::vector<uint8_t> bytes) {
  const int32_t pages = CountTiffPages(bytes);
  if (pages <= 0) return TQ_E_NOT_DECODABLE;
  bytes_ = std::move(bytes);
  pages_ = pages;
  return TQ_OK;
}

// Reads the whole file into memory, so every page decodes from the same bytes.
TqResult TiffReader::OpenFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (TqResult r = ReadPictureFile(path, bytes)) return r;
  return OpenMemory(std::move(bytes));
}

int32_t TiffReader::PageCount() const { return pages_; }

// The index is checked against the count found at open. `type` is passed through for the decoder
// to check.
TqResult TiffReader::DecodePage(int32_t index, int32_t type, TqImageRec** out) const {
  if (!out || index < 0 || index >= pages_) return TQ_E_BAD_ARGUMENT;
  return DecodeImagePage(bytes_, index, type, out);
}

TqResult TiffReader::DecodeAlphaPage(int32_t index, TqAlphaImageRec** out) const {
  if (!out || index < 0 || index >= pages_) return TQ_E_BAD_ARGUMENT;
  return DecodeAlphaImagePage(bytes_, index, out);
}

// Opens the data read-only and counts its directories. Data libtiff cannot open gives 0, and a
// larger count is clipped to INT32_MAX.
int32_t CountTiffPages(std::span<const uint8_t> data) {
  TiffChannel channel;
  channel.readOnly = data;
  TiffHandle tif(OpenChannel(channel, "r"));
  if (!tif) return 0;
  const tdir_t count = Tiff()->NumberOfDirectories(tif.get());
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

TqResult DecodeTiff(std::span<const uint8_t> data, int32_t page, PictureTarget& target) {
  TiffChannel channel;
  channel.readOnly = data;
  TiffHandle tif(OpenChannel(channel, "r"));
  // A negative page, or a page index with no directory, gives "not decodable" before any shape is
  // read.
  if (!tif || page < 0 || !Tiff()->SetDirectory(tif.get(), static_cast<tdir_t>(page))) return TQ_E_NOT_DECODABLE;
  return DecodeOpenPage(tif.get(), target);
}

TqResult EncodeTiff(const TqImageRec& image, ByteSink& out) { return EncodeSinglePage(image, out); }
TqResult EncodeTiff(const TqAlphaImageRec& image, ByteSink& out) { return EncodeSinglePage(image, out); }

}  // namespace tq
