#include "Image/document/ImageDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "core/objects/StreamRecord.h"

namespace tq {
namespace {

bool QualityValid(int32_t quality) { return quality >= 0 && quality <= 100; }

// Pictures larger than this are not read into memory as a whole.
constexpr off_t kMaxReaderFileBytes = off_t{1} << 31;

struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  const int fd;
};

TqResult Adopt(TqImageWriterRec* record, TqImageWriterRec** out) {
  *out = record;
  return TQ_OK;
}

}  // namespace

TqResult StartImageDocument(const std::string& path, const TqImageRec& first, int32_t quality,
                            TqImageWriterRec** out) {
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  auto record = std::unique_ptr<TqImageWriterRec>(new (std::nothrow) TqImageWriterRec{});
  if (!record) return TQ_E_NO_MEMORY;
  if (IsPdfPath(path)) {
    record->pdf = std::make_unique<PdfDocument>();
    if (TqResult r = record->pdf->Open(path)) return r;
    if (TqResult r = record->pdf->AddImagePage(first, quality)) return r;  // the unfinished file is dropped
    return Adopt(record.release(), out);
  }
  if (FormatOfPath(path) != ImageFormat::kTiff) return TQ_E_BAD_ARGUMENT;
  record->tiff = std::make_unique<TiffWriter>();
  if (TqResult r = record->tiff->OpenFile(path)) return r;
  if (TqResult r = record->tiff->AppendPage(first)) return r;
  return Adopt(record.release(), out);
}

TqResult StartImageDocumentInStream(TqStreamRec* stream, int32_t format, const TqImageRec& first, int32_t quality,
                                    TqImageWriterRec** out) {
  if (format != static_cast<int32_t>(ImageFormat::kTiff) || !QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  auto record = std::unique_ptr<TqImageWriterRec>(new (std::nothrow) TqImageWriterRec{});
  if (!record) return TQ_E_NO_MEMORY;
  record->tiff = std::make_unique<TiffWriter>();
  if (TqResult r = record->tiff->OpenStream(stream)) return r;
  if (TqResult r = record->tiff->AppendPage(first)) return r;
  return Adopt(record.release(), out);
}

TqResult AppendImagePage(TqImageWriterRec& writer, const TqImageRec& image, int32_t quality) {
  if (!QualityValid(quality)) return TQ_E_BAD_ARGUMENT;
  if (writer.pdf) return writer.pdf->AddImagePage(image, quality);
  return writer.tiff->AppendPage(image);
}

TqResult FinishImageDocument(TqImageWriterRec* writer) {
  const TqResult result = writer->pdf ? writer->pdf->Close() : writer->tiff->Finish();
  delete writer;
  return result;
}

TqResult OpenImageReaderBytes(std::vector<uint8_t> bytes, TqImageReaderRec** out) {
  const int32_t pages = CountImagePages(bytes);
  if (pages <= 0) return TQ_E_NOT_DECODABLE;
  auto* record = new (std::nothrow) TqImageReaderRec{};
  if (!record) return TQ_E_NO_MEMORY;
  record->bytes = std::move(bytes);
  record->pages = pages;
  *out = record;
  return TQ_OK;
}

TqResult OpenImageReaderFile(const std::string& path, TqImageReaderRec** out) {
  // Without O_NONBLOCK a named pipe would block the open until some writer
  // came; only regular files are pictures here.
  const OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int fd = file.fd;
  if (fd < 0) return TQ_E_NOT_DECODABLE;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kMaxReaderFileBytes)
    return TQ_E_NOT_DECODABLE;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    return TQ_E_NO_MEMORY;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return TQ_E_NOT_DECODABLE;  // shrank or failed under us
    done += static_cast<size_t>(got);
  }
  return OpenImageReaderBytes(std::move(bytes), out);
}

}  // namespace tq
