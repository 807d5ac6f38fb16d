#pragma once
// The nine exported operations, callable inside the library and its tests.
// Exports.cpp gives them their C names; results are documented in
// zvCapacitiveAlg.h.
#include <cstdint>

namespace zv {

namespace result {
constexpr int32_t kOk = 0;
constexpr int32_t kNoMatch = -1;
constexpr int32_t kExtractionFailed = -1;
constexpr int32_t kBadText = -2;
constexpr int32_t kNotFir = -2;
constexpr int32_t kBadImageSize = -3;
constexpr int32_t kNoMemory = -3;
constexpr int32_t kBadTemplateSum = -4;
constexpr int32_t kBadFeatureSum = -6;
constexpr int32_t kReplayedRecord = -7;
}  // namespace result

int32_t GetAlgVersion(char* out);
int32_t GetTz512(const unsigned char* firRecord, char* out);
int32_t GetTzBase64(const unsigned char* firRecord, char* out);
int32_t GetMB512(const char* feature1, const char* feature2, const char* feature3, char* out);
int32_t GetMBBase64(const char* feature1, const char* feature2, const char* feature3, char* out);
int32_t FingerMatch512(const char* templateText, const char* featureText, int32_t level);
int32_t FingerMatchBase64(const char* templateText, const char* featureText, int32_t level);
int32_t FingerUsersMatch512(const char* templateTexts, int32_t n, const char* featureText, int32_t level);
int32_t FingerUsersMatchBase64(const char* templateTexts, int32_t n, const char* featureText, int32_t level);

// 1:1 on binary records: template (256 bytes) against feature record (128).
int32_t MatchTzWithMb(const uint8_t* featureRecord, const uint8_t* templateData, int32_t level);
// Template from three 128-byte records; its quality, or 0.
int32_t MakeMbFromTz(const uint8_t* f1, const uint8_t* f2, const uint8_t* f3, uint8_t* mb);

}  // namespace zv
