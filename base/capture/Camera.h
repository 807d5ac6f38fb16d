#pragma once
// The record behind TqCamera: one video device opened through its port, the
// model found for it, the chosen output size, and while streaming the
// stream and its frame pipeline.
//
// The stream fields change only in the exports that open, close and destroy
// the stream, under `streamLock`; callbacks run on the streaming thread
// without it, and nothing a callback may call waits for it. Formats are set only while no stream is open. Property calls
// go straight to the port from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "TqBase.h"
#include "capture/CameraModels.h"
#include "capture/DeviceManager.h"
#include "capture/frames/FramePipeline.h"
#include "capture/v4l2/V4l2Stream.h"
#include "capture/v4l2/VideoPort.h"

struct TqCameraRec {
  tq::capture::DeviceIndexSlot slot;  // the device index, kept by the manager
  TqDeviceMgrRec* manager = nullptr;
  tq::capture::CameraModelInfo model;
  // Copies that answer after the device has gone.
  std::wstring name;
  std::wstring path;
  std::string usbPort;
  std::unique_ptr<tq::capture::VideoPort> port;

  int32_t firstFrameTimeoutMs = 4000;  // how long an opening stream waits for a frame
  // 0: frames keep the device's size. Written while no stream runs; read
  // without the stream lock, so that a frame callback may ask for the format.
  std::atomic<int32_t> outputWidth{0};
  std::atomic<int32_t> outputHeight{0};

  std::mutex streamLock;
  std::unique_ptr<tq::capture::V4l2Stream> stream;  // non-null exactly while a stream is open
  tq::capture::FramePipeline pipeline;              // written only while no stream runs
  CameraFrameProc frameProc = nullptr;
  void* frameUser = nullptr;
  CameraStillProc stillProc = nullptr;
  void* stillUser = nullptr;
};

namespace tq::capture {

// TqCreateCamera after the common checks. 3 index outside the list; 13 the
// device cannot be opened as a video capture device.
TqResult CreateCamera(TqDeviceMgrRec& manager, uint32_t index, TqCameraRec** out);
// Stops a stream, leaves the manager's open list, frees the record. Not
// from the camera's own callback (see InOwnCallback).
void DestroyCamera(TqCameraRec* camera);
// True while the calling thread runs one of this camera's callbacks, which
// must not stop, pause or destroy the stream it runs on.
bool InOwnCallback(const TqCameraRec& camera);

// Stream: 3 null callback (checked by the exports); 14 already open; 13 the
// device cannot stream or gives no frame.
TqResult OpenCameraStream(TqCameraRec& camera, CameraFrameProc frameProc, void* frameUser, CameraStillProc stillProc,
                          void* stillUser);
// 0 also when no stream is open; 13 when called from the camera's own callback.
TqResult CloseCameraStream(TqCameraRec& camera);
// 9 no stream; 13 the device refuses.
TqResult PauseCameraStream(TqCameraRec& camera, bool pause);

// Formats: the device's list with the enlarged entries of the model.
TqResult ListCameraFormats(TqCameraRec& camera, CameraFormat* formats, int32_t* count);
// The device's current format, without the output size.
TqResult ReadCameraFormat(TqCameraRec& camera, CameraFormat& format);
// The current format as callers see it (the output size in place of the
// device's when one is set).
TqResult GetCameraFormat(TqCameraRec& camera, CameraFormat& format);
// 3 bad subtype or rate; 14 streaming; 13 refused.
TqResult SetCameraFormat(TqCameraRec& camera, const CameraFormat& format);

}  // namespace tq::capture
