/*
 * Builds synthetic pictures for the image benchmarks as owned records that free themselves.
 * MakePagePhoto draws a light page with lines of dark text on a patterned desk, with lighting
 * falloff and small noise. MakeNoisyPicture adds heavy noise to that photo, and MakeA4Page renders
 * the desk scene instead. MakeSample picks one of these by name. Any of them returns null when the
 * record cannot be made.
 */
#include "image_bench_pictures.h"

#include <algorithm>
#include <cmath>

#include "Image/scene/DeskScene.h"

namespace imgbench {

Image MakePagePhoto(int32_t width, int32_t height, int32_t type) {
  TqImageRec* record = nullptr;
  if (tq::CreateImageRecord(width, height, type, 300, 300, &record) != TQ_OK) return nullptr;
  Image image(record);
  const int32_t bpp = tq::BytesPerPixel(*image);
  uint32_t noise = 12345;
  // Page margins inside the frame; for 4160 x 3120 they are left 520, right 3744, top 312, bottom
  // 2860, and line is 52 rows.
  const int32_t left = width / 8, right = width - width / 10, top = height / 10, bottom = height - height / 12;
  const int32_t line = std::max(8, height / 60);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int32_t x = 0; x < width; ++x) {
      // Linear congruential step; its top 4 bits minus 8 give a jitter from -8 to 7.
      noise = noise * 1664525u + 1013904223u;
      const int jitter = static_cast<int>(noise >> 28) - 8;
      const bool page = x >= left && x < right && y >= top && y < bottom;
      // Text: short words on evenly spaced lines inside the page margins.
      const bool text = page && x > left + 80 && x < right - 80 && y > top + 100 && y < bottom - 100 &&
                        (y - top) % line < line / 3 && ((x / 23) * 7 + (y / line) * 3) % 5 != 0;
      // Brightness is 1 at the centre, falling to about 0.82 in the corners.
      const double light = 1.0 - 0.25 * std::hypot(double(x) / width - 0.5, double(y) / height - 0.5);
      int b, g, r;
      if (text) {
        b = 40, g = 35, r = 30;
      } else if (page) {
        b = static_cast<int>(225 * light), g = static_cast<int>(228 * light), r = static_cast<int>(230 * light);
      } else {
        b = 60 + (x / 7 + y / 5) % 20, g = 70 + (x / 5) % 15, r = 90 + (y / 9) % 25;
      }
      uint8_t* p = row + x * bpp;
      if (bpp == 1) {
        // One-byte pixels get a weighted grey; the weights add up to 256, so the division keeps
        // the 0 to 255 range.
        p[0] = static_cast<uint8_t>(std::clamp((76 * r + 150 * g + 30 * b) / 256 + jitter, 0, 255));
      } else {
        // Colour pixels are stored blue, green, red.
        p[0] = static_cast<uint8_t>(std::clamp(b + jitter, 0, 255));
        p[1] = static_cast<uint8_t>(std::clamp(g + jitter, 0, 255));
        p[2] = static_cast<uint8_t>(std::clamp(r + jitter, 0, 255));
      }
    }
  }
  return image;
}

Image MakeA4Page(uint32_t seed) {
  tq::scene::SceneParams p;
  p.width = 2480;
  p.height = 3508;
  p.dpi = 300;
  p.seed = seed;
  // One sheet centred in the frame.
  p.sheets.push_back(tq::scene::Sheet{2300, 3300, tq::scene::SheetPose{1240, 1754, 0.4}});
  TqImageRec* image = nullptr;
  if (tq::scene::RenderSceneImage(p, 0, &image) != TQ_OK) return nullptr;
  return Image(image);
}

Image MakeNoisyPicture(int32_t width, int32_t height, uint32_t seed) {
  Image image = MakePagePhoto(width, height, TQ_IMAGE_COLOR);
  if (!image) return nullptr;
  // Only the pixel bytes of each row are noised, not any padding up to the row stride.
  const int32_t bytes = width * tq::BytesPerPixel(*image);
  uint32_t noise = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = tq::PictureRow(*image, y);
    for (int32_t x = 0; x < bytes; ++x) {
      // Xorshift step; the +1 in its seed keeps seed 0 from starting at zero, which xorshift would
      // never leave.
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      // noise % 81 - 40 shifts each byte by -40 to 40.
      row[x] = static_cast<uint8_t>(std::clamp(row[x] + static_cast<int>(noise % 81) - 40, 0, 255));
    }
  }
  return image;
}

Image MakeSample(const std::string& kind, uint32_t seed) {
  if (kind == "camera") return MakePagePhoto(kCameraWidth, kCameraHeight, TQ_IMAGE_COLOR);
  if (kind == "a4") return MakeA4Page(seed);
  if (kind == "noisy") return MakeNoisyPicture(kCameraWidth, kCameraHeight, seed);
  return nullptr;
}

}  // namespace imgbench
