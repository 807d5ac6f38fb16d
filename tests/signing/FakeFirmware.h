#pragma once
// The advertisement display's firmware, played over a socket pair: the
// transport gets one end as its device, the firmware thread reads 1025-byte
// reports from the other, joins them and answers each datagram with what the
// test's responder gives (reports of 1024 bytes, as a device without report
// ids delivers them).
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "identity/hid/DatagramFrames.h"
#include "identity/hid/HidPort.h"

namespace signtest {

class FakeFirmware {
 public:
  // Answers to one received datagram, sent in order.
  using Responder = std::function<std::vector<std::string>(const std::string& request)>;

  explicit FakeFirmware(Responder responder = nullptr);
  ~FakeFirmware();

  // The device end for the transport (once; the transport owns it).
  tq::HidPort TakePort();
  // Installs this firmware as the only device found.
  tq::ScopedHidPortFinder InstallAsDevice();

  // Sends one datagram (fragmented, with the given message id) or one raw
  // report (byte 0 is the report id and is not sent).
  void SendDatagram(const std::string& text, uint16_t messageId = 0x4000);
  void SendReport(const tq::HidReport& report);
  // The device goes away: both ends see a closed connection.
  void Unplug();

  std::vector<std::string> Received();
  std::vector<tq::HidReport> ReceivedReports();

 private:
  void Run();

  Responder responder_;
  int deviceEnd_ = -1;
  int firmwareEnd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<tq::HidReport> reports_;
};

}  // namespace signtest
