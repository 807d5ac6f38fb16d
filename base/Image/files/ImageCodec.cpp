// Dispatch of the image codecs by format, and the file and stream ends of
// decoding and encoding.
#include "Image/files/ImageCodec.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cctype>

#include "Image/files/FormatCodecs.h"
#include "Image/files/PictureFileReader.h"
#include "Image/document/PdfDocument.h"
#include "Image/files/TiffCodec.h"
#include "platform/AtomicFile.h"

namespace tq {
namespace {

// True only when data holds at least as many bytes as the signature and they match, so short data
// is never read past its end.
bool StartsWith(std::span<const uint8_t> data, std::initializer_list<uint8_t> magic) {
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

// Extension of the last path component, from its last '.', lower-cased.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "/a.b/scan" has no extension, while
  // "/a/SCAN.Bmp" gives ".bmp".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Single-image formats accept only page 0 and give 3 for any other page. GIF and TIFF pass the
// page on, and unknown data gives 5.
TqResult DecodeWith(std::span<const uint8_t> data, int32_t page, PictureTarget& target) {
  switch (SniffImageFormat(data)) {
    case ImageFormat::kBmp: return page == 0 ? DecodeBmp(data, target) : TQ_E_BAD_ARGUMENT;
    case ImageFormat::kJpeg: return page == 0 ? DecodeJpeg(data, target) : TQ_E_BAD_ARGUMENT;
    case ImageFormat::kPng: return page == 0 ? DecodePng(data, target) : TQ_E_BAD_ARGUMENT;
    case ImageFormat::kGif: return DecodeGif(data, page, target);
    case ImageFormat::kTiff: return DecodeTiff(data, page, target);
    case ImageFormat::kNone: break;
  }
  return TQ_E_NOT_DECODABLE;
}

bool ValidType(int32_t type) { return type >= TQ_IMAGE_AUTO && type <= TQ_IMAGE_GRAY; }

// *out is written only after the decoder succeeded, so it stays untouched on any failure.
TqResult DecodeIntoImage(std::span<const uint8_t> data, int32_t page, int32_t type, TqImageRec** out) {
  if (!out || !ValidType(type)) return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForImage(type);
  if (TqResult r = DecodeWith(data, page, target)) return r;
  *out = target.TakeImage();
  return TQ_OK;
}

TqResult DecodeIntoAlpha(std::span<const uint8_t> data, int32_t page, TqAlphaImageRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForAlphaImage();
  if (TqResult r = DecodeWith(data, page, target)) return r;
  *out = target.TakeAlphaImage();
  return TQ_OK;
}

// JPEG and BMP files are decoded as they are read; other formats are read
// whole first. An unreadable file is as undecodable as a bad one.
TqResult DecodeFile(const wchar_t* path, PictureTarget& target) {
  if (!path || !*path) return TQ_E_BAD_ARGUMENT;
  PictureFileReader file;
  if (TqResult r = file.Open(NativePath(path))) return r;
  // The format is sniffed from the leading bytes that Open read. Only JPEG and BMP decode from the
  // open file.
  switch (SniffImageFormat(file.Head())) {
    case ImageFormat::kJpeg: return DecodeJpegFile(file, target);
    case ImageFormat::kBmp: return DecodeBmpFile(file, target);
    default: break;
  }
  std::vector<uint8_t> bytes;
  if (TqResult r = file.ReadAll(bytes)) return r;
  // Every other format is decoded from the whole read buffer, always at page 0.
  return DecodeWith(bytes, 0, target);
}

// TIFF pages are made in memory (libtiff seeks back into what it wrote) and
// then handed to the sink; the other formats stream into it.
template <typename Image>
TqResult Encode(const Image& image, ImageFormat format, int32_t quality, ByteSink& out) {
  // Quality is checked for every format before encoding. A std::bad_alloc from any encoder becomes
  // 7, and a format outside the switch falls through to 3.
  if (quality < 0 || quality > 100) return TQ_E_BAD_ARGUMENT;
  const PixelSource source = SourceOf(image);
  try {
    switch (format) {
      case ImageFormat::kBmp: return EncodeBmp(source, out);
      case ImageFormat::kJpeg: return EncodeJpeg(source, quality, out);
      case ImageFormat::kPng: return EncodePng(source, out);
      case ImageFormat::kGif: return EncodeGif(source, out);
      case ImageFormat::kTiff: return EncodeTiff(image, out);
      case ImageFormat::kNone: break;
    }
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  return TQ_E_BAD_ARGUMENT;
}

template <typename Image>
TqResult Encode(const Image& image, ImageFormat format, int32_t quality, std::vector<uint8_t>& out) {
  VectorSink sink(out);
  return Encode(image, format, quality, sink);
}

TqResult WritePdfPage(const TqImageRec& image, const std::string& path, int32_t quality) {
  return WritePdfImageFile(image, path, quality);
}
TqResult WritePdfPage(const TqAlphaImageRec& image, const std::string& path, int32_t quality) {
  return WritePdfAlphaImageFile(image, path, quality);
}

template <typename Image>
TqResult EncodeToFile(const Image* image, const wchar_t* path, int32_t quality) {
  if (!image || !path || quality < 0 || quality > 100) return TQ_E_BAD_ARGUMENT;
  const std::string native = NativePath(path);
  // A PDF is checked first because FormatOfPath gives kNone for ".pdf".
  if (IsPdfPath(native)) return WritePdfPage(*image, native, quality);
  const ImageFormat format = FormatOfPath(native);
  if (format == ImageFormat::kNone) return TQ_E_BAD_ARGUMENT;
  // Straight to disk: the encoded picture is never held whole in memory.
  if (format == ImageFormat::kTiff) {
    TiffWriter writer;
    if (TqResult r = writer.OpenFile(native)) return r;
    if (TqResult r = writer.AppendPage(*image)) return r;
    return writer.Finish();
  }
  platform::AtomicFile file(native);
  if (!file.Open()) return TQ_E_IO;
  FileSink sink(file);
  if (TqResult r = Encode(*image, format, quality, sink)) return r;  // the temporary file goes with `file`
  // Commit is reached only after the encoder succeeded.
  return file.Commit() ? TQ_OK : TQ_E_IO;
}

template <typename Image>
TqResult EncodeToStream(const Image* image, TqStreamRec* stream, int32_t format, int32_t quality) {
  // The codes 1..5 are the ImageFormat values, which is what the cast at the Encode call relies
  // on.
  if (!image || !stream || format < 1 || format > 5 || quality < 0 || quality > 100) return TQ_E_BAD_ARGUMENT;
  // Encoded straight into the stream, with room for the pixels as they are:
  // more than a compressed picture almost ever takes.
  const StreamFill fill =
      StartStreamFill(*stream, static_cast<size_t>(image->height) * static_cast<size_t>(image->widthStep) + 4096);
  BufferSink sink(fill.bytes);
  // The encoder's result is handed to FinishStreamFill together with the fill.
  return FinishStreamFill(*stream, fill, Encode(*image, static_cast<ImageFormat>(format), quality, sink));
}

}  // namespace

PixelSource SourceOf(const TqImageRec& image) {
  // TQ_IMAGE_GRAY maps to kGrey8 and every other type to kBgr24.
  return PixelSource{image.bits,     image.width,
                     image.height,   image.widthStep,
                     image.type == TQ_IMAGE_GRAY ? PixelLayout::kGrey8 : PixelLayout::kBgr24,
                     image.xDpi,     image.yDpi};
}

PixelSource SourceOf(const TqAlphaImageRec& image) {
  return PixelSource{image.bits, image.width, image.height, image.widthStep, PixelLayout::kBgra32,
                     image.xDpi, image.yDpi};
}

// GIF needs the full six-byte signature of version 87a or 89a. TIFF is accepted in both byte
// orders, "II" followed by 42 and "MM" followed by 42.
ImageFormat SniffImageFormat(std::span<const uint8_t> data) {
  if (StartsWith(data, {'B', 'M'})) return ImageFormat::kBmp;
  if (StartsWith(data, {0xff, 0xd8, 0xff})) return ImageFormat::kJpeg;
  if (StartsWith(data, {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a})) return ImageFormat::kPng;
  if (StartsWith(data, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(data, {'G', 'I', 'F', '8', '9', 'a'}))
    return ImageFormat::kGif;
  if (StartsWith(data, {'I', 'I', 42, 0}) || StartsWith(data, {'M', 'M', 0, 42})) return ImageFormat::kTiff;
  return ImageFormat::kNone;
}

ImageFormat FormatOfPath(const std::string& path) {
  const std::string extension = ExtensionOf(path);
  // The extension is already lower-cased, so ".JPG" matches here.
  if (extension == ".bmp" || extension == ".dib" || extension == ".rle") return ImageFormat::kBmp;
  if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe" || extension == ".jfif")
    return ImageFormat::kJpeg;
  if (extension == ".png") return ImageFormat::kPng;
  if (extension == ".tif" || extension == ".tiff") return ImageFormat::kTiff;
  if (extension == ".gif") return ImageFormat::kGif;
  return ImageFormat::kNone;
}

bool IsPdfPath(const std::string& path) { return ExtensionOf(path) == ".pdf"; }

TqResult ReadPictureFile(const std::string& path, std::vector<uint8_t>& bytes) {
  PictureFileReader file;
  if (TqResult r = file.Open(path)) return r;
  return file.ReadAll(bytes);
}

std::string NativePath(const wchar_t* path) {
  if (!path) return {};
  // Converted through Qt: QString from the wide characters, then QFile::encodeName into the file
  // system's bytes.
  return QFile::encodeName(QString::fromWCharArray(path)).toStdString();
}

TqResult DecodeImageMemory(std::span<const uint8_t> data, int32_t type, TqImageRec** out) {
  return DecodeIntoImage(data, 0, type, out);
}

TqResult DecodeAlphaImageMemory(std::span<const uint8_t> data, TqAlphaImageRec** out) {
  return DecodeIntoAlpha(data, 0, out);
}

TqResult DecodeImageFile(const wchar_t* path, int32_t type, TqImageRec** out) {
  if (!out || !ValidType(type)) return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForImage(type);
  if (TqResult r = DecodeFile(path, target)) return r;
  *out = target.TakeImage();
  return TQ_OK;
}

TqResult DecodeAlphaImageFile(const wchar_t* path, TqAlphaImageRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  PictureTarget target = PictureTarget::ForAlphaImage();
  if (TqResult r = DecodeFile(path, target)) return r;
  *out = target.TakeAlphaImage();
  return TQ_OK;
}

TqResult DecodeImageStream(TqStreamRec* stream, int32_t type, TqImageRec** out) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  // The stream's bytes are decoded through the memory path at page 0.
  return DecodeImageMemory(StreamBytes(*stream), type, out);
}

TqResult DecodeAlphaImageStream(TqStreamRec* stream, TqAlphaImageRec** out) {
  if (!stream) return TQ_E_BAD_ARGUMENT;
  return DecodeAlphaImageMemory(StreamBytes(*stream), out);
}

int32_t CountImagePages(std::span<const uint8_t> data) {
  switch (SniffImageFormat(data)) {
    case ImageFormat::kTiff: return CountTiffPages(data);
    case ImageFormat::kGif: return CountGifFrames(data);
    case ImageFormat::kNone: return 0;
    default: {
      // One page, once its header says the decoder can make it.
      PictureTarget header = PictureTarget::ForHeader();
      // Decoding into a header-only target returns kHeaderAccepted when the header was taken, and
      // only that result counts as one page.
      return DecodeWith(data, 0, header) == kHeaderAccepted ? 1 : 0;
    }
  }
}

TqResult DecodeImagePage(std::span<const uint8_t> data, int32_t index, int32_t type, TqImageRec** out) {
  // Only negative indexes are refused here. An index past the last page is left to the format's
  // decoder.
  if (index < 0) return TQ_E_BAD_ARGUMENT;
  return DecodeIntoImage(data, index, type, out);
}

TqResult DecodeAlphaImagePage(std::span<const uint8_t> data, int32_t index, TqAlphaImageRec** out) {
  if (index < 0) return TQ_E_BAD_ARGUMENT;
  return DecodeIntoAlpha(data, index, out);
}

TqResult EncodeImageMemory(const TqImageRec& image, ImageFormat format, int32_t quality, std::vector<uint8_t>& out) {
  return Encode(image, format, quality, out);
}

TqResult EncodeAlphaImageMemory(const TqAlphaImageRec& image, ImageFormat format, int32_t quality,
                                std::vector<uint8_t>& out) {
  return Encode(image, format, quality, out);
}

TqResult EncodeImageFile(const TqImageRec* image, const wchar_t* path, int32_t quality) {
  return EncodeToFile(image, path, quality);
}

TqResult EncodeAlphaImageFile(const TqAlphaImageRec* image, const wchar_t* path, int32_t quality) {
  return EncodeToFile(image, path, quality);
}

TqResult EncodeImageStream(const TqImageRec* image, TqStreamRec* stream, int32_t format, int32_t quality) {
  return EncodeToStream(image, stream, format, quality);
}

TqResult EncodeAlphaImageStream(const TqAlphaImageRec* image, TqStreamRec* stream, int32_t format, int32_t quality) {
  return EncodeToStream(image, stream, format, quality);
}

}  // namespace tq
