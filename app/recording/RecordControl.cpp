#include "app/recording/RecordControl.h"

#include <QWidget>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "app/FrameTools.h"
#include "app/FrameWnd.h"
#include "app/MsgBox.h"
#include "app/SystemReason.h"
#include "app/capture/FileNaming.h"
#include "app/recording/RecordBadge.h"
#include "app/recording/RecordMath.h"
#include "platform/Text.h"

namespace scanner {
namespace {

constexpr int kBadgeTickMs = 500;
constexpr int32_t kAudioBitRate = 64000;

}  // namespace

RecordControl::RecordControl(FrameWnd& frame)
    : frame_(frame), sdk_(frame.SdkCalls()), message_([&frame](const QString& text) { ShowMessage(&frame, text); }) {
  frame.SetClickHandler("record", [this] { Start(); });
  frame.SetClickHandler("stop_record", [this] { Stop(); });
  if (FrameTools* tools = frame.Tools()) tools->SetRecordingHooks([this] { return IsRecording(); }, [this] { Stop(); });
  badgeBase_ = LoadRecordBadge();
  badgeTimer_.setInterval(kBadgeTickMs);
  QObject::connect(&badgeTimer_, &QTimer::timeout, [this] {
    // A file that cannot take more (a full disk) ends the recording here.
    if (WriteFailed()) return Stop();
    DrawBadge();
  });
}

RecordControl::~RecordControl() { Stop(); }

void RecordControl::Start() {
  if (recorder_) return;
  const Handle viewer = frame_.Viewer();
  int32_t width = 0, height = 0;
  CameraFormat format{};
  if (sdk_.GetViewerImageSize(viewer, &width, &height) != TQ_OK || width <= 0 || height <= 0 ||
      !frame_.OpenedCamera() || sdk_.GetCameraFormat(frame_.OpenedCamera(), &format) != TQ_OK)
    return Fail(QStringLiteral("你还未打开摄像头!"));
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxRecordPixels)
    return Fail(QStringLiteral("录像分辨率限制为210万像素以内!"));

  OptionStore& options = frame_.Options();
  const int32_t mikeIndex = options.GetMikeIndex();
  if (mikeIndex < 0 || mikeIndex >= static_cast<int32_t>(options.Mikes().size()))
    return Fail(QStringLiteral("未找到麦克风!"));
  if (!OpenMike(options.Mikes()[mikeIndex])) return Fail(QStringLiteral("打开麦克风失败!"));

  int error = 0;
  const std::wstring path = ReserveSaveFile(options.GetSavePath(), L"Video", L"", RecordExtension(options.GetRecordFormat()),
                                            options.GetNameStyle(), SystemClock(), &error);

  const int32_t frameRate = RecordFrameRate(format.frameRate);
  const RecorderVideoParams video{VideoBitRate(width, height, frameRate, options.GetRecordQuality()), frameRate,
                                  width, height, 1};
  const RecorderAudioParams audio{kAudioBitRate, kRecordSampleRate, kRecordChannels, 16};
  Handle recorder = nullptr;
  // The recorder writes a file of its own over the reserved one; the
  // reservation's mode (the user's usual one, as pictures get) goes back on
  // it when the recording is finished.
  const int mode = FileMode(path);
  TqResult created = TQ_E_IO;
  if (!path.empty()) {
    errno = 0;
    created = sdk_.CreateRecorder(frame_.MediaMgr(), path, video, audio, &recorder);
    // Only a file the recorder could not write has a system reason; other
    // refusals (no codec library) leave errno from whatever was tried.
    error = created == TQ_E_IO ? errno : 0;
  }
  if (created != TQ_OK || !recorder) {
    if (!path.empty()) DropReservedFile(path);  // the name was taken for a file that never came
    sdk_.CloseMikeStream(mike_);
    mike_ = nullptr;
    // The system's reason where there is one (a folder that takes no files);
    // a recorder refusing for a reason of its own has no better word.
    const std::wstring folder = SaveFolderPath(options.GetSavePath(), L"Video");
    return Fail(error != 0 ? QStringLiteral("打开录像失败：%1").arg(SaveFolderReason(error, created, folder))
                           : QStringLiteral("打开录像失败!"));
  }

  {
    std::lock_guard lock(soundLock_);
    recorder_ = recorder;
  }
  viewer_ = viewer;
  frameInterval_ = FrameIntervalMs(frameRate);
  stop_ = false;
  worker_ = std::thread([this] { RecordFrames(); });
  path_ = path;
  pathMode_ = mode;

  frame_.Ui().SetVisible("record", false);
  frame_.Ui().SetVisible("stop_record", true);
  started_ = std::chrono::steady_clock::now();
  DrawBadge();
  badgeTimer_.start();
  // Fitted and untouchable while recording: no zoom, pan or region edits.
  sdk_.SetViewerZoomRatio(viewer, 0);
  if (QWidget* window = sdk_.ViewerWindow(viewer)) window->setEnabled(false);
}

bool RecordControl::OpenMike(Handle mike) {
  if (!mike) return false;
  // Ask for the recorder's own format; a microphone that cannot give it
  // gives the closest it can, converted on the way.
  std::vector<MikeFormat> formats;
  MikeFormat wanted{};
  if (sdk_.GetMikeFormatCaps(mike, &formats) == TQ_OK && ChooseMikeFormat(formats, &wanted))
    sdk_.SetMikeFormat(mike, wanted);
  MikeFormat actual{};
  if (sdk_.GetMikeFormat(mike, &actual) != TQ_OK || !sound_.Start(actual)) return false;
  mike_ = mike;
  if (sdk_.OpenMikeStream(mike, &frame_) == TQ_OK) return true;
  mike_ = nullptr;
  return false;
}

