#pragma once
// Entry points of "termb.dll" (libtermb.so) as the termb reader family calls
// them; declared once here for the SDK and for its test fake. The library
// keeps the one open port itself and writes each card it reads as files in
// the folder given to SetTempDir: "wz.txt" (the 256-byte text block),
// "xp.wlt" (the compressed photo), "zp.bmp" (the decoded photo) and
// "fp.dat" (the fingerprint block, when the card has one).
extern "C" {

// Above 0: the port is open.
int InitComm(int port);
int CloseComm(void);
// Non-zero: the module answers.
int GetSAMStatus(void);
// 1: a card was found and selected.
int Authenticate(void);
// 1, 2 or 3: the card was read and its files written. active: 1.
int Read_Content(int active);
int GetBmpPhotoExt(void);
// samId: 64 zeroed bytes. Non-zero for success.
int GetSAMID(char* samId);
// 8-bit path of the folder for the card files, ending with '/'.
int SetTempDir(const char* folder);

}  // extern "C"
