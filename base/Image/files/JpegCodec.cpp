// JPEG through libjpeg-turbo. Decoding writes straight into the image's rows
// when the image takes the decoder's layout (BGR into colour, grey into
// grey); encoding reads the image's rows in place.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <jpeglib.h>
#include <jerror.h>

#include "Image/files/FormatCodecs.h"
#include "Image/files/ImageCodec.h"
#include "Image/files/JpegHuffmanTables.h"

namespace tq {
namespace {

// libjpeg reports fatal errors by calling error_exit, which must not return:
// it jumps back to the setjmp of the call in progress. Warnings that mean the
// data is damaged or cut short mark the picture as corrupt.
struct ErrorState {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool corrupt;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
  longjmp(state->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level != -1) return;  // trace messages
  auto* state = reinterpret_cast<ErrorState*>(cinfo->err);
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      state->corrupt = true;
      break;
    default:
      break;  // cameras add stray bytes between markers; such frames are fine
  }
}

void Silence(j_common_ptr) {}

void InstallErrors(ErrorState& state) {
  jpeg_std_error(&state.manager);
  state.manager.error_exit = OnError;
  state.manager.emit_message = OnMessage;
  state.manager.output_message = Silence;
  state.corrupt = false;
}

void FillTable(j_decompress_ptr cinfo, JHUFF_TBL** slot, const jpegtables::HuffmanTable& table) {
  if (*slot) return;
  *slot = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
  std::memcpy((*slot)->bits, table.bits, sizeof table.bits);
  std::memset((*slot)->huffval, 0, sizeof (*slot)->huffval);
  std::memcpy((*slot)->huffval, table.values, static_cast<size_t>(table.count));
  (*slot)->sent_table = TRUE;
}

// Motion-JPEG frames leave out the Huffman tables when they use the
// standard ones; put those in for every slot the frame did not define.
void InsertStandardHuffmanTables(j_decompress_ptr cinfo) {
  if (cinfo->arith_code) return;
  FillTable(cinfo, &cinfo->dc_huff_tbl_ptrs[0], jpegtables::kDcLuminance);
  FillTable(cinfo, &cinfo->ac_huff_tbl_ptrs[0], jpegtables::kAcLuminance);
  FillTable(cinfo, &cinfo->dc_huff_tbl_ptrs[1], jpegtables::kDcChrominance);
  FillTable(cinfo, &cinfo->ac_huff_tbl_ptrs[1], jpegtables::kAcChrominance);
}

// Resolution kept in the Exif block of cameras and phones: XResolution,
// YResolution and ResolutionUnit of its first directory. False when the
// block holds no usable pair.
bool ExifResolution(std::span<const uint8_t> block, int32_t* xDpi, int32_t* yDpi) {
  static constexpr uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (block.size() < 14 || !std::equal(kExif, kExif + 6, block.begin())) return false;
  const std::span<const uint8_t> tiff = block.subspan(6);
  const bool big = tiff[0] == 'M' && tiff[1] == 'M';
  if (!big && !(tiff[0] == 'I' && tiff[1] == 'I')) return false;
  auto u16 = [&](size_t at) -> uint32_t {
    return big ? uint32_t{tiff[at]} << 8 | tiff[at + 1] : uint32_t{tiff[at + 1]} << 8 | tiff[at];
  };
  auto u32 = [&](size_t at) -> uint32_t { return big ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); };
  const size_t directory = u32(4);
  if (directory > tiff.size() - 2) return false;
  const size_t entries = u16(directory);
  double x = 0, y = 0;
  uint32_t unit = 2;  // inches unless told otherwise
  for (size_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const uint32_t tag = u16(entry), type = u16(entry + 2);
    if (tag == 296 && type == 3) unit = u16(entry + 8);
    if ((tag != 282 && tag != 283) || type != 5) continue;
    const size_t at = u32(entry + 8);
    if (at > tiff.size() || tiff.size() - at < 8 || u32(at + 4) == 0) continue;
    (tag == 282 ? x : y) = static_cast<double>(u32(at)) / u32(at + 4);
  }
  if (x <= 0 || y <= 0) return false;
  if (unit == 2) {
    *xDpi = DpiFromPerInch(x), *yDpi = DpiFromPerInch(y);
    return true;
  }
  if (unit == 3) {
    *xDpi = DpiFromPerMetre(x * 100.0), *yDpi = DpiFromPerMetre(y * 100.0);
    return true;
  }
  return false;
}

