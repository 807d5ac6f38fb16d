/*
 * Plays a device over a SOCK_SEQPACKET socket pair. The transport gets one end, and a thread
 * reading the other end feeds each whole report to a DatagramAssembler. That thread records the
 * reports and the joined datagrams under mutex_, and sends the responder's answers back as
 * fragments. Unplug shuts the firmware end, which ends the thread's recv loop; the destructor
 * relies on this before it joins.
 */
#include "tests/signing/FakeFirmware.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace signtest {

FakeFirmware::FakeFirmware(Responder responder) : responder_(std::move(responder)) {
  int ends[2];
  // Sequenced packets keep each send as one record, so one recv returns one whole report.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) throw std::runtime_error("socketpair");
  deviceEnd_ = ends[0];
  firmwareEnd_ = ends[1];
  thread_ = std::thread([this] { Run(); });
}

FakeFirmware::~FakeFirmware() {
  Unplug();
  thread_.join();
  close(firmwareEnd_);
  // The device end is closed here only if TakePort never handed it out.
  if (deviceEnd_ >= 0) close(deviceEnd_);
}

tq::HidPort FakeFirmware::TakePort() {
  tq::HidPort port{deviceEnd_, false};
  deviceEnd_ = -1;
  return port;
}

tq::ScopedHidPortFinder FakeFirmware::InstallAsDevice() {
  return tq::ScopedHidPortFinder([this](const uint16_t*, const uint16_t*) { return TakePort(); });
}

void FakeFirmware::Unplug() { shutdown(firmwareEnd_, SHUT_RDWR); }

// Byte 0 is dropped. MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE,
// and the result is ignored.
void FakeFirmware::SendReport(const tq::HidReport& report) {
  (void)!send(firmwareEnd_, report.data() + 1, report.size() - 1, MSG_NOSIGNAL);
}

void FakeFirmware::SendDatagram(const std::string& text, uint16_t messageId) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  size_t offset = 0;
  // The loop body runs at least once, so empty text still sends one empty last fragment.
  do {
    SendReport(tq::BuildFragmentReport(messageId, bytes, offset));
    offset += tq::kFragmentPayloadBytes;
  } while (offset < bytes.size());
}

std::vector<std::string> FakeFirmware::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<tq::HidReport> FakeFirmware::ReceivedReports() {
  std::lock_guard lock(mutex_);
  return reports_;
}

void FakeFirmware::Run() {
  tq::DatagramAssembler assembler;
  tq::HidReport report;
  for (;;) {
    const ssize_t got = recv(firmwareEnd_, report.data(), report.size(), 0);
    // Anything other than a whole report, such as 0 after shutdown, ends the thread.
    if (got != static_cast<ssize_t>(report.size())) return;
    {
      std::lock_guard lock(mutex_);
      reports_.push_back(report);
    }
    assembler.Feed(report, [this](const uint8_t* data, size_t length) {
      const std::string request(reinterpret_cast<const char*>(data), length);
      {
        std::lock_guard lock(mutex_);
        received_.push_back(request);
      }
      if (responder_)
        for (const std::string& answer : responder_(request)) SendDatagram(answer);
    });
  }
}

}  // namespace signtest
