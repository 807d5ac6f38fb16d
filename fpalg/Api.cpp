#include "Api.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "Decision.h"
#include "Extraction.h"
#include "Record.h"
#include "Search.h"
#include "WorkerGroup.h"

namespace zv {
namespace {

constexpr size_t kFirPixelOffset = 46;

int32_t CheckFirRecord(const unsigned char* record) {
  if (!record || std::memcmp(record, "FIR", 3) != 0) return result::kNotFir;
  const int width = record[41] << 8 | record[42];
  const int height = record[43] << 8 | record[44];
  if (width != kSensorWidth || height != kSensorHeight) return result::kBadImageSize;
  return result::kOk;
}

// Both text forms of the same operations.
struct TextForm {
  size_t recordChars;  // characters of one 256-byte record
  size_t featureChars;  // characters read of a feature in 1:1 and 1:N
  size_t featureBytes;  // bytes those characters give
  bool (*decode)(const char* text, size_t chars, uint8_t* out, size_t bytes);
  void (*encode)(const uint8_t* bytes, char* out);
};

bool Decode512(const char* text, size_t chars, uint8_t* out, size_t bytes) {
  return chars == 2 * bytes && DecodeText512(text, out, bytes) == 0;
}
void Encode512(const uint8_t* bytes, char* out) { EncodeText512(bytes, out, kTzDataSize); }

bool DecodeBase64(const char* text, size_t chars, uint8_t* out, size_t bytes) {
  return DecodeRecordBase64(text, chars, out, bytes) == bytes;
}
void EncodeBase64(const uint8_t* bytes, char* out) {
  EncodeRecordBase64(bytes, kTzDataSize, out, kBase64TextSize);
}

// The 512-character form of a feature is read only as far as its record.
constexpr TextForm kText512{kText512Size, kText512Size / 2, kTzRecordSize, Decode512, Encode512};
constexpr TextForm kTextBase64{kBase64TextSize, kBase64TextSize, kTzDataSize, DecodeBase64, EncodeBase64};

int32_t GetTz(const unsigned char* firRecord, char* out, const TextForm& form) {
  const int32_t check = CheckFirRecord(firRecord);
  if (check != result::kOk) return check;
  if (!out) return result::kExtractionFailed;
  TzData tz{};
  if (ExtractTzFromImage(firRecord + kFirPixelOffset, tz.data()) != 0) return result::kExtractionFailed;
  form.encode(tz.data(), out);
  return result::kOk;
}

int32_t GetMB(const char* const texts[3], char* out, const TextForm& form) {
  if (!out) return 0;
  TzData features[3] = {};
  for (int k = 0; k < 3; ++k) {
    if (!texts[k] || !form.decode(texts[k], form.recordChars, features[k].data(), kTzDataSize)) return 0;
  }
  MbData mb{};
  const int32_t quality = MakeMbFromTz(features[0].data(), features[1].data(), features[2].data(), mb.data());
  if (quality > 0) form.encode(mb.data(), out);
  return quality;
}

int32_t FingerMatch(const char* templateText, const char* featureText, int32_t level, const TextForm& form) {
  if (!templateText || !featureText) return result::kBadText;
  MbData mb{};
  TzData feature{};
  if (!form.decode(templateText, form.recordChars, mb.data(), kMbDataSize)) return result::kBadText;
  if (!form.decode(featureText, form.featureChars, feature.data(), form.featureBytes)) return result::kBadText;
  return MatchTzWithMb(feature.data(), mb.data(), level);
}

// The 512-character form searches even when a template text is damaged (the
// slot keeps what decoded before the bad character); Base64 refuses. One
// group of threads serves the whole call: the texts are decoded on it, each
// thread its share (a database of many templates is tens of megabytes of
// text), and then searched.
int32_t FingerUsersMatch(const char* templateTexts, int32_t n, const char* featureText, int32_t level,
                         const TextForm& form, bool refuseBadTemplate) {
  if (n < 0) return result::kNoMemory;
  const auto count = static_cast<size_t>(n);
  if (count > std::numeric_limits<size_t>::max() / kMbDataSize) return result::kNoMemory;
  if (!featureText || (count > 0 && !templateTexts)) return result::kBadText;
  // Left uninitialised: every slot is written by its decoding, so the pages
  // are first touched by the threads that decode into them.
  std::unique_ptr<uint8_t[]> templates(new (std::nothrow) uint8_t[count * kMbDataSize]);
  if (!templates) return result::kNoMemory;
  std::unique_ptr<WorkerGroup> workers;
  try {
    workers = std::make_unique<WorkerGroup>(SearchThreadCount(n, {}));
  } catch (const std::bad_alloc&) {
    return result::kNoMemory;
  }
  std::atomic<bool> refused{false};
  workers->Run(0, n, [&](int k) {
    const char* text = templateTexts + static_cast<size_t>(k) * form.recordChars;
    uint8_t* slot = templates.get() + static_cast<size_t>(k) * kMbDataSize;
    if (form.decode(text, form.recordChars, slot, kMbDataSize)) return;
    if (refuseBadTemplate) {
      refused.store(true, std::memory_order_relaxed);
      return;
    }
    // What decoded before the bad character, zeros after it.
    std::memset(slot, 0, kMbDataSize);
    form.decode(text, form.recordChars, slot, kMbDataSize);
  });
  if (refused.load(std::memory_order_relaxed)) return result::kBadText;
  // The search reads a whole 256-byte feature; the rest beyond the record
  // stays zero.
  TzData probe{};
  if (!form.decode(featureText, form.featureChars, probe.data(), form.featureBytes)) return result::kBadText;
  return SearchUsersOn(workers.get(), templates.get(), n, probe.data(), level, kDirectionTolerance,
                       kCandidateListSize, kStopScore, kFeatureMinutiaLimit);
}

}  // namespace

int32_t GetAlgVersion(char* out) {
  if (!out) return -1;
  std::memcpy(out, kAlgorithmVersion, sizeof(kAlgorithmVersion));
  return 0;
}

int32_t GetTz512(const unsigned char* firRecord, char* out) { return GetTz(firRecord, out, kText512); }
int32_t GetTzBase64(const unsigned char* firRecord, char* out) { return GetTz(firRecord, out, kTextBase64); }

int32_t GetMB512(const char* feature1, const char* feature2, const char* feature3, char* out) {
  const char* texts[3] = {feature1, feature2, feature3};
  return GetMB(texts, out, kText512);
}

int32_t GetMBBase64(const char* feature1, const char* feature2, const char* feature3, char* out) {
  const char* texts[3] = {feature1, feature2, feature3};
  return GetMB(texts, out, kTextBase64);
}

int32_t FingerMatch512(const char* templateText, const char* featureText, int32_t level) {
  return FingerMatch(templateText, featureText, level, kText512);
}

int32_t FingerMatchBase64(const char* templateText, const char* featureText, int32_t level) {
  return FingerMatch(templateText, featureText, level, kTextBase64);
}

int32_t FingerUsersMatch512(const char* templateTexts, int32_t n, const char* featureText, int32_t level) {
  return FingerUsersMatch(templateTexts, n, featureText, level, kText512, false);
}

int32_t FingerUsersMatchBase64(const char* templateTexts, int32_t n, const char* featureText, int32_t level) {
  return FingerUsersMatch(templateTexts, n, featureText, level, kTextBase64, true);
}

int32_t MatchTzWithMb(const uint8_t* featureRecord, const uint8_t* templateData, int32_t level) {
  if (!CheckTzRecordSum(templateData)) return result::kBadTemplateSum;
  if (!CheckTzRecordSum(featureRecord)) return result::kBadFeatureSum;
  // A template's own first record offered as a feature is a replay, not a
  // finger.
  if (std::memcmp(featureRecord, templateData, kTzRecordSize) == 0) return result::kReplayedRecord;
  return DecideMatch(templateData, featureRecord, level, kDirectionTolerance, kStopScore, kFeatureMinutiaLimit)
             ? result::kOk
             : result::kNoMatch;
}

int32_t MakeMbFromTz(const uint8_t* f1, const uint8_t* f2, const uint8_t* f3, uint8_t* mb) {
  uint8_t block[3 * kTzRecordSize];
  std::memcpy(block, f1, kTzRecordSize);
  std::memcpy(block + kTzRecordSize, f2, kTzRecordSize);
  std::memcpy(block + 2 * kTzRecordSize, f3, kTzRecordSize);
  if (!SelectMbRecords(block, 3, mb, kDirectionTolerance)) return 0;
  return (mb[tz::kQuality] + mb[kTzRecordSize + tz::kQuality]) / 2;
}

}  // namespace zv
