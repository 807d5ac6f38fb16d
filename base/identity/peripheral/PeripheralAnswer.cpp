#include "identity/peripheral/PeripheralAnswer.h"

#include "identity/json/PeerJson.h"

namespace tq {

// Classifies one datagram. Only an object with a string "func" naming a known request sets the
// request. Only a string "ret", plus a string serial for device information, makes the answer well
// formed.
PeripheralAnswer ReadPeripheralAnswer(const char* text, size_t length) {
  PeripheralAnswer answer;
  Json::Value object;
  std::string func;
  if (!ParseJsonObject(text, length, &object) || ReadJsonString(object, "func", &func) != JsonField::kString)
    return answer;
  if (func == "get_device_info") answer.request = PeripheralRequest::kDeviceInfo;
  else if (func == "update_adverts") answer.request = PeripheralRequest::kUpdateAdverts;
  else if (func == "cancel") answer.request = PeripheralRequest::kCancel;
  else return answer;

  std::string ret;
  if (ReadJsonString(object, "ret", &ret) != JsonField::kString) return answer;
  if (answer.request == PeripheralRequest::kDeviceInfo) {
    const Json::Value* info = object.find("info", "info" + 4);
    if (!info || !info->isObject() || ReadJsonString(*info, "device_serialno", &answer.serial) != JsonField::kString)
      return answer;
  }
  // For example, {"func":"cancel","ret":"3"} gives kCancel with result 3, well formed. Without
  // "ret" the request is still set but the result stays -1.
  answer.result = DecimalInt(ret);
  answer.wellFormed = true;
  return answer;
}

}  // namespace tq
