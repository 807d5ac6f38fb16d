#pragma once
// Entry points of "sdtapi.dll" (libsdtapi.so) as the sdtapi reader family
// calls them; declared once here for the SDK and for its test fake. Ports are
// 1 to 16 and 1001 to 1016. Results: 0x90 success, 0x9F a card was found.
// ifOpen is always 0.
extern "C" {

int SDT_OpenPort(int port);
int SDT_ClosePort(int port);
int SDT_GetSAMStatus(int port, int ifOpen);
// manageInfo: 4 bytes.
int SDT_StartFindIDCard(int port, unsigned char* manageInfo, int ifOpen);
// manageInfo: 8 bytes.
int SDT_SelectIDCard(int port, unsigned char* manageInfo, int ifOpen);
// Buffers of 256, 1024 and 1024 bytes; each length is set to 0 by the
// caller and receives the byte count written.
int SDT_ReadBaseFPMsg(int port, unsigned char* text, unsigned int* textLength, unsigned char* photo,
                      unsigned int* photoLength, unsigned char* fingerprint, unsigned int* fingerprintLength,
                      int ifOpen);
// samId: 48 zeroed bytes.
int SDT_GetSAMIDToStr(int port, char* samId, int ifOpen);

}  // extern "C"