// The JFIF density when it is given in inches or centimetres, else the
// Exif resolution, else 96.
void DensityToDpi(const jpeg_decompress_struct& cinfo, int32_t* xDpi, int32_t* yDpi) {
  *xDpi = *yDpi = kDefaultDpi;
  const bool density = cinfo.saw_JFIF_marker && cinfo.X_density != 0 && cinfo.Y_density != 0;
  if (density && cinfo.density_unit == 1) {
    *xDpi = DpiFromPerInch(cinfo.X_density);
    *yDpi = DpiFromPerInch(cinfo.Y_density);
    return;
  }
  if (density && cinfo.density_unit == 2) {
    *xDpi = DpiFromPerMetre(cinfo.X_density * 100.0);
    *yDpi = DpiFromPerMetre(cinfo.Y_density * 100.0);
    return;
  }
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next)
    if (marker->marker == JPEG_APP0 + 1 && ExifResolution({marker->data, marker->data_length}, xDpi, yDpi)) return;
}

// CMYK as Adobe writes it (inverted) or as plain ink values, to B, G, R.
void CmykRowToBgr(const uint8_t* cmyk, int32_t width, bool inverted, uint8_t* bgr) {
  for (int32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// The body of a decode; only plain data lives here because a fatal error
// jumps out of it. `cmykRow` must hold 4 x width bytes when the picture is
// CMYK (sized by the caller after the header).
struct DecodeJob {
  std::span<const uint8_t> data;
  jpeg_source_mgr* source;  // when set, read from there instead of `data`
  PictureTarget* target;
  TqResult result;
  int32_t minWidth = 0;  // when set, the smallest reduced scale that still covers this size
  int32_t minHeight = 0;
};

// libjpeg-turbo decodes at n/8 of the size for n = 1..8 for a fraction of
// the work of a full decode; pick the smallest n whose picture still covers
// the size asked for.
void ChooseReducedScale(jpeg_decompress_struct& cinfo, int32_t minWidth, int32_t minHeight) {
  cinfo.scale_num = 8;
  cinfo.scale_denom = 8;
  for (unsigned n = 1; n < 8; ++n) {
    const uint64_t w = (uint64_t{cinfo.image_width} * n + 7) / 8, h = (uint64_t{cinfo.image_height} * n + 7) / 8;
    if (w >= static_cast<uint64_t>(minWidth) && h >= static_cast<uint64_t>(minHeight)) {
      cinfo.scale_num = n;
      break;
    }
  }
}

bool ReadHeader(jpeg_decompress_struct& cinfo, std::span<const uint8_t> data, jpeg_source_mgr* source = nullptr) {
  if (source) cinfo.src = source;
  else jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);  // Exif, for its resolution
  return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

void RunDecode(jpeg_decompress_struct& cinfo, ErrorState& errors, DecodeJob& job) {
  if (!ReadHeader(cinfo, job.data, job.source)) return;
  InsertStandardHuffmanTables(&cinfo);
  PixelLayout layout = PixelLayout::kBgr24;
  int32_t autoType = TQ_IMAGE_COLOR;
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cinfo.num_components == 1) {
    cinfo.out_color_space = JCS_GRAYSCALE;
    layout = PixelLayout::kGrey8;
    autoType = TQ_IMAGE_GRAY;
  } else if (cmyk) {
    cinfo.out_color_space = JCS_CMYK;
  } else {
    cinfo.out_color_space = JCS_EXT_BGR;
  }
  if (cinfo.image_width > static_cast<JDIMENSION>(INT32_MAX) ||
      cinfo.image_height > static_cast<JDIMENSION>(INT32_MAX))
    return;
  int32_t xDpi, yDpi;
  DensityToDpi(cinfo, &xDpi, &yDpi);
  PictureTarget& target = *job.target;
  if (job.minWidth > 0 && job.minHeight > 0) ChooseReducedScale(cinfo, job.minWidth, job.minHeight);
  jpeg_calc_output_dimensions(&cinfo);
  const auto width = static_cast<int32_t>(cinfo.output_width), height = static_cast<int32_t>(cinfo.output_height);
  if (TqResult r = target.Begin(width, height, layout, autoType, xDpi, yDpi)) {
    job.result = r;
    return;
  }
  jpeg_start_decompress(&cinfo);
  if (static_cast<int32_t>(cinfo.output_width) != width || static_cast<int32_t>(cinfo.output_height) != height)
    return;
  // Scratch for CMYK rows comes from libjpeg's own pool, freed with cinfo.
  JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                          static_cast<JDIMENSION>(width) * 4, 1)
                            : nullptr;
  const bool inverted = cinfo.saw_Adobe_marker;
  constexpr int kBatch = 16;
  JSAMPROW rows[kBatch];
  while (cinfo.output_scanline < cinfo.output_height) {
    const auto y = static_cast<int32_t>(cinfo.output_scanline);
    if (cmyk) {
      if (jpeg_read_scanlines(&cinfo, cmykRow, 1) != 1) return;
      CmykRowToBgr(cmykRow[0], width, inverted, target.Row(y));
      target.Commit(y);
    } else if (target.Direct()) {
      const int count = std::min<int>(kBatch, height - y);
      for (int i = 0; i < count; ++i) rows[i] = target.Row(y + i);
      if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return;
    } else {
      rows[0] = target.Row(y);
      if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) return;
      target.Commit(y);
    }
  }
  jpeg_finish_decompress(&cinfo);
  job.result = errors.corrupt ? TQ_E_NOT_DECODABLE : TQ_OK;
}

