#pragma once
// Entry points of "ZOvuderi.dll" (libZOvuderi.so) as the ZOvuderi reader
// family calls them; declared once here for the SDK and for its test fake.
// The library keeps the one open port itself. Results: 0 success; -12 from
// HD_Read_IDFPInfo: the card is read without fingerprint data.
extern "C" {

int HD_InitComm(int port);
int HD_CloseComm(void);
int HD_Get_SAMStatus(void);
int HD_Authenticate(void);
// Buffers of 1024 (fingerprint), 1024 (photo) and 256 (text) bytes.
int HD_Read_IDFPInfo(unsigned char* fingerprint, unsigned char* photo, unsigned char* text);
int HD_Read_IDInfo(unsigned char* photo, unsigned char* text);
// samId: 48 zeroed bytes; the text written carries no terminator of its own.
int HD_Get_SAMIDToStr(char* samId);

}  // extern "C"
