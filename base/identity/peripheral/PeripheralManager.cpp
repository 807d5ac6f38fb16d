/*
 * Turns the peripheral calls into request-and-answer exchanges. Each request is built as JSON and
 * sent through the HID datagram transport, and the caller waits on replied_. It waits until
 * OnDatagram, on the receiver thread, stores the answer naming the same request. waiting_,
 * answered_ and answer_ are shared by the two threads under replyLock_.
 */
#include "identity/peripheral/PeripheralManager.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/codec/Base64.h"
#include "core/objects/StreamRecord.h"
#include "platform/Text.h"

namespace tq {
namespace {

// One time-out for every manager in the process; SetReplyTimeout changes it for all of them.
std::atomic<int64_t> replyTimeoutMs{3000};

// The display's two known vendor and product id pairs, tried in this order.
constexpr uint16_t kVendorIds[2] = {0x206D, 0x0471};
constexpr uint16_t kProductIds[2] = {0x0003, 0x0017};

// Reads the whole stream from offset 0 and encodes it. The vector is cut to what ReadStream
// returned, and a null picture gives an empty string.
std::string PictureBase64(TqStreamRec* picture) {
  if (!picture) return {};
  uint64_t size = 0;
  QueryStreamSize(picture, &size);
  SeekStream(picture, 0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  bytes.resize(ReadStream(picture, bytes.data(), bytes.size()));
  return EncodeBase64(bytes);
}

}  // namespace

// For example, two pictures and interval 5 give {"func":"update_adverts", "param":{"interval":"5",
// "adverts":[{...}, {...}]}}. The interval goes as a string, like every value.
std::string AdvertsPayload(TqStreamRec* const* pictures, uint32_t count, uint32_t interval) {
  std::string list;
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0) list += ", ";
    list += "{\"image_base64\":\"" + PictureBase64(pictures[i]) + "\"}";
  }
  return "{\"func\":\"update_adverts\", \"param\":{\"interval\":\"" + std::to_string(interval) +
         "\", \"adverts\":[" + list + "]}}";
}

}  // namespace tq

using namespace tq;

// Registered before Open can start the receiver thread, as the transport requires.
TqPeripheralMgrRec::TqPeripheralMgrRec() { transport_.AddListener(this); }

TqPeripheralMgrRec::~TqPeripheralMgrRec() {
  // Closing first joins the receiver thread, so OnDatagram cannot run on this object once the
  // listener is removed.
  Close();
  transport_.RemoveListener(this);
}

bool TqPeripheralMgrRec::Open() { return transport_.Open(kVendorIds, kProductIds); }

// The receiver thread has ended when the transport's Close returns, so no
// answer is read after this.
void TqPeripheralMgrRec::Close() { transport_.Close(); }

void TqPeripheralMgrRec::SetReplyTimeout(std::chrono::milliseconds timeout) { replyTimeoutMs = timeout.count(); }

// waiting_ is set before the send, so an answer that comes back at once is still taken. A failed
// send skips the wait entirely.
bool TqPeripheralMgrRec::Exchange(PeripheralRequest request, const std::string& payload, PeripheralAnswer* answer) {
  std::lock_guard serial(requestLock_);
  {
    std::lock_guard reply(replyLock_);
    waiting_ = request;
    answered_ = false;
  }
  const bool sent = transport_.Send(reinterpret_cast<const unsigned char*>(payload.data()),
                                    static_cast<int>(payload.size()));
  std::unique_lock reply(replyLock_);
  const bool answered = sent && replied_.wait_for(reply, std::chrono::milliseconds(replyTimeoutMs.load()),
                                                  [this] { return answered_; });
  // Cleared under replyLock_, so an answer arriving after a time-out finds nothing waiting and is
  // dropped.
  waiting_ = PeripheralRequest::kNone;
  if (answered) *answer = answer_;
  return answered;
}

void TqPeripheralMgrRec::OnDatagram(const unsigned char* data, int length) {
  PeripheralAnswer answer = ReadPeripheralAnswer(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  {
    std::lock_guard reply(replyLock_);
    // Unparsable datagrams, answers to another request and a second answer to the same one are
    // dropped; the first answer wins.
    if (answer.request == PeripheralRequest::kNone || answer.request != waiting_ || answered_) return;
    answer_ = std::move(answer);
    answered_ = true;
  }
  replied_.notify_all();
}

TqResult TqPeripheralMgrRec::GetDeviceSN(wchar_t* buffer, int32_t* length) {
  PeripheralAnswer answer;
  if (!Exchange(PeripheralRequest::kDeviceInfo, "{\"func\":\"get_device_info\"}", &answer)) return TQ_E_FAILED;
  // A malformed answer carries no serial number to hand out.
  if (!answer.wellFormed) return TQ_E_FAILED;
  std::wstring serial = platform::Utf8ToWide(answer.serial);
  // Cut so that the copy plus L'\0' fits in TQ_PERIPHERAL_SERIAL_CHARS characters; *length counts
  // the terminator.
  if (serial.size() >= TQ_PERIPHERAL_SERIAL_CHARS) serial.resize(TQ_PERIPHERAL_SERIAL_CHARS - 1);
  std::copy(serial.begin(), serial.end(), buffer);
  buffer[serial.size()] = L'\0';
  if (length) *length = static_cast<int32_t>(serial.size() + 1);
  // The serial is written even when "ret" is not 0; only the result tells the caller.
  return answer.result == 0 ? TQ_OK : TQ_E_FAILED;
}

TqResult TqPeripheralMgrRec::UpdateAdverts(TqStreamRec* const* pictures, uint32_t count, uint32_t interval) {
  PeripheralAnswer answer;
  if (!Exchange(PeripheralRequest::kUpdateAdverts, AdvertsPayload(pictures, count, interval), &answer))
    return TQ_E_FAILED;
  return answer.wellFormed && answer.result == 0 ? TQ_OK : TQ_E_FAILED;
}

TqResult TqPeripheralMgrRec::Cancel() {
  PeripheralAnswer answer;
  if (!Exchange(PeripheralRequest::kCancel, "{\"func\":\"cancel\"}", &answer)) return TQ_E_FAILED;
  return answer.wellFormed && answer.result == 0 ? TQ_OK : TQ_E_FAILED;
}
