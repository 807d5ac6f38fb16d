#pragma once
// Test controls of the fake CH9326 bridge library (libCH9326DLL.so): the
// device paths it lists, whether the bridge answers, the ID card module
// behind it (answering the module frames) and the card on it.
extern "C" {

// Appends a device path to the list CH9326GetDevicePath hands out.
void FakeCh_AddDevicePath(const char* path);
// Whether the module behind the bridge answers (1 by default).
void FakeCh_SetAttached(int attached);
void FakeCh_PlaceCard(const unsigned char* text, const unsigned char* photo, const unsigned char* fingerprints);
void FakeCh_LiftCard(void);
// The 16 identity bytes of the module.
void FakeCh_SetSamId(const unsigned char* bytes16);
// Size of the chunks the read reply is handed over in (32 by default).
void FakeCh_SetChunkBytes(unsigned size);
// Status byte of the read reply (0x90 by default).
void FakeCh_SetReadStatus(unsigned char status);
// One line per call: "<entry point> <arguments>"; written data as hex.
const char* FakeCh_CallLog(void);
void FakeCh_ClearLog(void);
// Back to the start: no device paths, the module answering with no card,
// the default chunk size and status, an empty log.
void FakeCh_Reset(void);

}  // extern "C"
