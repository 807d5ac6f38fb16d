#pragma once
// Entry points of the fingerprint engines the matchers load, as the matchers
// call them and as the engine libraries (ours and the test fakes) define
// them.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// zvFpDll: the feature of a 152 x 200 grey finger image (rows top-down, 152
// bytes each) as 344 Base64 characters (no terminator). 0 when written.
typedef int32_t (*zvGetTzBase64Fn)(const unsigned char* pixels, char* feature);

// zvCapacitiveAlg: 1:1 decision; 0 when both texts come from one finger.
typedef int32_t (*FingerMatchBase64Fn)(const char* templateText, const char* featureText, int32_t level);

// ID_Fpr. Images are 256 x 360 grey, rows top-down, 256 bytes each;
// features 512 bytes. Every call but FP_End gives 1 on success.
typedef int32_t (*FP_BeginFn)(void);
typedef int32_t (*FP_EndFn)(void);
typedef int32_t (*FP_GetQualityScoreFn)(const unsigned char* pixels, unsigned char* score);
typedef int32_t (*FP_FeatureExtractFn)(int32_t mode, int32_t quality, const unsigned char* pixels,
                                       unsigned char* feature);
typedef int32_t (*FP_FeatureMatchFn)(const unsigned char* feature1, const unsigned char* feature2, float* score);

// libzkfp. Templates are at most 2048 bytes.
typedef void* (*ZKFPM_DBInitFn)(void);
typedef int32_t (*ZKFPM_DBFreeFn)(void* db);
// The quality (> 0) with the template and its length written; <= 0 failure.
typedef int32_t (*ZKFPM_ExtractFromImageFn)(void* db, const char* bmpPath, uint32_t dpi, unsigned char* feature,
                                            uint32_t* length);
// A score in thousandths (>= 0); < 0 failure.
typedef int32_t (*ZKFPM_DBMatchFn)(void* db, const unsigned char* feature1, uint32_t size1,
                                   const unsigned char* feature2, uint32_t size2);

#ifdef __cplusplus
}
#endif
