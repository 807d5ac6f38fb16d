#pragma once
// Reading the JSON texts that devices and outside programs send: every value
// the suite reads is a JSON string, numbers included ("ret":"0"). Values of
// another type are reported as such, never converted by throwing.
#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tq {

// Parses `length` bytes; false unless they hold a JSON object.
bool ParseJsonObject(const char* text, size_t length, Json::Value* object);

enum class JsonField { kMissing, kString, kWrongType };

// Reads member `key` of an object as text. A null value counts as missing.
JsonField ReadJsonString(const Json::Value& object, const char* key, std::string* text);

// The value of the text's leading decimal digits as the C conversions read
// it (blanks, a sign, digits; nothing numeric gives 0), held to 32 bits.
int32_t DecimalInt(const std::string& text);
// The leading decimal number (as strtod reads it); 0 when there is none.
double DecimalNumber(const std::string& text);

}  // namespace tq
