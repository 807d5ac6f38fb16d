#pragma once
// A message transport over a HID device with 1025-byte reports: datagrams
// of any length go out as fragments (DatagramFrames.h) and come back joined
// by a receiver thread, which hands each one to the listeners.
//
// Threads: Open, Send, Cancel and Close on the owner's side (one caller at a
// time); listeners are called on the receiver thread, which alone touches
// the reassembly state until Close has joined it. Listeners are added before
// Open and taken out after Close.
#include <atomic>
#include <cstdint>
#include <list>
#include <thread>

#include "identity/hid/DatagramFrames.h"
#include "identity/hid/HidPort.h"

namespace tq {

// Receives complete datagrams.
class TqApp {
 public:
  virtual ~TqApp() = default;
  // On the receiver thread; the bytes live only during the call.
  virtual void OnDatagram(const unsigned char* data, int length) = 0;
};

// Keeps the listeners and declares the transport's operations.
class TqPrese {
 public:
  virtual ~TqPrese() = default;
  // False when not open; otherwise stops everything and releases the device.
  virtual bool Close() = 0;
  // Ends a waiting send; every later send fails until the next open.
  virtual void Cancel() = 0;
  // True only when every byte of the datagram went out.
  virtual bool Send(const unsigned char* data, int length) = 0;

  // Null and already listed listeners are ignored.
  void AddListener(TqApp* listener);
  void RemoveListener(TqApp* listener);
  void NotifyListeners(const unsigned char* data, int length);

 private:
  std::list<TqApp*> listeners_;
};

class TqDatagramHID : public TqPrese {
 public:
  TqDatagramHID() = default;
  ~TqDatagramHID() override;

  // False when already open or when no device matches.
  bool Open(const uint16_t vendorIds[2], const uint16_t productIds[2]);
  bool Close() override;
  void Cancel() override;
  bool Send(const unsigned char* data, int length) override;

  bool IsOpen() const { return port_.fd >= 0; }

 private:
  bool WriteReport(const HidReport& report);
  // Reads one report into `report`; false when the device is gone or the
  // transport stops.
  bool ReadReport(HidReport* report);
  void ReceiveDatagrams();

  HidPort port_;
  bool socket_ = false;  // the port is a socket (tests): writes must not raise SIGPIPE
  int stopWake_ = -1;    // eventfds that end the receiver's and a sender's waits
  int cancelWake_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancel_{false};
  std::thread receiver_;
  DatagramAssembler assembler_;
};

}  // namespace tq
