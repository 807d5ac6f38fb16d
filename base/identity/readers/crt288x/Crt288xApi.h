#pragma once
// Entry points of "CRT288x_Drv.dll" (libCRT288x_Drv.so) as the CRT288x
// reader family calls them; declared once here for the SDK and for its test
// fake. The library keeps the serial connection and carries the commands
// that the family composes. 0 is success for each.
extern "C" {

// mode 1; port 1 to 16; baud 921600.
int CRT288x_OpenConnection(int mode, int port, int baud);
int CRT288x_CloseConnection(void);
// buffer: 1024 bytes, length set to 1024 by the caller; the content is not
// used. 0: a card is there.
int CRT288x_ResetIDCard(unsigned char* buffer, unsigned int* length);
// Sends `commandLength` command bytes; the reply goes to `reply` and its
// byte count to `replyLength` (set to 0 by the caller); `second` is a
// 256-byte work buffer.
int CRT288x_ExeCommand(int commandLength, const unsigned char* command, unsigned int* replyLength,
                       unsigned char* reply, unsigned char* second);
// samId: 64 zeroed bytes.
int CRT288_GetIDCardSAMID(char* samId);

}  // extern "C"
