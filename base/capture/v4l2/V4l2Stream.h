#pragma once
// One camera's stream: mmap buffers queued to the device and a streaming
// thread that waits on the device, the still button and a wake-up eventfd,
// and hands every filled buffer to the sink before queuing it again.
//
// The stream is made and destroyed by the camera's exports (any thread but
// the streaming thread itself); the sink runs on the streaming thread, one
// frame at a time, with no lock held. Pause and resume are carried out by
// the streaming thread at the caller's request (the device stops streaming
// while paused). When the device goes away the thread ends by itself; the
// stream object stays until it is destroyed, which never blocks longer than
// a sink call in progress.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TqBase.h"
#include "capture/v4l2/StillButton.h"
#include "capture/v4l2/VideoPort.h"

namespace tq::capture {

// A filled buffer as the device gave it. Only valid during the sink call.
struct RawFrame {
  const uint8_t* data = nullptr;
  size_t bytesUsed = 0;
  uint32_t sequence = 0;
  bool still = false;  // the still button was pressed before this frame
};

class V4l2Stream {
 public:
  // True when the frame was delivered (a still stays pending until one is).
  using Sink = std::function<bool(const RawFrame&)>;

  // Queues the buffers, starts the device and the thread, and waits up to
  // `firstFrameMs` for the first buffer. 13 when the device refuses, or
  // gives no buffer in time (nothing is left running then).
  static TqResult Start(VideoPort& port, std::unique_ptr<StillButton> button, Sink sink, int firstFrameMs,
                        std::unique_ptr<V4l2Stream>& out);
  ~V4l2Stream();

  TqResult Pause();
  TqResult Resume();
  // True once the device has gone (the thread has ended by itself).
  bool Ended() const;
  // True on the streaming thread.
  bool OnStreamThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  struct Buffer {
    void* address = nullptr;
    size_t length = 0;
  };
  enum class Request { kNone, kPause, kResume, kStop };

  V4l2Stream(VideoPort& port, std::unique_ptr<StillButton> button, Sink sink);
  TqResult MapBuffers();
  bool QueueAll();
  void UnmapBuffers();
  TqResult Ask(Request request);
  void Run();
  // One dequeue; false when the device has gone.
  bool TakeFrame();
  bool HandleRequest();

  VideoPort& port_;
  std::unique_ptr<StillButton> button_;
  Sink sink_;
  std::vector<Buffer> buffers_;
  int wakeFd_ = -1;
  bool requested_ = false;     // REQBUFS gave this stream buffers
  bool started_ = false;       // STREAMON succeeded
  bool stillPending_ = false;  // streaming thread only
  bool paused_ = false;        // streaming thread only

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Request request_ = Request::kNone;
  TqResult answer_ = TQ_OK;
  bool answered_ = false;
  bool ended_ = false;
  uint64_t framesTaken_ = 0;
  std::thread thread_;
};

}  // namespace tq::capture
