// The feature extractor the ID_Fpr fake built with FAKE_EXTRACTOR_BESIDE
// finds beside itself: the feature is 512 bytes of the image's first pixel.
#include <cstring>

extern "C" __attribute__((visibility("default"))) void FakeIdFprExtract(const unsigned char* pixels,
                                                                         unsigned char* feature) {
  std::memset(feature, pixels[0], 512);
}
