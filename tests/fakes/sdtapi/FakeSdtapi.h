#pragma once
// Test controls of the fake sdtapi library (libsdtapi.so): readers on
// ports, cards on them, failing reads.
extern "C" {

// A reader answers on the port from now on / no longer (unplugged).
void FakeSdt_Attach(int port);
void FakeSdt_Detach(int port);
// Puts a card on the reader of the port: a 256-byte text block, a photo
// block and a fingerprint block (null and 0 for none). The lengths the read
// reports may be set beyond the blocks with FakeSdt_ReportLengths.
void FakeSdt_PlaceCard(int port, const unsigned char* text, const unsigned char* photo, unsigned photoLength,
                       const unsigned char* fingerprints, unsigned fingerprintLength);
void FakeSdt_LiftCard(int port);
// The next `count` block reads on the port fail.
void FakeSdt_FailReads(int port, int count);
// Photo and fingerprint lengths the reads report from now on (-1: the
// card's own).
void FakeSdt_ReportLengths(int photoLength, int fingerprintLength);
// The module identity written by SDT_GetSAMIDToStr (up to 48 bytes, written
// as they are, without a terminator of their own).
void FakeSdt_SetSamId(const char* bytes, unsigned size);
// One line per call: "<entry point> <port>".
const char* FakeSdt_CallLog(void);
void FakeSdt_ClearLog(void);
// Back to the start: no readers, no cards, the default lengths, an empty log.
void FakeSdt_Reset(void);

}  // extern "C"