void RecordControl::Stop() {
  if (!recorder_) return;
  {
    std::lock_guard lock(soundLock_);
    soundEnd_ = std::chrono::steady_clock::now();
  }
  {
    std::lock_guard lock(stopLock_);
    stop_ = true;
  }
  stopWake_.notify_all();
  if (worker_.joinable()) worker_.join();

  TqResult finished = TQ_OK;
  int finishError = 0;
  WriteFailure failure;
  {
    std::lock_guard lock(soundLock_);
    errno = 0;
    finished = sdk_.DestroyRecorder(recorder_);
    finishError = errno;
    recorder_ = nullptr;
    soundEnd_.reset();
    soundEnded_ = false;
  }
  {
    std::lock_guard lock(failureLock_);
    failure = std::exchange(writeFailure_, {});
  }
  sdk_.CloseMikeStream(mike_);
  mike_ = nullptr;
  if (failure.result == TQ_OK && finished != TQ_OK) failure = {finished, finishError};

  // What reached the disk before a failure is kept by the recorder: it goes
  // into the strip like any recording, and the user hears it was cut short.
  QString told;
  if (failure.result == TQ_OK || RecordedSomething(path_)) {
    RestoreFileMode(path_, pathMode_);
    sdk_.AddThumbnailItem(frame_.Strip(), path_);
    if (failure.result != TQ_OK)
      told = QStringLiteral("录像提前结束：%1。结束前录下的部分已保存。").arg(SystemReason(failure.error, failure.result));
  } else {
    DropReservedFile(path_);  // the reserved name of a file that never came
    told = QStringLiteral("录像保存失败：%1").arg(SystemReason(failure.error, failure.result));
  }
  path_.clear();

  frame_.Ui().SetVisible("record", true);
  frame_.Ui().SetVisible("stop_record", false);
  badgeTimer_.stop();
  sdk_.SetViewerFrIcon(viewer_, nullptr, 0, 0, 0);
  badge_ = QImage();
  if (QWidget* window = sdk_.ViewerWindow(viewer_)) window->setEnabled(true);
  viewer_ = nullptr;
  if (told.isEmpty()) return;
  // A window that is closing has nobody left to tell.
  if (frame_.IsTornDown()) qWarning("TqScanner: %s", qUtf8Printable(told));
  else message_(told);
}

bool RecordControl::NoteWrite(TqResult result) {
  // 1 is a frame dropped for its time stamp and 3 a refused one; 15 means
  // the file cannot take more.
  if (result != TQ_E_IO) return true;
  const int error = errno;
  std::lock_guard lock(failureLock_);
  if (writeFailure_.result == TQ_OK) writeFailure_ = {result, error};
  return false;
}

void RecordControl::MikeRemoved(Handle mike) {
  if (mike && mike == mike_) Stop();
}

void RecordControl::OnMikeVoice(TqVoice voice) {
  const auto arrived = std::chrono::steady_clock::now();
  Sdk::PcmView pcm;
  const int16_t* samples = nullptr;
  uint32_t frames = 0;
  if (sdk_.GetVoicePcm(voice, &pcm) != TQ_OK || !sound_.Convert(pcm, &samples, &frames) || frames == 0) return;
  std::lock_guard lock(soundLock_);
  if (!recorder_ || soundEnded_ || WriteFailed()) return;
  if (soundEnd_ && arrived > *soundEnd_) {
    // A buffer is the sound up to when it comes (as the recorder places
    // it): of the first one after the stop, the part before it belongs to
    // the recording; nothing after it does.
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(arrived - *soundEnd_).count();
    const int64_t after = late * kRecordSampleRate / 1000000;
    frames = after >= frames ? 0 : frames - static_cast<uint32_t>(after);
    soundEnded_ = true;
    if (frames == 0) return;
  }
  errno = 0;
  NoteWrite(sdk_.WritePcmToRecorder(recorder_, samples, frames, kRecordChannels));
}

void RecordControl::RecordFrames() {
  std::unique_lock stopped(stopLock_);
  while (!stop_) {
    stopped.unlock();
    TqImage image = nullptr;
    if (sdk_.CreateImageFromViewer(viewer_, &image) == TQ_OK && image) {
      if (!WriteFailed()) {
        errno = 0;
        NoteWrite(sdk_.WriteImageToRecorder(recorder_, image));
      }
      sdk_.DestroyImage(image);
    }
    // The recorder stamps frames by its own clock; this only paces copying.
    stopped.lock();
    stopWake_.wait_for(stopped, std::chrono::milliseconds(frameInterval_), [this] { return stop_; });
  }
}

bool RecordControl::WriteFailed() {
  std::lock_guard lock(failureLock_);
  return writeFailure_.result != TQ_OK;
}

bool RecordControl::RecordedSomething(const std::wstring& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(std::filesystem::path(platform::WideToUtf8(path)), error);
  return !error && size > 0;
}

void RecordControl::DrawBadge() {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
  badge_ = DrawRecordTime(badgeBase_, ElapsedText(static_cast<uint64_t>(elapsed.count())));
  if (badge_.isNull()) return;
  sdk_.SetViewerFrIcon(viewer_, badge_.constBits(), badge_.width(), badge_.height(),
                       static_cast<int32_t>(badge_.bytesPerLine()));
}

}  // namespace scanner
