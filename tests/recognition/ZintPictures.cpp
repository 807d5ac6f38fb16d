/*
 * Draws barcodes by running the external zint program into a temporary folder, then loads its PNG
 * through the SDK as a grey picture whose rows are reordered top-down. Pictures are cached per
 * symbology and scale behind a mutex, and the same reference is returned each time. Turned rotates
 * a picture exactly for quarter turns and bilinearly for other angles. GreyPage pastes pictures
 * onto a white SDK image, whose rows run bottom-up, clipping anything off the page.
 */
#include "ZintPictures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace recotest {
namespace {

// Runs zint with the arguments; true when it wrote its file.
bool RunZint(const std::vector<std::string>& arguments) {
  // execvp needs non-const char pointers, so they point into local copies that must outlive the
  // exec.
  std::vector<char*> argv;
  std::string program = "zint";
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // zint's notes on the ECI it chose go nowhere.
    freopen("/dev/null", "w", stderr);
    execvp("zint", argv.data());
    // _exit runs only if exec failed. It skips the parent's exit handlers, and 127 is above 2, so
    // the call counts as failed.
    _exit(127);
  }
  int status = 0;
  // A failing waitpid, as on an interrupted call, is simply retried.
  while (waitpid(child, &status, 0) < 0) {
  }
  // zint ends with 2 after a warning (the ECI of UTF-8 text) yet writes.
  return WIFEXITED(status) && WEXITSTATUS(status) <= 2;
}

GreyPicture LoadGrey(const std::string& path) {
  GreyPicture picture;
  TqImage image = nullptr;
  // A picture that fails to load stays empty, with width and height 0.
  if (TqLoadImage(std::filesystem::path(path).wstring().c_str(), TQ_IMAGE_GRAY, &image) != TQ_OK) return picture;
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageWidth(image, &picture.width);
  TqGetImageHeight(image, &picture.height);
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int32_t y = 0; y < picture.height; ++y)  // the image keeps its rows bottom-up
    std::copy_n(bits + static_cast<size_t>(picture.height - 1 - y) * stride, picture.width,
                picture.pixels.data() + static_cast<size_t>(y) * picture.width);
  TqDestroyImage(image);
  return picture;
}

}  // namespace

const std::vector<ZintSymbology>& ZintSymbologies() {
  static const std::vector<ZintSymbology> symbologies = {
      {"Code128", {"-b", "20"}, "TQ-128-ABC", L"TQ-128-ABC", TQ_BARCODE_CODE128},
      {"Code39", {"-b", "8"}, "TQ39", L"TQ39", TQ_BARCODE_CODE39},
      {"EAN13", {"-b", "13"}, "400638133393", L"4006381333931", TQ_BARCODE_EAN13},
      {"QRCode", {"-b", "58"}, "身份证 二维码 0042", L"身份证 二维码 0042", TQ_BARCODE_QRCODE},
      {"DataMatrix", {"-b", "71", "--square"}, "DM-0042-TQ", L"DM-0042-TQ", TQ_BARCODE_UNKNOWN},
      {"PDF417", {"-b", "55"}, "PDF417-TQ", L"PDF417-TQ", TQ_BARCODE_PDF417},
  };
  return symbologies;
}

const GreyPicture& ZintSymbol(const ZintSymbology& symbology, int32_t scale) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int32_t>, GreyPicture> made;
  std::lock_guard hold(lock);
  // An empty entry means not made yet, so a failed zint run is tried again on the next call. Map
  // nodes do not move, so returned references stay valid.
  GreyPicture& picture = made[{symbology.name, scale}];
  if (!picture.pixels.empty()) return picture;
  char folder[] = "/tmp/tq-zint-XXXXXX";
  // mkdtemp replaces the X's with a unique name, so concurrent runs do not share a folder.
  if (!mkdtemp(folder)) return picture;
  const std::string path = std::string(folder) + "/symbol.png";
  std::vector<std::string> arguments = symbology.zintOptions;
  arguments.insert(arguments.end(), {"--scale=" + std::to_string(scale), "-d", symbology.data, "-o", path});
  if (RunZint(arguments)) picture = LoadGrey(path);
  std::filesystem::remove_all(folder);
  return picture;
}

