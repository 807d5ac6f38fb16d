#pragma once
// Names of the files the program writes: a six-digit counter or the local
// time to the millisecond, in a folder under the save path. A name is taken
// by creating its file, empty and exclusively, so two captures (or another
// program) can never end up writing the same file: the writer then fills the
// file it reserved, and removes it when it could not.
#include <cstdint>
#include <string>

namespace scanner {

struct LocalTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Where names, timers and automatic capture take the time from; tests give
// their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};
const Clock& SystemClock();

enum NameStyle : int32_t { kNameByTime = 0, kNameByCounter = 1 };

// The extension of a capture saved in `captureFormat` (0 JPEG .. 4 PDF).
std::wstring CaptureExtension(int32_t captureFormat);

// True for the picture files the print and compose commands take.
bool IsImageFile(const std::wstring& path);

// A file name made from outside text (a barcode): its first line, with path
// separators and control characters replaced and leading dots made visible,
// cut to a length every file system takes. Empty when nothing usable is
// left.
std::wstring SafeFileName(const std::wstring& text);

// Reserves a new file in `folder` (which must exist) and gives its path, or
// an empty path when no file could be created there:
//  - by counter: the first free number from 000001 up;
//  - by time: the local time once as yyyyMMddhhmmsszzz; when that name is
//    taken, "_1", "_2", ... is added before the extension.
std::wstring MakeFileName(const std::wstring& folder, const std::wstring& prefix, const std::wstring& extension,
                          int32_t nameStyle, const Clock& clock);

// Reserves `folder`/`name``extension`, adding "_1", "_2", ... when taken.
std::wstring ReserveFileName(const std::wstring& folder, const std::wstring& name, const std::wstring& extension);

// Creates `folder` with every missing level; false when it cannot be made,
// with the system's error in `error` when one is asked for.
bool MakeFolder(const std::wstring& folder, int* error = nullptr);

// The path of the folder `name` ("Image", "Info", "Video") under
// `savePath`, as the files saved there are told.
std::wstring SaveFolderPath(const std::wstring& savePath, const wchar_t* name);

// The folder `name` ("Image", "Info", "Video") under `savePath`, made when
// missing; `error`, when asked, gets the system's reason when it could not
// be made, else 0.
std::wstring SaveFolder(const std::wstring& savePath, const wchar_t* name, int* error = nullptr);

// Reserves a new file in the folder `folderName` under `savePath` (made when
// missing): `name` as ReserveFileName takes it or, when empty, a name as
// MakeFileName makes it. Empty when no file could be made, with the
// system's reason in `error`: the folder's own when the folder could not be
// made (EROFS on a read-only disk), not the missing folder that follows.
std::wstring ReserveSaveFile(const std::wstring& savePath, const wchar_t* folderName, const std::wstring& name,
                             const std::wstring& extension, int32_t nameStyle, const Clock& clock, int* error);

// Removes a reserved file that was never filled.
void DropReservedFile(const std::wstring& path);

// The permission bits of a file (a reserved one has the user's usual mode),
// -1 when it cannot be read; and those bits given back to a file that a
// writer replaced with one of its own (a negative mode does nothing).
int FileMode(const std::wstring& path);
void RestoreFileMode(const std::wstring& path, int mode);

}  // namespace scanner
