#pragma once
// Test controls of the fake termb library of the ID reader family
// (bin/fakes/termb-idreader/libtermb.so; the certificate reader's chip
// library of the same vendor name is another fake): one reader on a port,
// a card on it, written as card files into the folder given to SetTempDir.
extern "C" {

void FakeTermb_Attach(int port);  // 0: none attached
void FakeTermb_PlaceCard(const unsigned char* text, const unsigned char* photo, const unsigned char* fingerprints);
void FakeTermb_LiftCard(void);
// Bytes of the text file Read_Content writes (256 by default).
void FakeTermb_SetTextFileBytes(unsigned size);
void FakeTermb_SetSamId(const char* bytes, unsigned size);
// The folder given to SetTempDir ("" before).
const char* FakeTermb_TempDir(void);
const char* FakeTermb_CallLog(void);
// Back to the start: no reader, no card, no folder, an empty log.
void FakeTermb_Reset(void);

}  // extern "C"
