// PNG through libpng. Every colour type and depth is read (palettes and
// transparency expanded, 16-bit samples scaled to 8); grey pictures stay one
// channel. Written as 8-bit grey, RGB or RGBA with the resolution in pHYs.
#include <png.h>

#include <cstring>

#include "Image/files/FormatCodecs.h"
#include "platform/Bitmap.h"

namespace tq {
namespace {

// libpng expects its error handler never to return; the long jump lands on the setjmp in DecodePng
// or EncodePng, and the job structs then hold whatever outcome was recorded before the failure.
[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Warnings are swallowed so libpng prints nothing, and they never stop a decode or encode.
void OnWarning(png_structp, png_const_charp) {}

struct MemoryInput {
  std::span<const uint8_t> data;
  size_t offset;
};

// Serves libpng's reads from the span. A request for more bytes than remain raises a libpng error,
// which jumps out instead of returning short data. Testing `size - offset < size` avoids adding to
// the offset. Example: 10 bytes, offset 8, request 4 gives 2 < 4, so the read fails.
void ReadFromMemory(png_structp png, png_bytep out, size_t size) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (input->data.size() - input->offset < size) png_error(png, "truncated");
  std::memcpy(out, input->data.data() + input->offset, size);
  input->offset += size;
}

// Everything a decode keeps across a possible jump out of libpng lives here,
// built before the jump point, so nothing is skipped on the way out.
struct DecodeJob {
  MemoryInput input;
  PictureTarget* target;
  // Stays "not decodable" unless RunDecode reaches its end or Begin returns its own code, so every
  // jump out of libpng reports that.
  TqResult result = TQ_E_NOT_DECODABLE;
  std::vector<uint8_t> whole;  // interlaced pictures are read whole first
  std::vector<png_bytep> rows;
};

// Palette pictures are judged by their colours, and grey pictures without a tRNS chunk by their
// depth. Grey with tRNS, and every other colour type, counts as colour.
int32_t AutoType(png_structp png, png_infop info, int colourType, int depth) {
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    // The palette's colours decide; its transparency is not looked at.
    png_colorp colours = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &colours, &count)) return TQ_IMAGE_COLOR;
    std::vector<PaletteEntry> palette(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) palette[i] = {colours[i].red, colours[i].green, colours[i].blue};
    return AutoTypeOfPalette(depth, palette);
  }
  if (colourType != PNG_COLOR_TYPE_GRAY || png_get_valid(png, info, PNG_INFO_tRNS)) return TQ_IMAGE_COLOR;
  return AutoTypeOfGrey(depth);
}

// Every transformation has to be set before png_read_update_info, so that the row size and layout
// read afterwards already reflect them.
void RunDecode(png_structp png, png_infop info, DecodeJob& job) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  const int32_t autoType = AutoType(png, info, colourType, depth);
  // The tRNS chunk is checked here, before png_set_expand turns it into an alpha channel.
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_expand(png);  // palettes to RGB, low grey depths to 8 bits, tRNS to alpha
  png_set_scale_16(png);
  PixelLayout layout = PixelLayout::kBgr24;
  const bool grey = colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
  // An alpha bit in the colour type, or a tRNS chunk, gives four bytes per pixel, BGRA.
  const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
  if (grey && !alpha) {
    layout = PixelLayout::kGrey8;
  } else {
    // There is no grey-with-alpha layout, so grey pictures that carry alpha are widened to RGB
    // first.
    if (grey) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    layout = alpha ? PixelLayout::kBgra32 : PixelLayout::kBgr24;
  }
  // Gives 7 passes for Adam7 interlacing and 1 otherwise. Every pass rereads all rows.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = 0;
  int32_t xDpi = kDefaultDpi, yDpi = kDefaultDpi;
  // Only resolutions in metres are converted. A pHYs chunk with an unknown unit gives only an
  // aspect ratio, so the default stays.
  if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER) {
    xDpi = DpiFromPerMetre(xPerMetre);
    yDpi = DpiFromPerMetre(yPerMetre);
  }
  if (width > INT32_MAX || height > INT32_MAX) return;
  PictureTarget& target = *job.target;
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  // Any nonzero result is handed back as it is, and no pixel is read. That covers 5 for a size
  // over the limit and kHeaderAccepted from a header-only target.
  if (TqResult r = target.Begin(w, h, layout, autoType, xDpi, yDpi)) {
    job.result = r;
    return;
  }
  // Checks that libpng's row width agrees with the chosen layout. Example: 100 pixels in kBgra32
  // must be 400 bytes.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * BytesPerPixel(layout)) return;
  // Each interlace pass fills in a row that already holds the earlier passes. When Row() is only
  // scratch memory those pixels would not survive, so the whole picture is read into job.whole
  // first and then Put row by row.
  if (passes > 1 && !target.Direct()) {
    const size_t rowBytes = png_get_rowbytes(png, info);
    job.whole.resize(rowBytes * height);
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) job.rows[y] = job.whole.data() + y * rowBytes;
    png_read_image(png, job.rows.data());
    for (int32_t y = 0; y < h; ++y) target.Put(y, job.rows[y]);
  } else {
    // With direct rows, the image's memory keeps the earlier passes between them. A non-interlaced
    // picture makes a single pass.
    for (int pass = 0; pass < passes; ++pass) {
      for (int32_t y = 0; y < h; ++y) {
        png_read_row(png, target.Row(y), nullptr);
        target.Commit(y);
      }
    }
  }
  // Reads the chunks after the pixels, so a file cut off before its end still fails through the
  // jump.
  png_read_end(png, nullptr);
  job.result = TQ_OK;
}

