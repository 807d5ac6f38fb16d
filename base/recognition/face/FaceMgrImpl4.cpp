// The face manager over the IdFaceSdk engine in the folder "face4".
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "core/ExportGate.h"
#include "core/objects/BufferRecord.h"
#include "core/sdk/SdkState.h"
#include "platform/Library.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"
#include "recognition/common/EngineLife.h"
#include "recognition/face/FaceEngineApi.h"
#include "recognition/face/FaceManager.h"
#include "recognition/face/FaceRecords.h"

namespace tq {
namespace {

// A feature size an engine can sensibly report; anything else counts as not
// reported.
constexpr int32_t kMaxFeatureBytes = 1 << 20;


void FillFaceRecord(const FaceEngineRecord& engine, int32_t width, int32_t height, FaceRecord& record) {
  FaceValues face{};
  // The first 16 engine values become e0..e15, so the shared record layout applies to this engine
  // too.
  std::copy_n(engine.values, 16, face.e);
  FillFaceRecord(face, width, height, record);
}

void Log(const std::wstring& text) { LogEngineMessage(text); }

class CFaceMgrImpl4 final : public CFaceMgrImplBase {
 public:
  TqResult Init() override {
    // Load runs through life_.Acquire; the other callback only logs.
    return life_.Acquire([this] { return Load(); }, [] { Log(L"初始化人脸库，不耗时"); });
  }

  TqResult Uninit() override {
    return life_.Release(
        [this] {
          Log(L"反初始化人脸库，耗时");
          // Uninit runs only when the engine exports it; the library is closed either way.
          if (const auto uninit = library_.Resolve<IdFaceSdkUninitFn>("IdFaceSdkUninit")) uninit();
          library_.Close();
          // Zero makes Extract and GetFaceFeatureSimilarity refuse until the next Load sets the
          // size again.
          featureSize_ = 0;
        },
        [] { Log(L"反初始化人脸库，不耗时"); });
  }

  TqResult DetectFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* box, TqBufferRec** feature,
                      int32_t* live) override {
    FaceRecord record{};
    int32_t found = 0;
    // Uses a local record so the box can be taken from it; values 0..6 are the enlarged box and
    // e12..e14.
    const TqResult result = DetectFaceEx(image, image2, &record, &found, nullptr, nullptr, feature, nullptr, live);
    // The box is written only on success with a face found, and is left untouched otherwise.
    if (result == TQ_OK && box && found) std::copy_n(record.values, 7, box->values);
    return result;
  }

  TqResult DetectFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* record1, int32_t* found1,
                        FaceRecord* record2, int32_t* found2, TqBufferRec** feature1, TqBufferRec** feature2,
                        int32_t* live) override {
    if (!image) return TQ_E_BAD_ARGUMENT;
    return Guarded([&]() -> TqResult {
      PixelBlock first;
      // Any conversion failure is returned as is, before the engine is touched.
      if (TqResult r = ColourRoiTopDown(*image, first)) return r;
      // Holds the loaded engine for the rest of the call; a back-end that is not loaded reports no
      // face.
      EngineUse use(life_);
      if (!use.Loaded()) return TQ_E_NOT_FOUND;
      FaceEngineRecord engine1{};
      // Exactly one face is required: zero or several faces both give TQ_E_NOT_FOUND, and every
      // output stays as the caller left it.
      if (Detect(first, engine1) != 1) return TQ_E_NOT_FOUND;
      // Room for feature1 and feature2, the most one detection hands over.
      HandedFeatures handed(2);
      Log(L"侦测到人脸，人脸数=1");
      if (found1) *found1 = 0;
      if (found2) *found2 = 0;
      if (feature1) *feature1 = nullptr;
      if (feature2) *feature2 = nullptr;
      // Stays TQ_FACE_LIVE_NOT_JUDGED when a second picture is given but cannot be used.
      if (live) *live = TQ_FACE_LIVE_NOT_JUDGED;
      if (record1) {
        FillFaceRecord(engine1, first.width, first.height, *record1);
        if (found1) *found1 = 1;
      }
      // The slot may receive null (no feature size reported, or extraction failed) while the call
      // still returns TQ_OK.
      if (feature1) handed.Hand(feature1, Extract(first, engine1));
      if (live) JudgeLive(first, engine1, image2, record2, found2, feature2, handed, *live);
      return TQ_OK;
    });
  }

