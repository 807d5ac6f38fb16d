/*
 * Escapes caller text for the JSON commands and reads the program's JSON events into
 * SignScreenEvent. ReadSignScreenEvent parses one object and reads "func" and "page_id". Only the
 * kinds that carry them also get their stroke or score keys read. EventFields notes when a read
 * key has a non-string type, and then the event's kind is left empty so that no handler matches
 * it.
 */
#include "identity/signscreen/SignScreenJson.h"

#include <cwchar>

#include "identity/json/PeerJson.h"
#include "platform/Text.h"

namespace tq {

std::wstring EscapeJsonString(std::wstring_view text) {
  std::wstring escaped;
  escaped.reserve(text.size());
  // Escaping works per wchar_t unit, and the result is turned into UTF-8 only in
  // JSON_StringContent.
  for (wchar_t c : text) {
    switch (c) {
      case L'\b': escaped += L"\\b"; break;
      case L'\t': escaped += L"\\t"; break;
      case L'\n': escaped += L"\\n"; break;
      case L'\f': escaped += L"\\f"; break;
      case L'\r': escaped += L"\\r"; break;
      case L'"':
      case L'/':
      case L'\\':
        escaped += L'\\';
        escaped += c;
        break;
      default:
        if (c >= 0 && c < 0x20) {
          wchar_t code[8];
          std::swprintf(code, 8, L"\\u%04X", static_cast<unsigned>(c));
          escaped += code;
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string JsonStringContent(const wchar_t* text) {
  // A null pointer gives an empty string rather than an error.
  return text ? platform::WideToUtf8(EscapeJsonString(text)) : std::string();
}

namespace {

// Reads the keys of one event; false when one of them has a type other than
// string.
class EventFields {
 public:
  explicit EventFields(const Json::Value& object) : object_(object) {}
  bool ok() const { return ok_; }
  std::string Text(const char* key) {
    std::string text;
    // A missing key leaves the text empty and keeps ok_; only a value of the wrong type marks the
    // event as unreadable.
    if (ReadJsonString(object_, key, &text) == JsonField::kWrongType) ok_ = false;
    return text;
  }
  int32_t Int(const char* key) { return DecimalInt(Text(key)); }
  double Number(const char* key) { return DecimalNumber(Text(key)); }

 private:
  const Json::Value& object_;
  bool ok_ = true;
};

}  // namespace

SignScreenEvent ReadSignScreenEvent(const char* data, size_t length) {
  SignScreenEvent event;
  Json::Value object;
  if (!data || length == 0 || !ParseJsonObject(data, length, &object)) return event;
  EventFields fields(object);
  std::string kind = fields.Text("func");
  event.pageId = fields.Int("page_id");
  // Stroke values are read only for the two stroke kinds, so other events keep the zeroed
  // StrokeEvent.
  if (kind == "signelement" || kind == "ocx_signelement") {
    StrokeEvent& s = event.stroke;
    s.firstPoint = fields.Int("first_point");
    s.width = fields.Int("width");
    s.height = fields.Int("height");
    s.pressure = fields.Int("pressure");
    s.pressureMax = fields.Int("pressure_max");
    s.penWidth = fields.Int("pen_width");
    s.x = fields.Number("x");
    s.y = fields.Number("y");
  } else if (kind == "eval" || kind == "ocx_eval" || kind == "evalok" || kind == "ocx_evalok") {
    event.score = fields.Int("score");
  }
  // pageId and the other values stay filled even when kind is left empty.
  if (fields.ok()) event.kind = std::move(kind);
  return event;
}

}  // namespace tq
