#pragma once
// Test controls of the fake CRT288x driver library (libCRT288x_Drv.so): the
// serial port the reader answers on, the card in it.
extern "C" {

// The port the reader answers on at 921600 baud (0: none; the open
// connection then stops answering too).
void FakeCrt_SetPort(int port);
void FakeCrt_PlaceCard(const unsigned char* text, const unsigned char* photo, const unsigned char* fingerprints);
void FakeCrt_LiftCard(void);
void FakeCrt_SetSamId(const char* bytes, unsigned size);
// One line per call; commands as hex.
const char* FakeCrt_CallLog(void);
void FakeCrt_ClearLog(void);
// Back to the start: no port, no card, an empty log.
void FakeCrt_Reset(void);

}  // extern "C"
