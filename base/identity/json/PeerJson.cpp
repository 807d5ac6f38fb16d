/*
 * Wraps jsoncpp for the suite's JSON texts: it parses bytes into an object, reads members strictly
 * as strings without throwing, and turns the decimal text held in those strings into numbers.
 */
#include "identity/json/PeerJson.h"

#include <json/reader.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

namespace tq {

bool ParseJsonObject(const char* text, size_t length, Json::Value* object) {
  if (!text) return false;
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  // Deep nesting is refused before it can exhaust the stack.
  builder["stackLimit"] = 64;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // Any std::exception the reader throws becomes a plain false, so callers never see one.
  try {
    return reader->parse(text, text + length, object, &errors) && object->isObject();
  } catch (const std::exception&) {
    return false;
  }
}

JsonField ReadJsonString(const Json::Value& object, const char* key, std::string* text) {
  // A value that is not an object gives kMissing without calling find; `text` is written only when
  // the result is kString.
  const Json::Value* value = object.isObject() ? object.find(key, key + std::char_traits<char>::length(key)) : nullptr;
  if (!value || value->isNull()) return JsonField::kMissing;
  if (!value->isString()) return JsonField::kWrongType;
  *text = value->asString();
  return JsonField::kString;
}

int32_t DecimalInt(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  // For example, "99999999999" is held to 2147483647 and " -7x" gives -7.
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

double DecimalNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace tq
