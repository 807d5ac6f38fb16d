// Fake chip library of the certificate reader: scripted reads and fields.
#include <map>

#include "FakeCertReader.h"
#include "FakeVendor.h"

namespace {

// Guards the state below, which is shared by the test controls and the chip entry points.
std::mutex gMutex;
fake::CallLog gLog;
// Set by CIT_InitComm_Output. Read writes zp.bmp into this folder.
std::string gFolder;
int gIdCard = 0, gPassport = 0, gDocumentType = 0;
bool gWritesPhoto = false;
// Maps a getter's name to its scripted text and reported length, where -1 means the text's own
// length.
std::map<std::string, std::pair<std::string, int>> gTexts;

// An unscripted getter answers with its own name followed by "!", so GetPeopleName gives
// "GetPeopleName!" with length 14. At most 256 bytes are copied and no terminator is written. A
// scripted length can differ from the bytes copied.
int Get(const char* entry, char* text, int* length) {
  std::lock_guard lock(gMutex);
  const auto found = gTexts.find(entry);
  const std::string value = found == gTexts.end() ? std::string(entry) + "!" : found->second.first;
  std::memcpy(text, value.data(), std::min<size_t>(value.size(), 256));
  *length = found != gTexts.end() && found->second.second >= 0 ? found->second.second : static_cast<int>(value.size());
  return 1;
}

// Called by the read entries while they hold gMutex. zp.bmp is written only on result 1 and when
// photos are enabled, from the three bytes below.
int Read(int result) {
  if (result == 1 && gWritesPhoto) {
    const uint8_t blue[3] = {200, 10, 10};
    fake::WriteBmp(gFolder + "zp.bmp", blue, 3);
  }
  return result;
}

}  // namespace

// Defines an extern "C" getter that looks up its own name as the script key.
#define GETTER(name) \
  int name(char* text, int* length) { return Get(#name, text, length); }

extern "C" {

void FakeChip_Results(int idCard, int passport, int documentType) {
  std::lock_guard lock(gMutex);
  gIdCard = idCard, gPassport = passport, gDocumentType = documentType;
}

void FakeChip_Text(const char* entry, const char* text, int length) {
  std::lock_guard lock(gMutex);
  gTexts[entry] = {text, length};
}

void FakeChip_WritesPhoto(int writes) {
  std::lock_guard lock(gMutex);
  gWritesPhoto = writes != 0;
}

const char* FakeChip_CallLog(void) { return gLog.Text(); }

void FakeChip_Reset(void) {
  std::lock_guard lock(gMutex);
  gIdCard = gPassport = gDocumentType = 0;
  gWritesPhoto = false;
  gTexts.clear();
  gLog.Clear();
}

int CIT_InitComm_Output(int port, const char* folder, int length) {
  std::lock_guard lock(gMutex);
  // The folder is taken with its explicit length, so it needs no terminator.
  gFolder.assign(folder, static_cast<size_t>(length));
  gLog.Add("CIT_InitComm_Output " + std::to_string(port));
  return 1;
}

int CIT_CloseComm(void) {
  gLog.Add("CIT_CloseComm");
  return 1;
}

int CIT_Authenticate(void) {
  gLog.Add("CIT_Authenticate");
  return 1;
}

int CIT_Read_Content(int mode) {
  std::lock_guard lock(gMutex);
  gLog.Add("CIT_Read_Content " + std::to_string(mode));
  return Read(gIdCard);
}

int EPR_Read_Passport_Auto(const char* key, int length, int mode) {
  std::lock_guard lock(gMutex);
  // The key is logged with its given length, so it needs no terminator.
  gLog.Add("EPR_Read_Passport_Auto " + std::string(key, static_cast<size_t>(length)) + " " + std::to_string(mode));
  return Read(gPassport);
}

int EPR_GetDocumentType(void) {
  std::lock_guard lock(gMutex);
  return gDocumentType;
}

GETTER(GetPeopleName)
GETTER(GetPeopleSex)
GETTER(GetPeopleNation)
GETTER(GetPeopleBirthday)
GETTER(GetPeopleAddress)
GETTER(GetPeopleIDCode)
GETTER(GetDepartment)
GETTER(GetStartDate)
GETTER(GetEndDate)
GETTER(EPR_GetDocumentCode)
GETTER(EPR_GetIssuingState)
GETTER(EPR_GetPrimaryIdentifier)
GETTER(EPR_GetSecondaryIdentifiers)
GETTER(EPR_GetDocumentNumber)
GETTER(EPR_GetNationality)
GETTER(EPR_GetDateOfBirth)
GETTER(EPR_GetGender)
GETTER(EPR_GetDateOfExpiry)
GETTER(EPR_GetChineseIdentifier)

}  // extern "C"
