#pragma once
// Entry points of the USB HID to serial bridge library "CH9326DLL.dll"
// (libCH9326DLL.so) as the CH9326 reader family calls them; declared once
// here for the SDK and for its test fake. The library only finds, opens and
// configures the bridge and moves bytes; the frames are the family's own.
// Each exchange passes an event (an eventfd, created signalled for the
// exchange and closed after it). Non-zero results are success unless said.
extern "C" {

// Writes the device path of bridge number `index` (from 0) into `path`
// (`size` bytes). 0 when there is none; past the last bridge errno is
// ENOENT.
int CH9326GetDevicePath(int index, char* path, int size);
// The bridge handle, -1 on failure.
int CH9326OpenDevicePath(const char* path);
int CH9326SetRate(int handle, int rate, int check, int stop, int data, int interval);
int CH9326SetTimeOut(int handle, int readTimeoutMs, int writeTimeoutMs);
int CH9326WriteData(int handle, const void* data, unsigned int count, int event);
// Reads one chunk of at most 32 bytes; `length` is set to 0 by the caller
// and receives the bytes read.
int CH9326ReadData(int handle, void* buffer, unsigned int* length, int event);
int CH9326CloseDevice(int handle);

}  // extern "C"
