#pragma once
// Recording from the main window: what the viewer shows, with the selected
// microphone's sound, into a new file under <save path>/Video. The UI
// thread starts and stops; a worker of our own copies the displayed picture
// into the recorder at the camera's frame rate, the microphone's capture
// thread writes the sound. The two write at once, as the recorder allows:
// the recorder places sound by when it is given, so sound held up behind a
// picture being encoded would reach it late and be taken for a pause of the
// microphone (silence, and the sound after it dropped). The sound lock keeps
// the microphone's writes away from a recorder being destroyed; the worker
// has ended before it is. Every road out of a recording goes through Stop,
// which finishes the file and puts it into the strip.
#include <QImage>
#include <QString>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/recording/SoundConverter.h"
#include "app/sdk/Sdk.h"

namespace scanner {

class FrameWnd;

class RecordControl {
 public:
  // Takes the "record" and "stop_record" clicks of `frame` and tells its
  // tools (rotation, format button, settings dialog) how to stop.
  explicit RecordControl(FrameWnd& frame);
  ~RecordControl();  // stops a running recording

  // The "record" click: checks the picture, the camera and the microphone,
  // opens the microphone's stream and the recorder, starts the worker and
  // the badge. A failure is told through the message sink (a file that
  // cannot be made with the system's reason) and leaves nothing open. Does
  // nothing while recording.
  void Start();
  // Ends a running recording: the sound at once (what the microphone gives
  // for the time after this call is left out, however long the rest
  // takes), the worker, then the recorder (the file is finished, its sound
  // carried on with silence to the end of the last picture), then the
  // microphone's stream; the file goes into the
  // strip. A recording the file could not take to the end (a full disk) is
  // ended at once; what reached the disk goes into the strip and the user
  // is told it was cut short and why. Does nothing when not recording.
  void Stop();
  bool IsRecording() const { return recorder_ != nullptr; }

  // A microphone is going away: the recording stops first when it is the
  // one recording.
  void MikeRemoved(Handle mike);
  // One buffer of the recording microphone, on its capture thread.
  void OnMikeVoice(TqVoice voice);

  // Where messages go (a message box over the main window by default).
  void SetMessageSink(std::function<void(const QString&)> sink) { message_ = std::move(sink); }
  // The badge shown now (null when not recording) and the file being
  // written (empty when not recording).
  const QImage& Badge() const { return badge_; }
  const std::wstring& Path() const { return path_; }

 private:
  bool OpenMike(Handle mike);
  void RecordFrames();
  void DrawBadge();
  void Fail(const QString& text) { message_(text); }
  // Notes a write the file could not take; false then.
  bool NoteWrite(TqResult result);
  bool WriteFailed();
  static bool RecordedSomething(const std::wstring& path);

  FrameWnd& frame_;
  Sdk& sdk_;
  std::function<void(const QString&)> message_;

  // The recorder and what the capture thread uses with it. The worker
  // reads recorder_ without the lock: it is set before the worker starts
  // and cleared after it has ended.
  std::mutex soundLock_;
  Handle recorder_ = nullptr;
  SoundConverter sound_;
  // When Stop was asked: the sound ends there, as the pictures do, though
  // the worker may take a while yet to finish its last picture.
  std::optional<std::chrono::steady_clock::time_point> soundEnd_;
  bool soundEnded_ = false;  // the buffer that holds that moment is written
  // The first write the file could not take, with the system's error.
  struct WriteFailure {
    TqResult result = TQ_OK;
    int error = 0;
  };
  std::mutex failureLock_;
  WriteFailure writeFailure_;

  Handle mike_ = nullptr;
  Handle viewer_ = nullptr;
  uint32_t frameInterval_ = 0;
  std::thread worker_;
  std::mutex stopLock_;
  std::condition_variable stopWake_;
  bool stop_ = false;

  std::wstring path_;
  int pathMode_ = -1;  // permission bits of the reserved file
  std::chrono::steady_clock::time_point started_;
  QTimer badgeTimer_;
  QImage badgeBase_;
  QImage badge_;
};

}  // namespace scanner
