#pragma once
// zvCapacitiveAlg: fingerprint features from capacitive sensor images,
// templates from three features, 1:1 and 1:N matching.
//
// The library keeps no state between calls; every function may run on
// several threads at once. Texts are 8-bit characters of fixed length with no
// terminating NUL (the version text excepted): the 512-character form (two
// characters 0x30..0x3F per byte) and the 344-character Base64 form of a
// 256-byte feature or template.
//
// level (matching): 1..5 select the score thresholds 30, 40, 50, 60, 70; 10..100
// is the threshold itself; any other value counts as 3.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies "Fingerprint Algorithms V5.7.6.3" and its NUL (32 bytes). 0; -1 for a
// null out.
int32_t GetAlgVersion(char* out);

// Feature of a finger image record ("FIR", 152 x 200 pixels at offset 46)
// into out (512 or 344 characters). 0 success; -1 extraction failed (or null
// out); -2 not "FIR" (or null record); -3 line lengths not 152 and 200.
int32_t GetTz512(const unsigned char* firRecord, char* out);
int32_t GetTzBase64(const unsigned char* firRecord, char* out);

// Template from three features. The template's quality (> 0) on success,
// 0 on any failure (out is then left alone).
int32_t GetMB512(const char* feature1, const char* feature2, const char* feature3, char* out);
int32_t GetMBBase64(const char* feature1, const char* feature2, const char* feature3, char* out);

// 1:1. 0 match; -1 no match; -2 bad text (or null); -3 no memory; -4 template
// checksum bad; -6 feature checksum bad; -7 feature equals the template's
// first record. Only the feature's first record is read (the first 256
// characters of the 512-character form).
int32_t FingerMatch512(const char* templateText, const char* featureText, int32_t level);
int32_t FingerMatchBase64(const char* templateText, const char* featureText, int32_t level);

// 1:N over n template texts back to back. The 0-based index of the matching
// template; -1 none; -2 bad feature text (and, in the Base64 form, a bad
// template text); -3 no memory (also for n < 0). In the 512-character form a
// template text with a bad character keeps the bytes decoded before it.
int32_t FingerUsersMatch512(const char* templateTexts, int32_t n, const char* featureText, int32_t level);
int32_t FingerUsersMatchBase64(const char* templateTexts, int32_t n, const char* featureText, int32_t level);

#ifdef __cplusplus
}
#endif