TqResult Run(DecodeJob job) {
  jpeg_decompress_struct cinfo;
  ErrorState errors;
  InstallErrors(errors);
  cinfo.err = &errors.manager;
  jpeg_create_decompress(&cinfo);
  if (setjmp(errors.jump) == 0) RunDecode(cinfo, errors, job);
  else job.result = job.result == TQ_OK ? TQ_E_NOT_DECODABLE : job.result;
  jpeg_destroy_decompress(&cinfo);
  return job.result;
}

TqResult Decode(std::span<const uint8_t> data, PictureTarget& target, int32_t minWidth = 0, int32_t minHeight = 0) {
  if (data.size() < 4 || data.size() > ULONG_MAX) return TQ_E_NOT_DECODABLE;
  return Run(DecodeJob{data, nullptr, &target, TQ_E_NOT_DECODABLE, minWidth, minHeight});
}

// A file as libjpeg's data source: its head first, then a buffer at a time.
// The end of the file reads as an end-of-image marker after a warning, as
// libjpeg's memory source does, so a file cut short is a corrupt picture.
struct FileSource {
  jpeg_source_mgr manager;
  PictureFileReader* file;
  uint64_t next;  // file offset of the byte after those handed over
  JOCTET buffer[64 * 1024];
};

void StartFile(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<FileSource*>(cinfo->src);
  const std::span<const uint8_t> head = source->file->Head();
  source->manager.next_input_byte = head.data();
  source->manager.bytes_in_buffer = head.size();
  source->next = head.size();
}

boolean FillFromFile(j_decompress_ptr cinfo) {
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  auto* source = reinterpret_cast<FileSource*>(cinfo->src);
  const size_t got = source->file->ReadAt(source->next, source->buffer, sizeof source->buffer);
  source->next += got;
  if (got == 0) {
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

void SkipInFile(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& manager = *cinfo->src;
  if (count <= 0) return;
  while (static_cast<size_t>(count) > manager.bytes_in_buffer) {
    count -= static_cast<long>(manager.bytes_in_buffer);
    manager.fill_input_buffer(cinfo);
  }
  manager.next_input_byte += count;
  manager.bytes_in_buffer -= static_cast<size_t>(count);
}

void EndFile(j_decompress_ptr) {}

// The encoder's output goes to the sink a buffer at a time.
struct SinkDestination {
  jpeg_destination_mgr manager;
  ByteSink* sink;
  bool failed = false;
  JOCTET buffer[64 * 1024];
};

void StartSink(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = sizeof destination->buffer;
}

void Drain(j_compress_ptr cinfo, size_t count) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  if (!destination->sink->Write(destination->buffer, count)) {
    destination->failed = true;
    ERREXIT(cinfo, JERR_FILE_WRITE);
  }
}

boolean DrainFullBuffer(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  Drain(cinfo, sizeof destination->buffer);  // libjpeg hands over the whole buffer, whatever free_in_buffer says
  StartSink(cinfo);
  return TRUE;
}

void DrainRest(j_compress_ptr cinfo) {
  auto* destination = reinterpret_cast<SinkDestination*>(cinfo->dest);
  Drain(cinfo, sizeof destination->buffer - destination->manager.free_in_buffer);
}

struct EncodeJob {
  const PixelSource* source;
  int32_t quality;
  SinkDestination* destination;
  bool done;
};

void RunEncode(jpeg_compress_struct& cinfo, EncodeJob& job) {
  const PixelSource& source = *job.source;
  job.destination->manager.init_destination = StartSink;
  job.destination->manager.empty_output_buffer = DrainFullBuffer;
  job.destination->manager.term_destination = DrainRest;
  cinfo.dest = &job.destination->manager;
  cinfo.image_width = static_cast<JDIMENSION>(source.width);
  cinfo.image_height = static_cast<JDIMENSION>(source.height);
  switch (source.layout) {
    case PixelLayout::kGrey8:
      cinfo.input_components = 1;
      cinfo.in_color_space = JCS_GRAYSCALE;
      break;
    case PixelLayout::kBgra32:  // alpha is not kept by JPEG; the colour is
      cinfo.input_components = 4;
      cinfo.in_color_space = JCS_EXT_BGRX;
      break;
    default:
      cinfo.input_components = 3;
      cinfo.in_color_space = JCS_EXT_BGR;
      break;
  }
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;
  cinfo.X_density = static_cast<UINT16>(std::clamp(source.xDpi, 1, 65535));
  cinfo.Y_density = static_cast<UINT16>(std::clamp(source.yDpi, 1, 65535));
  jpeg_start_compress(&cinfo, TRUE);
  constexpr int kBatch = 16;
  JSAMPROW rows[kBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    const auto y = static_cast<int32_t>(cinfo.next_scanline);
    const int count = std::min<int>(kBatch, source.height - y);
    for (int i = 0; i < count; ++i) rows[i] = const_cast<JSAMPROW>(source.Row(y + i));
    jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
  }
  jpeg_finish_compress(&cinfo);
  job.done = true;
}

// The jump target in a frame of its own, so nothing of the caller's is live
// across the jump.
void RunEncodeGuarded(jpeg_compress_struct& cinfo, ErrorState& errors, EncodeJob& job) {
  if (setjmp(errors.jump) == 0) RunEncode(cinfo, job);
}

}  // namespace

