// The nine C entry points of libzvCapacitiveAlg.so; the version script keeps
// everything else local.
#include "zvCapacitiveAlg.h"

#include "Api.h"

// extern "C" keeps the names unmangled, and default visibility exports them even when the build
// hides symbols by default. Each entry point passes its arguments unchanged to the zv function of
// the same name and returns that result as it is.
#define ZV_EXPORT extern "C" __attribute__((visibility("default")))

ZV_EXPORT int32_t GetAlgVersion(char* out) { return zv::GetAlgVersion(out); }

ZV_EXPORT int32_t GetTz512(const unsigned char* firRecord, char* out) { return zv::GetTz512(firRecord, out); }

ZV_EXPORT int32_t GetTzBase64(const unsigned char* firRecord, char* out) { return zv::GetTzBase64(firRecord, out); }

ZV_EXPORT int32_t GetMB512(const char* feature1, const char* feature2, const char* feature3, char* out) {
  return zv::GetMB512(feature1, feature2, feature3, out);
}

ZV_EXPORT int32_t GetMBBase64(const char* feature1, const char* feature2, const char* feature3, char* out) {
  return zv::GetMBBase64(feature1, feature2, feature3, out);
}

ZV_EXPORT int32_t FingerMatch512(const char* templateText, const char* featureText, int32_t level) {
  return zv::FingerMatch512(templateText, featureText, level);
}

ZV_EXPORT int32_t FingerMatchBase64(const char* templateText, const char* featureText, int32_t level) {
  return zv::FingerMatchBase64(templateText, featureText, level);
}

// templateTexts and n go through as given; zv::FingerUsersMatch512 alone decides how the n
// templates are laid out in the text.
ZV_EXPORT int32_t FingerUsersMatch512(const char* templateTexts, int32_t n, const char* featureText, int32_t level) {
  return zv::FingerUsersMatch512(templateTexts, n, featureText, level);
}

ZV_EXPORT int32_t FingerUsersMatchBase64(const char* templateTexts, int32_t n, const char* featureText,
                                         int32_t level) {
  return zv::FingerUsersMatchBase64(templateTexts, n, featureText, level);
}
