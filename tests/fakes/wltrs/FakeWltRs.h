#pragma once
// Test controls of the fake card-photo decoder (libWltRS.so). The decoded
// photo is 102 x 126 pixels of the colour in the photo block's first three
// bytes (blue, green, red).
extern "C" {

// What GetBmp returns from now on (1 by default); any other value writes no
// picture.
void FakeWlt_SetResult(int result);
// One line per GetBmp call: "GetBmp <mode> <path>".
const char* FakeWlt_CallLog(void);
// Back to the start: decodes succeed, an empty log, no photo seen.
void FakeWlt_Reset(void);
// The bytes of the last .wlt file handed over (its size in *size).
const unsigned char* FakeWlt_LastPhoto(unsigned* size);

}  // extern "C"