TqResult DecodeJpeg(std::span<const uint8_t> data, PictureTarget& target) { return Decode(data, target); }

TqResult DecodeJpegFile(PictureFileReader& file, PictureTarget& target) {
  if (file.Size() < 4) return TQ_E_NOT_DECODABLE;
  auto source = std::make_unique<FileSource>();
  source->manager.init_source = StartFile;
  source->manager.fill_input_buffer = FillFromFile;
  source->manager.skip_input_data = SkipInFile;
  source->manager.resync_to_restart = jpeg_resync_to_restart;
  source->manager.term_source = EndFile;
  source->manager.bytes_in_buffer = 0;
  source->manager.next_input_byte = nullptr;
  source->file = &file;
  source->next = 0;
  return Run(DecodeJob{{}, &source->manager, &target, TQ_E_NOT_DECODABLE, 0, 0});
}

TqResult EncodeJpeg(const PixelSource& source, int32_t quality, ByteSink& out) {
  jpeg_compress_struct cinfo;
  ErrorState errors;
  InstallErrors(errors);
  cinfo.err = &errors.manager;
  auto destination = std::make_unique<SinkDestination>();
  destination->sink = &out;
  EncodeJob job{&source, quality == 0 ? kDefaultQuality : quality, destination.get(), false};
  jpeg_create_compress(&cinfo);
  RunEncodeGuarded(cinfo, errors, job);
  jpeg_destroy_compress(&cinfo);
  if (job.done) return TQ_OK;
  return destination->failed ? out.Failure() : TQ_E_IO;
}

bool ProbeJpegHeader(std::span<const uint8_t> data, JpegHeader* header) {
  if (!header || data.size() < 4 || data.size() > ULONG_MAX) return false;
  jpeg_decompress_struct cinfo;
  ErrorState errors;
  InstallErrors(errors);
  cinfo.err = &errors.manager;
  jpeg_create_decompress(&cinfo);
  bool ok = false;
  if (setjmp(errors.jump) == 0 && ReadHeader(cinfo, data) && cinfo.image_width <= INT32_MAX &&
      cinfo.image_height <= INT32_MAX) {
    header->width = static_cast<int32_t>(cinfo.image_width);
    header->height = static_cast<int32_t>(cinfo.image_height);
    header->components = cinfo.num_components;
    header->progressive = cinfo.progressive_mode;
    DensityToDpi(cinfo, &header->xDpi, &header->yDpi);
    ok = true;
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

TqResult EncodeJpeg(const TqImageRec& image, int32_t quality, std::vector<uint8_t>& out) {
  if (quality < 0 || quality > 100) return TQ_E_BAD_ARGUMENT;
  VectorSink sink(out);
  return EncodeJpeg(SourceOf(image), quality, sink);
}

TqResult DecodeJpegFrame(std::span<const uint8_t> data, int32_t type, TqImageRec** out) {
  if (!out || type < TQ_IMAGE_AUTO || type > TQ_IMAGE_GRAY) return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForImage(type);
  if (TqResult r = Decode(data, target)) return r;
  *out = target.TakeImage();
  return TQ_OK;
}

TqResult DecodeJpegFrameInto(std::span<const uint8_t> data, TqImageRec& target) {
  PictureTarget into = PictureTarget::Into(target);
  return Decode(data, into);
}

TqResult DecodeJpegReduced(std::span<const uint8_t> data, int32_t minWidth, int32_t minHeight, int32_t type,
                           TqImageRec** out) {
  if (!out || type < TQ_IMAGE_AUTO || type > TQ_IMAGE_GRAY || minWidth <= 0 || minHeight <= 0)
    return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForImage(type);
  if (TqResult r = Decode(data, target, minWidth, minHeight)) return r;
  *out = target.TakeImage();
  return TQ_OK;
}

}  // namespace tq
