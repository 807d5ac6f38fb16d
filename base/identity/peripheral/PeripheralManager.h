#pragma once
// The manager behind TqPeripheralMgr: drives the advertisement display over
// the HID datagram transport. Each request is one JSON datagram; the
// caller's thread waits for the answer that names the same request.
//
// Requests are serialised: one waits at a time per manager, so an answer
// can only be taken by the request it names. An answer that arrives while no
// request of its kind waits (a late answer after a time-out, another
// request's answer) is dropped.
//
// Threads: requests on any thread; answers are read on the transport's
// receiver thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "TqBase.h"
#include "identity/hid/TqDatagramHID.h"
#include "identity/peripheral/PeripheralAnswer.h"

struct TqPeripheralMgrRec : public tq::TqApp {
 public:
  TqPeripheralMgrRec();
  ~TqPeripheralMgrRec() override;
  TqPeripheralMgrRec(const TqPeripheralMgrRec&) = delete;
  TqPeripheralMgrRec& operator=(const TqPeripheralMgrRec&) = delete;

  // Opens the first display found; false when there is none.
  bool Open();
  void Close();

  // 1: not sent, no answer in time, or an answer other than success.
  TqResult GetDeviceSN(wchar_t* buffer, int32_t* length);
  TqResult UpdateAdverts(TqStreamRec* const* pictures, uint32_t count, uint32_t interval);
  TqResult Cancel();

  void OnDatagram(const unsigned char* data, int length) override;

  // How long a request waits for its answer (3 s; tests shorten it).
  static void SetReplyTimeout(std::chrono::milliseconds timeout);

 private:
  // Sends the payload and waits for the answer to `request`; false when it
  // could not be sent or none came in time.
  bool Exchange(tq::PeripheralRequest request, const std::string& payload, tq::PeripheralAnswer* answer);

  tq::TqDatagramHID transport_;
  std::mutex requestLock_;  // held for a whole request
  std::mutex replyLock_;    // guards the fields below
  std::condition_variable replied_;
  tq::PeripheralRequest waiting_ = tq::PeripheralRequest::kNone;
  bool answered_ = false;
  tq::PeripheralAnswer answer_;
};

namespace tq {

// The "update_adverts" payload: each picture's whole content in Base64.
std::string AdvertsPayload(TqStreamRec* const* pictures, uint32_t count, uint32_t interval);

}  // namespace tq
