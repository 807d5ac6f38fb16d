#pragma once
// Test controls of the fake ZOvuderi library (libZOvuderi.so): one reader on
// a port, a card on it.
extern "C" {

// The port the reader answers on (0: none attached).
void FakeHd_Attach(int port);
void FakeHd_PlaceCard(const unsigned char* text, const unsigned char* photo, const unsigned char* fingerprints);
void FakeHd_LiftCard(void);
// HD_Read_IDFPInfo answers -12 (read without fingerprints) from now on.
void FakeHd_RefuseFingerprints(int refuse);
// The module identity (48 bytes written as they are, no terminator).
void FakeHd_SetSamId(const char* bytes, unsigned size);
// One line per call: "<entry point>" or "<entry point> <port>".
const char* FakeHd_CallLog(void);
// Back to the start: no reader, no card, fingerprints read, an empty log.
void FakeHd_Reset(void);

}  // extern "C"
