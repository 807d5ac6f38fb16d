#pragma once
// Entry points of the four packed certificate engines, as the certificate
// managers call them and as the engines (the test fake) define them. Paths
// are 8-bit texts; the engine folder ends with '/'. Each writes its result
// text (double-quoted keys and values) into `result` and gives 1 on success.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*IdentityDllMainFn)(const char* folder, const char* configPath, const char* imagePath, char* result,
                                     const char* reserved1, const char* reserved2, int32_t resultSize);
typedef int32_t (*JZDllMainFn)(const char* imagePath, const char* folder, const char* configPath, char* result,
                               int32_t resultSize, const char* reserved1, const char* reserved2,
                               const char* reserved3);
typedef int32_t (*XSDllMainFn)(const char* imagePath, const char* folder, const char* configPath, char* result,
                               int32_t resultSize, const char* reserved1, const char* reserved2);
typedef int32_t (*BLDllMain_YYFn)(const char* imagePath, const char* folder, const char* configPath, char* result,
                                  int32_t reserved1, int32_t resultSize, int32_t reserved2, int32_t reserved3);

#ifdef __cplusplus
}
#endif
