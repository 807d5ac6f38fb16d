/*
 * Loads a strip's shared icons from registered PNG resources and makes tile pictures: image files
 * are decoded (JPEGs at a reduced scale) and fitted into the thumbnail box, while other kinds get
 * their icon. ScaleBottomUp is the common scaler, used for thumbnails here and by the painter; it
 * takes bottom-up rows of 1, 3 or 4 bytes and returns a top-down QImage. MakeTilePicture is the
 * slow path meant for the loader thread, and PlaceholderPicture is the cheap one.
 */
#include "display/thumbnail/ThumbnailPicture.h"

#include <QByteArray>
#include <algorithm>
#include <opencv2/imgproc.hpp>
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
  // Registers ids 128 through 137 once per process: the kind icons count up from 128, and the two
  // check-box pictures sit at 136 and 137.
  std::call_once(once, [] {
    for (uint32_t id = kFirstIconId; id <= kClearId; ++id)
      platform::RegisterResource(platform::kTqBaseModule, id, QStringLiteral(":/TqBase/thumbnail/%1.png").arg(id));
  });
}

QImage LoadIcon(uint32_t id) {
  QByteArray bytes;
  // A missing resource or an undecodable PNG yields a null image, which painting skips.
  if (!platform::LoadResource(platform::kTqBaseModule, id, &bytes)) return {};
  QImage image;
  if (!image.loadFromData(bytes, "PNG")) return {};
  // Premultiplied, so that painting blends by the icon's own alpha.
  return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : image.convertToFormat(QImage::Format_RGB32);
}

int32_t Channels(const TqImageRec& image) { return image.type == TQ_IMAGE_GRAY ? 1 : 3; }
int32_t Channels(const TqAlphaImageRec&) { return 4; }

template <typename Record>
QImage Thumbnail(const Record& image) {
  // The box offset cancels out, so only its size matters; max(1, ...) keeps a very thin image at
  // one pixel or more, because resize refuses a zero target size.
  const Rect fitted = FitRect(image.width, image.height, {5, 5, 5 + kPictureBoxWidth, 5 + kPictureBoxHeight});
  return ScaleBottomUp(image.bits, image.width, image.height, image.widthStep, Channels(image),
                       std::max(1, fitted.Width()), std::max(1, fitted.Height()));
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
  // An unreadable file gives a null picture, which MakeTilePicture replaces with the image icon.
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

QImage ScaleBottomUp(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t channels,
                     int32_t toWidth, int32_t toHeight) {
  const cv::Mat source(height, width, CV_8UC(channels), const_cast<uint8_t*>(bits), static_cast<size_t>(stride));
  cv::Mat scaled;
  // Area averaging is used only when neither side grows: 1000x600 to 226x136 shrinks both, but
  // 100x50 to 226x113 enlarges and uses linear interpolation.
  const bool shrinking = toWidth <= width && toHeight <= height;
  cv::resize(source, scaled, cv::Size(toWidth, toHeight), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
  // Flipping the rows turns bottom-up storage into the top-down order that QImage uses.
  cv::flip(scaled, scaled, 0);
  QImage picture(toWidth, toHeight, channels == 4 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (picture.isNull()) return {};
  // Wraps the QImage's own pixels, so the conversions below write straight into the result.
  cv::Mat target(toHeight, toWidth, CV_8UC4, picture.bits(), static_cast<size_t>(picture.bytesPerLine()));
  if (channels == 1) {
    cv::cvtColor(scaled, target, cv::COLOR_GRAY2BGRA);
  } else if (channels == 3) {
    cv::cvtColor(scaled, target, cv::COLOR_BGR2BGRA);
  } else {
    // Premultiplied, so that painting blends by the picture's own alpha.
    for (int32_t y = 0; y < toHeight; ++y) {
      const uint8_t* from = scaled.ptr<uint8_t>(y);
      uint8_t* to = target.ptr<uint8_t>(y);
      for (int32_t x = 0; x < 4 * toWidth; x += 4) {
        const unsigned alpha = from[x + 3];
        // Premultiplies with truncation: blue 200 at alpha 128 becomes 200 x 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) to[x + c] = static_cast<uint8_t>(from[x + c] * alpha / 255);
        to[x + 3] = static_cast<uint8_t>(alpha);
      }
    }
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
