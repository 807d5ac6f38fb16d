#include "display/thumbnail/ThumbnailPicture.h"

#include <QByteArray>
#include <mutex>
#include <vector>

#include "Image/files/ImageCodec.h"
#include "display/thumbnail/ThumbnailGeometry.h"
#include "platform/Resources.h"
#include "platform/Text.h"

namespace tq::thumbnail {
namespace {

constexpr uint32_t kFirstIconId = 128;
constexpr uint32_t kTickedId = 136;
constexpr uint32_t kClearId = 137;

void RegisterIconResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (uint32_t id = kFirstIconId; id <= kClearId; ++id)
      platform::RegisterResource(platform::kTqBaseModule, id, QStringLiteral(":/TqBase/thumbnail/%1.png").arg(id));
  });
}

QImage LoadIcon(uint32_t id) {
  QByteArray bytes;
  if (!platform::LoadResource(platform::kTqBaseModule, id, &bytes)) return {};
  QImage image;
  if (!image.loadFromData(bytes, "PNG")) return {};
  // Premultiplied, so that painting blends by the icon's own alpha.
  return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : image.convertToFormat(QImage::Format_RGB32);
}

// A view of a decoded image's rows. The rows are stored bottom-up, so the
// view shows the picture upside down; the caller flips its small result.
QImage UpsideDownView(const TqImageRec& image) {
  const QImage::Format format = image.type == TQ_IMAGE_GRAY ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
  return QImage(image.bits, image.width, image.height, image.widthStep, format);
}

QImage UpsideDownView(const TqAlphaImageRec& image) {
  return QImage(image.bits, image.width, image.height, image.widthStep, QImage::Format_ARGB32);
}

template <typename Record>
QImage Thumbnail(const Record& image) {
  const Rect fitted = FitRect(image.width, image.height, {5, 5, 5 + kPictureBoxWidth, 5 + kPictureBoxHeight});
  const int width = std::max(1, fitted.Width()), height = std::max(1, fitted.Height());
  QImage scaled = UpsideDownView(image).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.mirror(false, true);
  if (scaled.hasAlphaChannel()) return scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return scaled.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

StripIcons StripIcons::Load() {
  RegisterIconResources();
  StripIcons icons;
  for (int kind = 0; kind < kFileKindCount; ++kind) icons.kinds[kind] = LoadIcon(kFirstIconId + kind);
  icons.ticked = LoadIcon(kTickedId);
  icons.clear = LoadIcon(kClearId);
  return icons;
}

const QImage& PlaceholderPicture(const StripIcons& icons, const std::wstring& path) {
  return icons.Of(ClassifyPath(path));
}

QImage MakeImageThumbnail(const std::wstring& path) {
  std::vector<uint8_t> bytes;
  if (ReadPictureFile(platform::WideToUtf8(path), bytes) != TQ_OK) return {};
  const std::span<const uint8_t> data(bytes);
  QImage picture;
  if (SniffImageFormat(data) == ImageFormat::kJpeg) {
    // Decoding at a reduced scale is where a large photo's time goes away.
    TqImageRec* image = nullptr;
    if (DecodeJpegReduced(data, kPictureBoxWidth, kPictureBoxHeight, TQ_IMAGE_AUTO, &image) != TQ_OK) return {};
    picture = Thumbnail(*image);
    DeleteImageRecord(image);
  } else {
    TqAlphaImageRec* image = nullptr;
    if (DecodeAlphaImageMemory(data, &image) != TQ_OK) return {};
    picture = Thumbnail(*image);
    DeleteImageRecord(image);
  }
  return picture;
}

QImage MakeTilePicture(const StripIcons& icons, const std::wstring& path) {
  const FileKind kind = ClassifyPath(path);
  if (kind == FileKind::kImage) {
    QImage picture = MakeImageThumbnail(path);
    if (!picture.isNull()) return picture;
  }
  return icons.Of(kind);
}

}  // namespace tq::thumbnail
