#pragma once
// Test controls of the certificate reader's fake libraries.
extern "C" {

// Camera (libSPHCam_Com.so): the devices it lists (vendor, product pairs).
void FakeCam_Devices(const unsigned short* ids, int count);
// SPHCam_OpenDevice / SPHCam_CaptureControl(1) refuse.
void FakeCam_Refuse(int open, int start);
// What each capture writes, in order: copies of these files, each reported
// from the camera's own thread.
void FakeCam_Pictures(const char* const* sources, int count);
// Waits until the camera's thread has reported every requested capture.
void FakeCam_WaitIdle(void);
const char* FakeCam_CallLog(void);
void FakeCam_Reset(void);

// Chip (libtermb.so): CIT_Read_Content / EPR_Read_Passport_Auto results,
// the document type, each getter's text and the length it reports (-1: the
// text's own), and whether a successful read writes zp.bmp.
void FakeChip_Results(int idCard, int passport, int documentType);
void FakeChip_Text(const char* entry, const char* text, int length);
void FakeChip_WritesPhoto(int writes);
// One line per call; EPR_Read_Passport_Auto with its key.
const char* FakeChip_CallLog(void);
void FakeChip_Reset(void);

// OCR (libIDCardOCR.so): RecogPassportDib's answers in call order (then -1),
// the result record it fills (5232 bytes), and whether the straightened
// picture comes back with a header that is not a plain 24-bit one.
void FakeOcr_Answers(const int* answers, int count);
void FakeOcr_Result(const unsigned char* record);
void FakeOcr_BadHeader(int bad);
void FakeOcr_Reset(void);

}  // extern "C"
