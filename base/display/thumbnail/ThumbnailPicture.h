#pragma once
// The pictures of tiles: the shared icons of a strip and the scaled copies
// of image files that the loader makes.
#include <QImage>
#include <array>
#include <string>

#include "display/thumbnail/ThumbnailFileKind.h"

namespace tq::thumbnail {

// Picture size of a thumbnail: made once to fit this box, fitted into the
// tile when painted, so that zooming needs no new decoding.
constexpr int32_t kPictureBoxWidth = 226;
constexpr int32_t kPictureBoxHeight = 144;

// The icons every tile of a strip shares, and the check-box pictures. An
// icon whose resource is missing stays a null image.
struct StripIcons {
  std::array<QImage, kFileKindCount> kinds;
  QImage ticked;
  QImage clear;

  static StripIcons Load();
  const QImage& Of(FileKind kind) const { return kinds[static_cast<int>(kind)]; }
};

// The icon a new tile shows until the loader has made its picture.
const QImage& PlaceholderPicture(const StripIcons& icons, const std::wstring& path);
// The final picture: a scaled copy for image files (the image icon when
// decoding fails), the kind's icon otherwise. Slow for images: loader only.
QImage MakeTilePicture(const StripIcons& icons, const std::wstring& path);
// A decoded picture of the file fitted into the thumbnail box (never
// enlarged), premultiplied where it has alpha; null when it does not decode.
QImage MakeImageThumbnail(const std::wstring& path);

// Pixels stored bottom-up (as images keep them), 1, 3 (B, G, R) or 4
// (B, G, R, straight A) bytes each, scaled to width x height into a top-down
// picture: RGB32, or premultiplied ARGB32 for 4 channels. Scaling averages
// the pixels each target pixel covers.
QImage ScaleBottomUp(const uint8_t* bits, int32_t width, int32_t height, int32_t stride, int32_t channels,
                     int32_t toWidth, int32_t toHeight);

}  // namespace tq::thumbnail