  TqResult DetectMultiFace(const TqImageRec*, const TqImageRec*, FaceBox*, TqBufferRec**, int32_t*,
                           int32_t*) override {
    // Always fails, because this back-end works with one face per picture.
    return TQ_E_FAILED;
  }

  TqResult DetectMultiFaceEx(const TqImageRec*, const TqImageRec*, FaceRecord*, FaceRecord*, TqBufferRec**,
                             TqBufferRec**, int32_t*, int32_t*) override {
    return TQ_E_FAILED;
  }

  TqResult GetFaceFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                    double* similarity) override {
    // Null buffers, a null data pointer or a null result pointer are rejected before the engine is
    // consulted.
    if (!feature1 || !feature2 || !similarity || !feature1->data || !feature2->data) return TQ_E_BAD_ARGUMENT;
    EngineUse use(life_);
    if (!use.Loaded()) return TQ_E_NOT_FOUND;
    // The engine reads a whole feature of each: shorter buffers, or a size
    // the engine never told, are refused.
    if (featureSize_ <= 0 || feature1->size < static_cast<uint32_t>(featureSize_) ||
        feature2->size < static_cast<uint32_t>(featureSize_))
      return TQ_E_BAD_ARGUMENT;
    const auto compare = library_.Resolve<IdFaceSdkFeatureCompareFn>("IdFaceSdkFeatureCompare");
    if (!compare) return TQ_E_NO_LIBRARY;
    int32_t result = 0;
    {
      std::lock_guard lock(engineLock_);
      // The comparison shares engineLock_ with detection, extraction and liveness, so only one
      // engine call runs at a time.
      result = compare(feature1->data, feature2->data);
    }
    // An engine error is not a score.
    const int32_t score = result & 0xFF;
    if (result < 0 || score > 100) return TQ_E_DEVICE;
    *similarity = score / 100.0;
    return TQ_OK;
  }

 private:
  TqResult Load() {
    Log(L"初始化人脸库，耗时");
    const auto start = std::chrono::steady_clock::now();
    // The engine is loaded from the face4 subfolder of the folder configured under the FaceMgr4
    // section.
    const std::string folder = LibraryFolder(L"FaceMgr4") + "face4/";
    if (!library_.Open(EngineLibraryPath(folder, "IdFaceSdk.dll"))) {
      Log(L"加载人脸库失败");
      return TQ_E_NO_LIBRARY;
    }
    const auto init = library_.Resolve<IdFaceSdkInitFn>("IdFaceSdkInit");
    // An engine that is missing IdFaceSdkInit, or whose init returns a nonzero value, is closed
    // again, so the library is never left open without being initialised.
    if (!init || init() != 0) {
      Log(L"初始化人脸库失败");
      library_.Close();
      return TQ_E_NOT_INITIALISED;
    }
    const auto size = library_.Resolve<IdFaceSdkFeatureSizeFn>("IdFaceSdkFeatureSize");
    // -1 marks a size that was not reported, and any value up to zero is treated the same way by
    // the checks that use featureSize_.
    featureSize_ = size ? size() : -1;
    if (featureSize_ > kMaxFeatureBytes) featureSize_ = -1;
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    Log(L"初始化人脸库，耗时" + std::to_wstring(took) + L"ms");
    return TQ_OK;
  }

  int32_t Detect(const PixelBlock& picture, FaceEngineRecord& record) {
    const auto detect = library_.Resolve<IdFaceSdkDetectFaceFn>("IdFaceSdkDetectFace");
    // When the entry point is missing, zero faces are reported, which callers treat as not found.
    if (!detect) return 0;
    std::lock_guard lock(engineLock_);
    return detect(picture.bytes.data(), picture.width, picture.height, &record);
  }

  // A new feature of the face, or null when the engine makes none.
  TqBufferRec* Extract(const PixelBlock& picture, const FaceEngineRecord& record) {
    // The size check comes before anything is allocated, so an engine that never reported a size
    // costs nothing.
    if (featureSize_ <= 0) return nullptr;
    const auto get = library_.Resolve<IdFaceSdkFeatureGetFn>("IdFaceSdkFeatureGet");
    // NewFeatureBuffer throws on memory exhaustion, and that exception unwinds through
    // HandedFeatures in DetectFaceEx.
    TqBufferRec* feature = get ? NewFeatureBuffer(featureSize_) : nullptr;
    if (!feature) return nullptr;
    int32_t result = -1;
    {
      std::lock_guard lock(engineLock_);
      result = get(picture.bytes.data(), picture.width, picture.height, &record, feature->data);
    }
    // The engine signals success with 0; on any other result the buffer is freed so nothing
    // half-written is handed out.
    if (result == 0) return feature;
    DeleteBufferRecord(feature);
    return nullptr;
  }

  int32_t Live(int32_t width, int32_t height, const PixelBlock& first, const FaceEngineRecord& record1,
               const PixelBlock* second, const FaceEngineRecord* record2) {
    const auto judge = library_.Resolve<IdFaceSdkLiveFaceDetectFn>("IdFaceSdkLiveFaceDetect");
    // An engine with no liveness entry point counts every face as not live.
    if (!judge) return TQ_FACE_NOT_LIVE;
    std::lock_guard lock(engineLock_);
    // The first picture's size is passed for both pictures, which is valid because JudgeLive
    // admits a second picture only when it has the same size as the first.
    return judge(width, height, first.bytes.data(), &record1, second ? second->bytes.data() : nullptr, record2) == 1
               ? TQ_FACE_LIVE
               : TQ_FACE_NOT_LIVE;
  }

  // Liveness with the second picture (which must match the first's size
  // and hold one face) or, without one, from the first alone.
  void JudgeLive(const PixelBlock& first, const FaceEngineRecord& engine1, const TqImageRec* image2,
                 FaceRecord* record2, int32_t* found2, TqBufferRec** feature2, HandedFeatures& handed,
                 int32_t& live) {
    if (!image2) {
      live = Live(first.width, first.height, first, engine1, nullptr, nullptr);
      return;
    }
    PixelBlock second;
    // A memory failure is thrown; any other conversion failure, or a size mismatch, returns with
    // live, found2 and feature2 as they were set to begin with.
    if (ThrowIfNoMemory(ColourRoiTopDown(*image2, second)) != TQ_OK || second.width != first.width ||
        second.height != first.height)
      return;
    FaceEngineRecord engine2{};
    // As with the first picture, the second must hold exactly one face.
    if (Detect(second, engine2) != 1) return;
    if (record2) {
      FillFaceRecord(engine2, second.width, second.height, *record2);
      if (found2) *found2 = 1;
    }
    if (feature2) handed.Hand(feature2, Extract(second, engine2));
    live = Live(first.width, first.height, first, engine1, &second, &engine2);
  }

  // Counts the users of the engine around Load and Uninit.
  EngineLife life_;
  std::mutex engineLock_;  // one engine call at a time
  // The single IdFaceSdk library that every entry point is resolved from.
  platform::SharedLibrary library_;
  // 0 before Load and after Uninit, -1 when the engine did not report a size or reported one above
  // kMaxFeatureBytes, and otherwise the byte length of every feature.
  int32_t featureSize_ = 0;
};

}  // namespace

// Maps 0 to 0 and 1 to 1, and lifts the values in between. Example: 0.5 gives 0.94 - 0.22 = 0.72.
double MapFaceSimilarity(double score) { return 1.88 * score - 0.88 * score * score; }

CFaceMgrImplBase& FaceManager() {
  // Function-local static: it is built on the first call, and that one instance serves every later
  // call.
  static CFaceMgrImpl4 manager;
  return manager;
}

}  // namespace tq
