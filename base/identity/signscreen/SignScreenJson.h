#pragma once
// The sign-screen program's language: JSON commands composed from fixed
// templates, and the events it sends back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "identity/signscreen/SignStroke.h"

namespace tq {

// Escapes text for a JSON string: a reverse solidus before the quotation
// mark, the solidus and the reverse solidus; \b \t \n \f \r for those
// controls, and \u00XX for every other control character (which JSON does
// not allow raw).
std::wstring EscapeJsonString(std::wstring_view text);
// The escaped text in UTF-8, as it is put into a command.
std::string JsonStringContent(const wchar_t* text);

// One event of the program. `kind` is empty when the data is no JSON object,
// or when a value the event's row reads is not a string (or null).
struct SignScreenEvent {
  std::string kind;  // the "func" text
  int32_t pageId = 0;
  int32_t score = 0;
  StrokeEvent stroke;
};

SignScreenEvent ReadSignScreenEvent(const char* data, size_t length);

}  // namespace tq