// `done` is set only after png_write_end. `sinkFailed` tells a refused sink write apart from a
// libpng failure.
struct EncodeJob {
  const PixelSource* source;
  ByteSink* sink;
  bool done = false;
  bool sinkFailed = false;
};

// A sink that refuses bytes is recorded here and then ends the encode through libpng's error path.
void WriteToSink(png_structp png, png_bytep data, size_t size) {
  auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
  if (!job->sink->Write(data, size)) {
    job->sinkFailed = true;
    png_error(png, "write failed");
  }
}

// Giving an empty flush keeps libpng from installing its default flush, which treats the I/O
// pointer as a stdio file.
void FlushNothing(png_structp) {}

void RunEncode(png_structp png, png_infop info, EncodeJob& job) {
  const PixelSource& source = *job.source;
  png_set_write_fn(png, &job, WriteToSink, FlushNothing);
  // kGrey8 becomes grey, kBgra32 becomes RGBA, and any other layout becomes RGB. Samples are
  // always 8 bits.
  const int colourType = source.layout == PixelLayout::kGrey8    ? PNG_COLOR_TYPE_GRAY
                         : source.layout == PixelLayout::kBgra32 ? PNG_COLOR_TYPE_RGB_ALPHA
                                                                 : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(source.width), static_cast<png_uint_32>(source.height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, static_cast<png_uint_32>(platform::DpiToPelsPerMeter(source.xDpi)),
               static_cast<png_uint_32>(platform::DpiToPelsPerMeter(source.yDpi)), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // Set after png_write_info and before the rows, so that the source's B and R are swapped as each
  // row is written.
  if (colourType != PNG_COLOR_TYPE_GRAY) png_set_bgr(png);
  for (int32_t y = 0; y < source.height; ++y) png_write_row(png, source.Row(y));
  png_write_end(png, info);
  job.done = true;
}

}  // namespace

TqResult DecodePng(std::span<const uint8_t> data, PictureTarget& target) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return TQ_E_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return TQ_E_NO_MEMORY;
  }
  // png_set_user_limits bounds each side, capped at libpng's own ceiling. A header that claims
  // more then fails inside libpng, before Begin applies the total pixel limit.
  const int64_t side = std::min<int64_t>(DecodePixelLimit(), PNG_USER_WIDTH_MAX);
  png_set_user_limits(png, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side));
  DecodeJob job{{data, 0}, &target, TQ_E_NOT_DECODABLE, {}, {}};
  png_set_read_fn(png, &job.input, ReadFromMemory);
  // bad_alloc from the vectors here or from the target becomes "no memory". These exceptions come
  // from this file's own calls, not from inside libpng callbacks.
  try {
    if (setjmp(png_jmpbuf(png)) == 0) RunDecode(png, info, job);
  } catch (const std::exception&) {
    job.result = TQ_E_NO_MEMORY;
  }
  // Reached both after a normal return and after a jump, so the libpng structs are always freed.
  png_destroy_read_struct(&png, &info, nullptr);
  return job.result;
}

TqResult EncodePng(const PixelSource& source, ByteSink& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return TQ_E_NO_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return TQ_E_NO_MEMORY;
  }
  EncodeJob job{&source, &out};
  if (setjmp(png_jmpbuf(png)) == 0) RunEncode(png, info, job);
  png_destroy_write_struct(&png, &info);
  // When the encode did not finish and the sink did not fail, libpng itself gave up, and that is
  // reported as an I/O failure.
  if (job.done) return TQ_OK;
  return job.sinkFailed ? out.Failure() : TQ_E_IO;
}

}  // namespace tq
