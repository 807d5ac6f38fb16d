/*
 * Drives the nine exported functions of the fingerprint algorithm library: the version text,
 * feature extraction from FIR image records, template building from three features, and one-to-one
 * and one-to-many matching. Each is tested in both text forms: 512 characters or 344 Base64
 * characters for 256 bytes. Fixtures are built from synthetic prints with fixed seeds, and
 * templates are built by the test helpers so the exports' output can be compared byte for byte.
 * The test checks result codes, that outputs stay untouched on failure, that the two text forms
 * agree, and that threaded search agrees with SearchUsers run on the calling thread. The last test
 * loads the shared library with dlopen to check what it exports.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Api.h"
#include "Decision.h"
#include "Record.h"
#include "Search.h"
#include "SyntheticPrints.h"

// The out-of-memory cases ask for hundreds of gigabytes on purpose; under the
// address sanitizer such a request must fail like it does in production.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  // With this option the sanitizer's allocator returns null instead of aborting, so an oversized
  // request reaches the library's own failure path.
  return "allocator_may_return_null=1";
}

namespace {

using fptest::PackRecord;
using fptest::Print;
using fptest::Record;
using fptest::Text512;
using fptest::TextBase64;

struct Enrolled {
  std::array<uint8_t, 256> templateData;
  std::array<uint8_t, 256> genuine;   // another touch of the same finger
  std::array<uint8_t, 256> stranger;  // a different finger
  // Three touches of the enrolled finger at qualities 90, 80 and 70.
  std::array<uint8_t, 256> features[3];
};

Enrolled MakeEnrolled(uint32_t seed) {
  std::mt19937 rng(seed);
  const Print finger = fptest::RandomFinger(rng, 22, true);
  Enrolled e;
  for (int k = 0; k < 3; ++k) {
    Print touch = fptest::Impression(finger, rng, {k * 3 - 3, k, -k, 1, 1, 0});
    // k = 0, 1, 2 gives qualities 90, 80 and 70, so the two best average (90 + 80) / 2 = 85, the
    // value GetMB512 is expected to return.
    touch.quality = 90 - 10 * k;
    e.features[k] = fptest::Feature(PackRecord(touch));
  }
  // The expected template is the first 128 bytes of the two best features, placed back to back.
  Record first{}, second{};
  std::copy_n(e.features[0].begin(), 128, first.begin());
  std::copy_n(e.features[1].begin(), 128, second.begin());
  e.templateData = fptest::Template(first, second);
  e.genuine = fptest::Feature(PackRecord(fptest::Impression(finger, rng, {5, 2, 1, 1, 2, 1})));
  e.stranger = fptest::Feature(PackRecord(fptest::RandomFinger(rng, 22, true)));
  return e;
}

std::string T512(const std::array<uint8_t, 256>& b) { return Text512(b.data(), b.size()); }
std::string T64(const std::array<uint8_t, 256>& b) { return TextBase64(b.data(), b.size()); }

// Sets one byte and the checksum of the 128-byte record holding it.
std::array<uint8_t, 256> Resealed(std::array<uint8_t, 256> data, size_t at, uint8_t value) {
  data[at] = value;
  // (at / 128) * 128 finds the start of the record holding the byte. For example, at = 130 reseals
  // the record starting at 128.
  zv::WriteTzRecordSum(data.data() + (at / 128) * 128);
  return data;
}

std::string LibraryDir() {
  // A directory given in TQ_TEST_BIN wins. Otherwise the running executable's directory is used; a
  // failed readlink leaves an empty path and so an empty directory.
  const char* fromCtest = std::getenv("TQ_TEST_BIN");
  if (fromCtest) return fromCtest;
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

TEST(Exports, Version) {
  char out[40];
  // Filling the buffer with 'x' makes the STREQ and strlen checks show that the call writes its
  // own terminator after the 31 characters.
  std::memset(out, 'x', sizeof(out));
  EXPECT_EQ(zv::GetAlgVersion(out), 0);
  EXPECT_STREQ(out, "Fingerprint Algorithms V5.7.6.3");
  EXPECT_EQ(std::strlen(out), 31u);
}

std::vector<uint8_t> FirRecord(const char* magic, int width, int height, uint8_t pixel) {
  // The record is a 46-byte header followed by 152 x 200 pixels, all set to the given value. The
  // header is zeroed, then the 3-byte magic and the big-endian width (41-42) and height (43-44)
  // are written. For example, 152 becomes 0x00, 0x98.
  std::vector<uint8_t> r(46 + 152 * 200, pixel);
  std::fill(r.begin(), r.begin() + 46, 0);
  std::memcpy(r.data(), magic, 3);
  r[41] = static_cast<uint8_t>(width >> 8);
  r[42] = static_cast<uint8_t>(width);
  r[43] = static_cast<uint8_t>(height >> 8);
  r[44] = static_cast<uint8_t>(height);
  return r;
}

TEST(Exports, FeatureFromImageResults) {
  const struct {
    const char* what;
    std::vector<uint8_t> record;
    int32_t result;
  } cases[] = {
      {"not FIR", FirRecord("FIX", 152, 200, 128), -2},
      {"not FIR whatever the size", FirRecord("FIX", 152, 201, 128), -2},
      {"152 x 201", FirRecord("FIR", 152, 201, 128), -3},
      {"200 x 152", FirRecord("FIR", 200, 152, 128), -3},
      {"all white: no finger", FirRecord("FIR", 152, 200, 255), -1},
  };
  for (const auto& c : cases) {
    // Both outputs are prefilled with '#' to prove that a failed call writes nothing; 344 is the
    // Base64 length of 256 bytes.
    std::string out512(512, '#'), out64(344, '#');
    EXPECT_EQ(zv::GetTz512(c.record.data(), out512.data()), c.result) << c.what;
    EXPECT_EQ(zv::GetTzBase64(c.record.data(), out64.data()), c.result) << c.what;
    EXPECT_EQ(out512, std::string(512, '#')) << "out untouched on failure: " << c.what;
    EXPECT_EQ(out64, std::string(344, '#')) << c.what;
  }
  // A null record gives -2.
  EXPECT_EQ(zv::GetTz512(nullptr, nullptr), -2);
}

TEST(Exports, TemplateFromThreeFeaturesInBothForms) {
  const Enrolled e = MakeEnrolled(31);
  std::string out512(512, '#'), out64(344, '#');
  // The features go in lowest quality first; the template must still hold the two best, in quality
  // order.
  const int32_t q512 = zv::GetMB512(T512(e.features[2]).c_str(), T512(e.features[0]).c_str(),
                                    T512(e.features[1]).c_str(), out512.data());
  const int32_t q64 = zv::GetMBBase64(T64(e.features[2]).c_str(), T64(e.features[0]).c_str(),
                                      T64(e.features[1]).c_str(), out64.data());
  EXPECT_EQ(q512, (90 + 80) / 2);
  EXPECT_EQ(q64, q512);
  EXPECT_EQ(out512, T512(e.templateData));
  EXPECT_EQ(out64, T64(e.templateData));
  EXPECT_EQ(zv::FingerMatch512(out512.c_str(), T512(e.genuine).c_str(), 3), 0);
}

TEST(Exports, TemplateFailuresLeaveOutAlone) {
  const Enrolled e = MakeEnrolled(32);
  std::string bad3 = T512(e.features[2]);
  // 'A' is a character the 512 form refuses (see OneToManyResults), so position 100 spoils the
  // third feature.
  bad3[100] = 'A';
  std::string bad64 = T64(e.features[2]);
  bad64[10] = '*';
  const std::string f1 = T512(e.features[0]), f2 = T512(e.features[1]);
  std::string out(512, '#');
  // Every failure returns 0 instead of a quality, and the shared output buffer must still be all
  // '#' after all four calls.
  EXPECT_EQ(zv::GetMB512(f1.c_str(), f2.c_str(), bad3.c_str(), out.data()), 0);
  EXPECT_EQ(zv::GetMB512(f1.c_str(), f2.c_str(), T512(e.stranger).c_str(), out.data()), 0) << "records disagree";
  EXPECT_EQ(zv::GetMBBase64(T64(e.features[0]).c_str(), T64(e.features[1]).c_str(), bad64.c_str(), out.data()), 0);
  EXPECT_EQ(zv::GetMB512(f1.c_str(), nullptr, f2.c_str(), out.data()), 0);
  EXPECT_EQ(out, std::string(512, '#'));
}

TEST(Exports, OneToOneResults) {
  const Enrolled e = MakeEnrolled(33);
  auto badFeatureSum = e.genuine;
  // The byte changes without resealing.
  badFeatureSum[3] = static_cast<uint8_t>(badFeatureSum[3] + 1);
  auto badTemplateSum = e.templateData;
  badTemplateSum[3] = static_cast<uint8_t>(badTemplateSum[3] + 1);
  auto badSecondRecord = e.templateData;
  badSecondRecord[128 + 3] ^= 1;
  // The replay is a feature wrapped around the template's own first record, which must be told
  // apart from a fresh touch (-7).
  const auto replay = fptest::Feature([&] {
    Record r;
    std::copy_n(e.templateData.begin(), 128, r.begin());
    return r;
  }());
  // The template is decoded and checked before the feature, so with both checksums off the answer
  // is -4. Records the scorers refuse after resealing give -1, the same as a stranger.
  const struct {
    const char* what;
    std::array<uint8_t, 256> templateData, feature;
    int level;
    int32_t result;
  } cases[] = {
      {"genuine", e.templateData, e.genuine, 3, 0},
      {"genuine at level 5", e.templateData, e.genuine, 5, 0},
      {"stranger", e.templateData, e.stranger, 1, -1},
      {"feature checksum off by one", e.templateData, badFeatureSum, 3, -6},
      {"template checksum off by one", badTemplateSum, e.genuine, 3, -4},
      {"template checked before feature", badTemplateSum, badFeatureSum, 3, -4},
      {"replay of the template's first record", e.templateData, replay, 3, -7},
      {"damaged second record is no failure", badSecondRecord, e.genuine, 3, 0},
      {"records the scorers refuse are a plain no-match", Resealed(Resealed(e.templateData, 0, 4), 128, 4),
       e.genuine, 3, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zv::FingerMatch512(T512(c.templateData).c_str(), T512(c.feature).c_str(), c.level), c.result) << c.what;
    EXPECT_EQ(zv::FingerMatchBase64(T64(c.templateData).c_str(), T64(c.feature).c_str(), c.level), c.result)
        << c.what;
  }
}

TEST(Exports, OneToOneBadTexts) {
  const Enrolled e = MakeEnrolled(34);
  const std::string t512 = T512(e.templateData), f512 = T512(e.genuine);
  const std::string t64 = T64(e.templateData), f64 = T64(e.genuine);
  std::string badTemplate = t512;
  // The last character of the template text.
  badTemplate[511] = 'A';
  std::string lateBadFeature = f512;
  lateBadFeature[300] = 'A';  // beyond the 256 characters that are read
  std::string earlyBadFeature = f512;
  earlyBadFeature[255] = 'A';
  std::string unpadded(344, 'A');
  const std::string short64 = f64.substr(0, 343);  // the NUL after it is read as the 344th
  EXPECT_EQ(zv::FingerMatch512(badTemplate.c_str(), f512.c_str(), 3), -2);
  EXPECT_EQ(zv::FingerMatch512(t512.c_str(), earlyBadFeature.c_str(), 3), -2);
  EXPECT_EQ(zv::FingerMatch512(t512.c_str(), lateBadFeature.c_str(), 3), 0);
  // A feature text of just 256 characters is enough.
  EXPECT_EQ(zv::FingerMatch512(t512.c_str(), f512.substr(0, 256).c_str(), 3), 0);
  EXPECT_EQ(zv::FingerMatchBase64(t64.c_str(), short64.c_str(), 3), -2);
  // 256 bytes leave one byte over a multiple of three, so a valid 344-character text ends in
  // Base64 padding. All 'A' has none and is refused, as a template or as a feature.
  EXPECT_EQ(zv::FingerMatchBase64(t64.c_str(), unpadded.c_str(), 3), -2);
  EXPECT_EQ(zv::FingerMatchBase64(unpadded.c_str(), f64.c_str(), 3), -2);
  // A null template text gives -2.
  EXPECT_EQ(zv::FingerMatchBase64(nullptr, f64.c_str(), 3), -2);
}

// The two text forms carry the same bytes and give the same answers.
TEST(Exports, TextFormsAgree) {
  for (uint32_t seed = 40; seed < 46; ++seed) {
    const Enrolled e = MakeEnrolled(seed);
    for (const auto* feature : {&e.genuine, &e.stranger}) {
      for (int level : {1, 3, 5, 40, 90}) {
        EXPECT_EQ(zv::FingerMatch512(T512(e.templateData).c_str(), T512(*feature).c_str(), level),
                  zv::FingerMatchBase64(T64(e.templateData).c_str(), T64(*feature).c_str(), level));
      }
    }
    std::array<uint8_t, 256> from512{}, from64{};
    // DecodeText512 returns 0 on success, and DecodeRecordBase64 returns the count of bytes
    // decoded.
    ASSERT_EQ(zv::DecodeText512(T512(e.templateData).c_str(), from512.data(), 256), 0);
    ASSERT_EQ(zv::DecodeRecordBase64(T64(e.templateData).c_str(), 344, from64.data(), 256), 256u);
    EXPECT_EQ(from512, from64);
  }
}

struct Users {
  std::string texts512, texts64;
  int genuineIndex = 0;
  int n = 0;
};

// Builds n templates with the enrolled one at genuineIndex and random two-finger templates
// elsewhere, from a fixed seed. The texts are joined with no separator: 512 or 344 characters per
// template.
Users MakeUsers(const Enrolled& e, int n, int genuineIndex) {
  Users u;
  u.n = n;
  u.genuineIndex = genuineIndex;
  std::mt19937 rng(77);
  for (int k = 0; k < n; ++k) {
    std::array<uint8_t, 256> mb = e.templateData;
    if (k != genuineIndex) {
      mb = fptest::Template(PackRecord(fptest::RandomFinger(rng, 20, true)),
                            PackRecord(fptest::RandomFinger(rng, 20, true)));
    }
    u.texts512 += T512(mb);
    u.texts64 += T64(mb);
  }
  return u;
}

TEST(Exports, OneToManyResults) {
  const Enrolled e = MakeEnrolled(35);
  const Users u = MakeUsers(e, 12, 7);
  const std::string f512 = T512(e.genuine), f64 = T64(e.genuine);
  // The search returns the index of the matching template, 7 here.
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, f512.c_str(), 3), 7);
  EXPECT_EQ(zv::FingerUsersMatchBase64(u.texts64.c_str(), u.n, f64.c_str(), 3), 7);
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, T512(e.stranger).c_str(), 3), -1);
  // A count of 0 is no match (-1) even with null texts. A negative count gives -3, and so does
  // INT_MAX, where 256 bytes per template comes to about 550 GB and the allocation fails.
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), 0, f512.c_str(), 3), -1) << "no templates is no failure";
  EXPECT_EQ(zv::FingerUsersMatchBase64(nullptr, 0, f64.c_str(), 3), -1);
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), -1, f512.c_str(), 3), -3);
  EXPECT_EQ(zv::FingerUsersMatchBase64(u.texts64.c_str(), INT_MAX, f64.c_str(), 3), -3);

  std::string badFeature = f512;
  badFeature[0] = 'A';
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, badFeature.c_str(), 3), -2);
  auto refused = e.genuine;
  // A feature whose first byte is set to 4, with no reseal, is refused by the search with -2.
  refused[0] = 4;
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, T512(refused).c_str(), 3), -2);
  EXPECT_EQ(zv::FingerUsersMatchBase64(u.texts64.c_str(), u.n, std::string(344, 'A').c_str(), 3), -2);

  // A bad character in another template: the 512 form still searches, Base64
  // refuses.
  std::string damaged512 = u.texts512;
  // Character 40 of slot 2 is damaged in each form. The 512 form still finds slot 7, while Base64
  // refuses the whole database.
  damaged512[512 * 2 + 40] = 'A';
  std::string damaged64 = u.texts64;
  damaged64[344 * 2 + 40] = '*';
  EXPECT_EQ(zv::FingerUsersMatch512(damaged512.c_str(), u.n, f512.c_str(), 3), 7);
  EXPECT_EQ(zv::FingerUsersMatchBase64(damaged64.c_str(), u.n, f64.c_str(), 3), -2);
}

// Over enough templates for the search to run on every usable CPU, both
// exports give exactly what the calling thread alone gives on the same
// bytes. The database holds few fingers many times over: copies tie on every
// pre-score (the first in visiting order must win), probes of an enrolled
// finger at a level no copy reaches have every copy decided and refused, and
// a damaged 512 text leaves its slot zero after the bad character.
TEST(Exports, OneToManyOnThreadsEqualsTheCallingThreadAlone) {
  std::mt19937 rng(44);
  std::vector<Print> fingers;
  std::vector<std::array<uint8_t, 256>> distinct;
  for (int k = 0; k < 20; ++k) {
    // The twenty fingers vary in generator argument, in the boolean flag and in pattern class, so
    // pre-scores differ between them.
    Print finger = fptest::RandomFinger(rng, 14 + k % 10, k % 3 != 0);
    finger.patternClass = k % 5;
    fingers.push_back(finger);
    distinct.push_back(fptest::Template(PackRecord(fptest::Impression(finger, rng, {3, 1, 0, 1, 2, 1})),
                                        PackRecord(fptest::Impression(finger, rng, {-4, 0, 1, 1, 2, 1}))));
  }
  // 700 slots cycle through the 20 distinct templates, so each one appears 35 times.
  constexpr int kCount = 700;
  constexpr size_t kDamagedSlot = 3, kDamagedByte = 100;
  std::vector<uint8_t> bytes;
  std::string texts512, texts64;
  for (int k = 0; k < kCount; ++k) {
    const auto& mb = distinct[k % distinct.size()];
    bytes.insert(bytes.end(), mb.begin(), mb.end());
    texts512 += T512(mb);
    texts64 += T64(mb);
  }
  std::string damaged512 = texts512;
  // Character 2 * 100 is the first character of byte 100. The byte copy zeroes byte 100 through
  // the end of slot 3's 256 bytes, the state the 512 decoding is expected to leave.
  damaged512[kDamagedSlot * 512 + 2 * kDamagedByte] = 'A';
  std::vector<uint8_t> damagedBytes = bytes;
  std::fill(damagedBytes.begin() + kDamagedSlot * 256 + kDamagedByte, damagedBytes.begin() + (kDamagedSlot + 1) * 256,
            0);

  // The reference answer: SearchUsers called directly with the library's constants and {1, 1} as
  // its last argument.
  const auto alone = [&](const std::vector<uint8_t>& db, const std::array<uint8_t, 256>& probe, int level) {
    return zv::SearchUsers(db.data(), kCount, probe.data(), level, zv::kDirectionTolerance, zv::kCandidateListSize,
                           zv::kStopScore, zv::kFeatureMinutiaLimit, {1, 1});
  };
  int found = 0;
  for (int p = 0; p < 8; ++p) {
    // Probes 0 to 6 use enrolled fingers 0, 3, 6 and so on up to 18 (p * 3 % 20). Probe 7 is a
    // fresh finger that is in no slot, and odd probes use the rougher placement.
    const Print& finger = p == 7 ? fptest::RandomFinger(rng, 22, true) : fingers[p * 3 % fingers.size()];
    const fptest::Touch touch = p % 2 ? fptest::Touch{14, 4, -3, 2, 7, 5} : fptest::Touch{6, 2, 1, 1, 3, 2};
    const auto probe = fptest::Feature(PackRecord(fptest::Impression(finger, rng, touch)));
    // Each probe is checked at levels 3 and 100.
    for (int level : {3, 100}) {
      const int expected = alone(bytes, probe, level);
      found += expected >= 0;
      EXPECT_EQ(zv::FingerUsersMatch512(texts512.c_str(), kCount, T512(probe).c_str(), level), expected)
          << "probe " << p << ", level " << level;
      EXPECT_EQ(zv::FingerUsersMatchBase64(texts64.c_str(), kCount, T64(probe).c_str(), level), expected)
          << "probe " << p << ", level " << level;
      EXPECT_EQ(zv::FingerUsersMatch512(damaged512.c_str(), kCount, T512(probe).c_str(), level),
                alone(damagedBytes, probe, level))
          << "probe " << p << ", level " << level;
    }
  }
  // At least one probe must be found, so that the equality checks are not all trivially -1.
  EXPECT_GT(found, 0) << "some probes are found";
}

// Only the first 256 characters of a 512-character feature are read (a text
// of just those is enough, which the address sanitizer holds us to), and
// whatever follows them makes no difference.
TEST(Exports, OneToManyReadsOnlyTheFeatureRecord) {
  const Enrolled e = MakeEnrolled(36);
  const Users u = MakeUsers(e, 3, 1);
  std::string f512 = T512(e.genuine);
  // Characters 256 to 511 are overwritten with 'A'.
  f512.replace(256, 256, 256, 'A');  // the unread half
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, f512.substr(0, 256).c_str(), 3), 1);
  EXPECT_EQ(zv::FingerUsersMatch512(u.texts512.c_str(), u.n, f512.c_str(), 3), 1);
}

TEST(Exports, SharedLibraryExportsExactlyTheNine) {
  // The library must sit in the directory LibraryDir finds.
  const std::string path = LibraryDir() + "/libzvCapacitiveAlg.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"GetAlgVersion", "GetTz512", "GetTzBase64", "GetMB512", "GetMBBase64", "FingerMatch512",
                           "FingerMatchBase64", "FingerUsersMatch512", "FingerUsersMatchBase64"}) {
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  }
  // These are the mangled names of zv::IntSqrt(int) and zv::ScoreDetailed(const unsigned char*,
  // const unsigned char*, int, int); dlsym must not find them.
  EXPECT_EQ(dlsym(lib, "_ZN2zv7IntSqrtEi"), nullptr) << "internals stay local";
  EXPECT_EQ(dlsym(lib, "_ZN2zv13ScoreDetailedEPKhS1_ii"), nullptr);

  using Version = int32_t (*)(char*);
  using Match = int32_t (*)(const char*, const char*, int32_t);
  // 32 bytes hold the 31 characters plus the terminator.
  char version[32];
  ASSERT_EQ(reinterpret_cast<Version>(dlsym(lib, "GetAlgVersion"))(version), 0);
  EXPECT_STREQ(version, "Fingerprint Algorithms V5.7.6.3");
  const Enrolled e = MakeEnrolled(37);
  const auto match = reinterpret_cast<Match>(dlsym(lib, "FingerMatchBase64"));
  EXPECT_EQ(match(T64(e.templateData).c_str(), T64(e.genuine).c_str(), 3), 0);
  EXPECT_EQ(match(T64(e.templateData).c_str(), T64(e.stranger).c_str(), 3), -1);
  dlclose(lib);
}

}  // namespace