GreyPicture Turned(const GreyPicture& picture, int32_t degrees) {
  const int32_t w = picture.width, h = picture.height;
  auto at = [&](int32_t x, int32_t y) { return picture.pixels[static_cast<size_t>(y) * w + x]; };
  GreyPicture out;
  // The angle is normalised into 0 to 359, for example -90 becomes 270 and 450 becomes 90.
  const int32_t quarter = ((degrees % 360) + 360) % 360;
  if (quarter % 90 == 0) {
    const bool across = quarter % 180 == 0;
    out.width = across ? w : h;
    out.height = across ? h : w;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x) {
        // For 90 degrees clockwise, output (x, y) takes source (y, h-1-x), so the source's
        // bottom-left corner becomes the top-left.
        const uint8_t v = quarter == 0     ? at(x, y)
                          : quarter == 90  ? at(y, h - 1 - x)
                          : quarter == 180 ? at(w - 1 - x, h - 1 - y)
                                           : at(w - 1 - y, x);
        out.pixels[static_cast<size_t>(y) * out.width + x] = v;
      }
    return out;
  }
  // Any other angle: bilinear, about the centres, on white.
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // The turned rectangle's bounding box: w 100 and h 50 at 45 degrees gives about 106.07, rounded
  // up to 107 each way.
  out.width = static_cast<int32_t>(std::ceil(std::abs(w * c) + std::abs(h * s)));
  out.height = static_cast<int32_t>(std::ceil(std::abs(w * s) + std::abs(h * c)));
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
  const double cx = w / 2.0, cy = h / 2.0, ox = out.width / 2.0, oy = out.height / 2.0;
  auto sample = [&](double x, double y) -> double {
    const int32_t ix = static_cast<int32_t>(std::floor(x)), iy = static_cast<int32_t>(std::floor(y));
    // Points outside the source read as white, so the corners of the bounding box stay white.
    auto v = [&](int32_t px, int32_t py) -> double { return px < 0 || py < 0 || px >= w || py >= h ? 255 : at(px, py); };
    const double fx = x - ix, fy = y - iy;
    return (v(ix, iy) * (1 - fx) + v(ix + 1, iy) * fx) * (1 - fy) + (v(ix, iy + 1) * (1 - fx) + v(ix + 1, iy + 1) * fx) * fy;
  };
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      // The source point whose clockwise turn lands on (x, y).
      const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
      // The inverse rotation maps output pixel centres back to source coordinates, with the 0.5
      // shifts going between centres and indices.
      const double sx = c * dx + s * dy + cx - 0.5, sy = -s * dx + c * dy + cy - 0.5;
      // A bilinear mix of values from 0 to 255 stays in that range, so the cast cannot wrap.
      out.pixels[static_cast<size_t>(y) * out.width + x] = static_cast<uint8_t>(std::lround(sample(sx, sy)));
    }
  return out;
}

TqImage GreyPage(int32_t width, int32_t height, const std::vector<Pasted>& pictures) {
  TqImage image = nullptr;
  if (TqCreateImage(width, height, TQ_IMAGE_GRAY, &image) != TQ_OK) return nullptr;
  unsigned char* bits = nullptr;
  int32_t stride = 0;
  TqGetImageBits(image, &bits);
  TqGetImageWidthStep(image, &stride);
  // The page starts white, row padding included.
  std::fill(bits, bits + static_cast<size_t>(stride) * height, 255);
  for (const Pasted& p : pictures)
    for (int32_t y = 0; y < p.picture->height; ++y) {
      const int32_t row = p.y + y;
      if (row < 0 || row >= height) continue;
      for (int32_t x = 0; x < p.picture->width; ++x) {
        const int32_t column = p.x + x;
        if (column >= 0 && column < width)
          bits[static_cast<size_t>(height - 1 - row) * stride + column] =
              p.picture->pixels[static_cast<size_t>(y) * p.picture->width + x];
      }
    }
  return image;
}

}  // namespace recotest
