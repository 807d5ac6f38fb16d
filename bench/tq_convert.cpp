// Converts one picture file into another through the public API, as a whole
// process: what bench/compare.sh times and measures beside djpeg and cjpeg,
// which also read and write files.
//   tq_convert <input> <output> [quality]
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TqBase.h"

namespace {

std::wstring Wide(const char* text) {
  std::wstring out(std::mbstowcs(nullptr, text, 0), L'\0');
  std::mbstowcs(out.data(), text, out.size());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tq_convert <input> <output> [quality]\n");
    return 2;
  }
  std::setlocale(LC_ALL, "");
  const int quality = argc == 4 ? std::atoi(argv[3]) : 75;
  if (TqInitSdk() != TQ_OK) return 1;
  TqImage image = nullptr;
  TqResult result = TqLoadImage(Wide(argv[1]).c_str(), TQ_IMAGE_AUTO, &image);
  if (result == TQ_OK) result = TqSaveImage(image, Wide(argv[2]).c_str(), quality);
  if (image) TqDestroyImage(image);
  TqDeinitSdk();
  if (result != TQ_OK) std::fprintf(stderr, "tq_convert: result %d\n", static_cast<int>(result));
  return result == TQ_OK ? 0 : 1;
}
