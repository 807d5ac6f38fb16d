// The THFace face back-ends: five engine libraries (detection, face property,
// face quality, feature, liveness; the face3 set has no property and
// quality libraries), every engine call made on the back-end's own request
// thread. Several faces per picture.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "core/ExportGate.h"
#include "core/objects/BufferRecord.h"
#include "core/sdk/SdkState.h"
#include "platform/Library.h"
#include "platform/ProfileFile.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"
#include "recognition/common/EngineLife.h"
#include "recognition/common/PackedEngine.h"
#include "recognition/face/FaceManager.h"
#include "recognition/face/FaceRecords.h"
#include "recognition/face/FaceRequestThread.h"
#include "recognition/face/ThFaceEngineApi.h"

namespace tq {
namespace {

// The number of positions handed to the detector, and so the most entries a multi-face call writes
// into each array the caller passes.
constexpr int32_t kMaxFaces = 64;
constexpr int32_t kMaxFeatureBytes = 1 << 20;

// Indexes libraries_, started_, ThFaceVariant::libraries and kLoadFailures; kLibraries is their
// count.
enum Library { kDetection, kProperty, kQuality, kFeature, kLiveness, kLibraries };

// section is the settings section used both for the library folder and for LiveThreshold.
struct ThFaceVariant {
  const wchar_t* section;
  bool packed;                       // unpacked from its container, with the checks
  const char* libraries[kLibraries];  // null: not part of this set
  const char* dataFile;
};

// The member names are opened inside the folder that PackedEngineFiles provides.
const ThFaceVariant kPackedVariant = {
    L"FaceMgr",
    true,
    {"{A3547493-E3A5-4EF0-9B68-D82A4C68E4D4}.tmp", "{A49F3AF6-8374-47EC-A53C-F0D88E062619}.tmp",
     "{3C675C63-0D52-4686-B078-3CDDD778E0ED}.tmp", "{DAEBA8EE-143E-4D1C-AD3D-53472150F765}.tmp",
     "{B8F12B22-8965-44EA-BD7D-8009F224F3E7}.tmp"},
    "CF551D.tmp"};

// Property and quality are null, and Start and Acceptable skip them because packed is false.
const ThFaceVariant kFolderVariant = {
    L"FaceMgr3", false, {"THFaceImage.dll", nullptr, nullptr, "THFeature.dll", "THFaceLive.dll"}, "feadb.db60"};

// Describes the container the packed variant's files come from; it is used only when the variant
// is packed.
PackedEngineSpec FaceContainerSpec() {
  return {L"FaceMgr",
          "FaceRecognition.tqcdat",
          {"CF551D.tmp", "feadb.db30", "{A3547493-E3A5-4EF0-9B68-D82A4C68E4D4}.tmp", "THFaceImage.dll",
           "E65C44C1151.tmp", "THFacialPos.dll", "{DAEBA8EE-143E-4D1C-AD3D-53472150F765}.tmp", "THFeature.dll",
           "{B8F12B22-8965-44EA-BD7D-8009F224F3E7}.tmp", "THFaceLive.dll",
           "{A49F3AF6-8374-47EC-A53C-F0D88E062619}.tmp", "THFaceroperty.dll", "B357EF3E7E0C4D10.tmp",
           "THFP_Feature_V10.dll", "{3C675C63-0D52-4686-B078-3CDDD778E0ED}.tmp", "THFaceQuality.dll"},
          L"{15395EDA-28FB-49D3-B402-D2BB8E5BF130}"};
}

// Log lines for Open, in Library order.
const wchar_t* const kLoadFailures[kLibraries] = {L"加载人脸库失败", L"加载人脸库2失败", L"加载人脸库3失败",
                                                  L"加载特征库失败", L"加载活体库失败"};

FaceValues ValuesOf(const ThFacePosition& position) {
  FaceValues face{};
  std::copy_n(position.values, 15, face.e);
  // Value 15 is skipped and value 16 becomes e15, so the positions map onto the layout of
  // FaceValues.
  face.e[15] = position.values[16];
  return face;
}

// The face whose box centre lies nearest to the picture's centre (the first
// of equals).
size_t CentralFace(const std::vector<ThFacePosition>& faces, int32_t width, int32_t height) {
  size_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (size_t i = 0; i < faces.size(); ++i) {
    const int32_t* v = faces[i].values;
    // Box centre and picture centre are both doubled to avoid halving, and int64 keeps the squares
    // from overflowing. Example: box 100..300 by 50..250 in 640x480 gives dx=-240, dy=-180 and a
    // distance of 90000.
    const int64_t dx = (int64_t{v[0]} + v[2]) - width, dy = (int64_t{v[1]} + v[3]) - height;  // doubled
    const int64_t distance = dx * dx + dy * dy;
    // The strict comparison keeps the earlier face on a tie; an empty list returns 0, so callers
    // check for emptiness first.
    if (distance < bestDistance) bestDistance = distance, best = i;
  }
  return best;
}

class CThFaceMgr final : public CFaceMgrImplBase {
 public:
  // The variant is kept by reference; both variants are namespace constants and outlive the
  // manager.
  explicit CThFaceMgr(const ThFaceVariant& variant) : variant_(variant) {
    if (variant_.packed) files_ = std::make_unique<PackedEngineFiles>(FaceContainerSpec());
  }

  TqResult Init() override {
    return life_.Acquire([this] { return Load(); }, [] { LogEngineMessage(L"初始化人脸库，不耗时"); });
  }

  TqResult Uninit() override {
    return life_.Release(
        [this] {
          LogEngineMessage(L"反初始化人脸库，耗时");
          // Destroying the worker stops and joins the request thread before any engine is
          // released, so no engine call can still be running.
          worker_.reset();
          if (files_)
            files_->Unload([this] { Release(); });
          else
            Release();
        },
        [] { LogEngineMessage(L"反初始化人脸库，不耗时"); });
  }

  TqResult DetectFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* box, TqBufferRec** feature,
                      int32_t* live) override {
    FaceRecord record{};
    int32_t found = 0;
    const TqResult result = DetectFaceEx(image, image2, &record, &found, nullptr, nullptr, feature, nullptr, live);
    if (result == TQ_OK && box && found) std::copy_n(record.values, 7, box->values);
    return result;
  }

  TqResult DetectFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* record1, int32_t* found1,
                        FaceRecord* record2, int32_t* found2, TqBufferRec** feature1, TqBufferRec** feature2,
                        int32_t* live) override {
    if (!image) return TQ_E_BAD_ARGUMENT;
    return Guarded([&]() -> TqResult {
      PixelBlock first, second;
      if (TqResult r = ColourRoiTopDown(*image, first)) return r;
      // The second picture is converted only when liveness is asked for, and on the caller's
      // thread; a memory failure is thrown, while other failures or a size mismatch only clear
      // pair.
      const bool pair = live && image2 && ThrowIfNoMemory(ColourRoiTopDown(*image2, second)) == TQ_OK &&
                        second.width == first.width && second.height == first.height;
      EngineUse use(life_);
      if (!use.Loaded()) return TQ_E_NOT_FOUND;
      TqResult result = TQ_E_NOT_FOUND;
      // Every engine call runs on the request thread; an exception thrown there unwinds
      // HandedFeatures on that thread and is then rethrown here by Run.
      worker_->Run([&] {
        const std::vector<ThFacePosition> faces = Detect(first);
        // With no face, result stays TQ_E_NOT_FOUND and no output is touched.
        if (faces.empty()) return;
        // Of several faces, the one nearest the picture's centre is used.
        const ThFacePosition& face = faces[CentralFace(faces, first.width, first.height)];
        HandedFeatures handed(2);
        if (found1) *found1 = 0;
        if (found2) *found2 = 0;
        if (feature1) *feature1 = nullptr;
        if (feature2) *feature2 = nullptr;
        if (live) *live = TQ_FACE_LIVE_NOT_JUDGED;
        if (record1) {
          FillFaceRecord(ValuesOf(face), first.width, first.height, *record1);
          if (found1) *found1 = 1;
        }
        if (feature1) handed.Hand(feature1, Feature(first, face));
        // Success is decided before liveness is judged, so a failed liveness check still returns
        // TQ_OK.
        result = TQ_OK;
        if (!live) return;
        if (!image2) {
          *live = JudgeLive({{&first, &face}});
          return;
        }
        // A second picture that could not be used leaves live as TQ_FACE_LIVE_NOT_JUDGED.
        if (!pair) return;
        const std::vector<ThFacePosition> others = Detect(second);
        if (others.empty()) return;
        const ThFacePosition& other = others[CentralFace(others, second.width, second.height)];
        if (record2) {
          FillFaceRecord(ValuesOf(other), second.width, second.height, *record2);
          if (found2) *found2 = 1;
        }
        if (feature2) handed.Hand(feature2, Feature(second, other));
        *live = JudgeLive({{&first, &face}, {&second, &other}});
      });
      return result;
    });
  }

  TqResult DetectMultiFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* boxes,
                           TqBufferRec** features, int32_t* live, int32_t* count) override {
    FaceRecord records[kMaxFaces];
    int32_t found = 0;
    const TqResult result =
        DetectMultiFaceEx(image, image2, boxes ? records : nullptr, nullptr, features, nullptr, &found, live);
    if (result == TQ_OK) {
      // boxes must hold as many entries as faces found, up to kMaxFaces.
      for (int32_t i = 0; boxes && i < found; ++i) std::copy_n(records[i].values, 7, boxes[i].values);
      if (count) *count = found;
    }
    return result;
  }

  TqResult DetectMultiFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* records1,
                             FaceRecord* records2, TqBufferRec** features1, TqBufferRec** features2, int32_t* count,
                             int32_t* live) override {
    if (!image) return TQ_E_BAD_ARGUMENT;
    return Guarded([&]() -> TqResult {
      PixelBlock first, second;
      if (TqResult r = ColourRoiTopDown(*image, first)) return r;
      // Unlike the single-face call, the second picture is converted even when live is null.
      const bool pair = image2 && ThrowIfNoMemory(ColourRoiTopDown(*image2, second)) == TQ_OK &&
                        second.width == first.width && second.height == first.height;
      EngineUse use(life_);
      if (!use.Loaded()) return TQ_E_NOT_FOUND;
      TqResult result = TQ_E_NOT_FOUND;
      worker_->Run([&] {
        const std::vector<ThFacePosition> faces = Detect(first);
        if (faces.empty()) return;
        std::vector<std::pair<const PixelBlock*, const ThFacePosition*>> judged;
        // Room for one feature per face in each of the two pictures.
        HandedFeatures handed(2 * kMaxFaces);
        // records1 and features1 need room for up to kMaxFaces entries, because one is written per
        // face.
        Describe(first, faces, records1, features1, handed, judged);
        // Declared outside the if so the pointers that Describe stores in judged stay valid until
        // JudgeLive runs.
        std::vector<ThFacePosition> others;
        if (pair) {
          others = Detect(second);
          Describe(second, others, records2, features2, handed, judged);
        }
        // The count covers the first picture only.
        if (count) *count = static_cast<int32_t>(faces.size());
        // Liveness is judged over every face from both pictures.
        if (live) *live = JudgeLive(judged);
        result = TQ_OK;
      });
      return result;
    });
  }

  TqResult GetFaceFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                    double* similarity) override {
    if (!feature1 || !feature2 || !similarity || !feature1->data || !feature2->data) return TQ_E_BAD_ARGUMENT;
    EngineUse use(life_);
    if (!use.Loaded()) return TQ_E_NOT_FOUND;
    if (featureSize_ <= 0 || feature1->size < static_cast<uint32_t>(featureSize_) ||
        feature2->size < static_cast<uint32_t>(featureSize_))
      return TQ_E_BAD_ARGUMENT;
    const auto compare = libraries_[kFeature].Resolve<EF_CompareFn>("EF_Compare");
    if (!compare) return TQ_E_NO_LIBRARY;
    float score = 0;
    // Runs on the request thread, like every other engine call.
    worker_->Run([&] { score = compare(feature1->data, feature2->data); });
    // The negated form also rejects NaN; a score of 0.83, for example, passes through unchanged.
    if (!(score >= 0.0f && score <= 1.0f)) return TQ_E_DEVICE;
    *similarity = score;
    return TQ_OK;
  }

 private:
  TqResult Load() {
    LogEngineMessage(L"初始化人脸库，耗时");
    const auto start = std::chrono::steady_clock::now();
    TqResult result = TQ_OK;
    if (files_) {
      // Members of the container are opened by plain folder plus name.
      result = files_->Load([this](const std::string& folder) { return Open(folder, true); });
    } else {
      result = Open(LibraryFolder(variant_.section) + "face3/", false);
    }
    if (result != TQ_OK) return result;
    // A partial start is undone through the started_ flags, and a packed variant is unloaded as
    // well.
    if (TqResult started = Start(); started != TQ_OK) {
      if (files_)
        files_->Unload([this] { Release(); });
      else
        Release();
      return started;
    }
    // The request thread exists only after a successful start, and Uninit destroys it again.
    worker_ = std::make_unique<FaceRequestThread>();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    LogEngineMessage(L"初始化人脸库，耗时" + std::to_wstring(took) + L"ms");
    return TQ_OK;
  }

  TqResult Open(const std::string& folder, bool members) {
    for (int i = 0; i < kLibraries; ++i) {
      const char* name = variant_.libraries[i];
      if (!name) continue;
      // Any failure closes every library, including those opened earlier in the loop.
      if (!libraries_[i].Open(members ? folder + name : EngineLibraryPath(folder, name))) {
        LogEngineMessage(kLoadFailures[i]);
        CloseLibraries();
        return TQ_E_NO_LIBRARY;
      }
    }
    // The data file is kept open read-only until Release; O_CLOEXEC keeps it from passing to child
    // processes.
    dataFile_ = open((folder + variant_.dataFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (dataFile_ < 0) {
      LogEngineMessage(L"加载特征库2失败");
      CloseLibraries();
      return TQ_E_NO_LIBRARY;
    }
    return TQ_OK;
  }

  // Starts each engine; 19 with its log line at the first that refuses.
  TqResult Start() {
    const int32_t detectionParameters[4] = {50, 30, 1, 0};
    const auto create = libraries_[kDetection].Resolve<THFI_CreateFn>("THFI_Create");
    // One channel is created, and every later engine call uses channel 0.
    if (!create || create(1, detectionParameters) != 1) return Refused(L"初始化人脸库失败");
    // Each flag is set only after its engine has started, so Release undoes exactly what started.
    started_[kDetection] = true;
    if (variant_.packed) {
      const auto property = libraries_[kProperty].Resolve<THFP_CreateFn>("THFP_Create");
      if (!property || property(1) != 1) return Refused(L"初始化人脸库2失败");
      started_[kProperty] = true;
      const auto quality = libraries_[kQuality].Resolve<THFQ_CreateFn>("THFQ_Create");
      if (!quality || quality(1) != 1) return Refused(L"初始化人脸库3失败");
      started_[kQuality] = true;
    }
    const auto feature = libraries_[kFeature].Resolve<EF_InitFn>("EF_Init");
    if (!feature || feature(1) != 1) return Refused(L"初始化特征库失败");
    started_[kFeature] = true;
    const auto liveness = libraries_[kLiveness].Resolve<THFL_CreateFn>("THFL_Create");
    if (!liveness || liveness(1) != 1) return Refused(L"初始化活体库失败");
    started_[kLiveness] = true;
    if (variant_.packed) {
      const int32_t brightness[2] = {25, 75};
      // The result of THFQ_SetParam is not checked.
      if (const auto set = libraries_[kQuality].Resolve<THFQ_SetParamFn>("THFQ_SetParam")) set(brightness);
    }
    const auto size = libraries_[kFeature].Resolve<EF_SizeFn>("EF_Size");
    // As in the other back-end, -1 makes feature extraction and comparison refuse.
    featureSize_ = size ? size() : -1;
    if (featureSize_ > kMaxFeatureBytes) featureSize_ = -1;
    return TQ_OK;
  }

  TqResult Refused(const wchar_t* text) {
    LogEngineMessage(text);
    return TQ_E_NOT_INITIALISED;
  }

  // Releases what was started, closes the data file and the libraries.
  void Release() {
    using ReleaseFn = void (*)(void);
    // Engines are released in the reverse of the order Start uses.
    const std::pair<Library, const char*> order[] = {{kLiveness, "THFL_Release"}, {kFeature, "EF_Release"},
                                                     {kQuality, "THFQ_Release"},  {kProperty, "THFP_Release"},
                                                     {kDetection, "THFI_Release"}};
    for (const auto& [library, entry] : order) {
      if (!started_[library]) continue;
      if (const auto release = libraries_[library].Resolve<ReleaseFn>(entry)) release();
      started_[library] = false;
    }
    if (dataFile_ >= 0) close(dataFile_);
    dataFile_ = -1;
    CloseLibraries();
    // Zero makes feature extraction and comparison refuse until the next Load.
    featureSize_ = 0;
  }

  void CloseLibraries() {
    for (auto& library : libraries_) library.Close();
  }

  // On the request thread from here on.
  std::vector<ThFacePosition> Detect(const PixelBlock& picture) {
    // Sized to the full capacity up front, because the engine writes up to kMaxFaces positions.
    std::vector<ThFacePosition> faces(kMaxFaces);
    const auto detect = libraries_[kDetection].Resolve<THFI_DetectFaceFn>("THFI_DetectFace");
    const int32_t count =
        detect ? detect(0, picture.bytes.data(), 24, picture.width, picture.height, faces.data(), kMaxFaces, 640) : 0;
    // A negative count empties the list and one above capacity is cut to kMaxFaces; the log line
    // shows the engine's own count.
    faces.resize(static_cast<size_t>(std::clamp(count, 0, kMaxFaces)));
    if (!faces.empty()) LogEngineMessage(L"侦测到人脸，人脸数=" + std::to_wstring(count));
    return faces;
  }

  void Describe(const PixelBlock& picture, const std::vector<ThFacePosition>& faces, FaceRecord* records,
                TqBufferRec** features, HandedFeatures& handed,
                std::vector<std::pair<const PixelBlock*, const ThFacePosition*>>& judged) {
    for (size_t i = 0; i < faces.size(); ++i) {
      // Faces keep their detection order in records, features and judged alike.
      if (records) FillFaceRecord(ValuesOf(faces[i]), picture.width, picture.height, records[i]);
      if (features) handed.Hand(&features[i], Feature(picture, faces[i]));
      judged.emplace_back(&picture, &faces[i]);
    }
  }

  // False when the property or quality checks switched on in the settings
  // reject the face.
  bool Acceptable(const PixelBlock& picture, const ThFacePosition& face) {
    // The folder variant has no property or quality engines and accepts every face.
    if (!variant_.packed) return true;
    // The settings are read again on each call, so a change applies to the next face.
    const std::string ini = SdkIniPath();
    const bool filterMask = platform::ReadProfileInt(L"FaceMgr", L"FilterMask", 0, ini) != 0;
    const bool filterOcclusion = platform::ReadProfileInt(L"FaceMgr", L"FilterOcclusion", 0, ini) != 0;
    // The default of 100 switches the quality checks off; below that, a blur score above the
    // threshold rejects the face.
    const int32_t blurThreshold = platform::ReadProfileInt(L"FaceMgr", L"BlurThreshold", 100, ini);
    const unsigned char* pixels = picture.bytes.data();
    if (filterMask || filterOcclusion) {
      int32_t mask = 0, occlusion = 0;
      const auto property = libraries_[kProperty].Resolve<THFP_Execute_V3Fn>("THFP_Execute_V3");
      // If the property engine is missing or fails while a filter is on, the face is rejected.
      if (!property || property(0, pixels, picture.width, picture.height, &face, &mask, &occlusion) != 1)
        return false;
      if ((filterMask && mask != 0) || (filterOcclusion && occlusion != 0)) return false;
    }
    if (blurThreshold < 100) {
      const auto brightness = libraries_[kQuality].Resolve<THFQ_Check_BrightnessFn>("THFQ_Check_Brightness");
      const auto blurGlasses = libraries_[kQuality].Resolve<THFQ_Check_BlurGlassesFn>("THFQ_Check_BlurGlasses");
      int32_t blur = 0, glasses = 0;
      if (!brightness || brightness(0, pixels, picture.width, picture.height, &face) != 1) return false;
      if (!blurGlasses || blurGlasses(0, pixels, picture.width, picture.height, &face, &blur, &glasses) != 1)
        return false;
      if (blur > blurThreshold) return false;
    }
    return true;
  }

  TqBufferRec* Feature(const PixelBlock& picture, const ThFacePosition& face) {
    // A rejected face gets a null feature, while the detection itself still succeeds.
    if (featureSize_ <= 0 || !Acceptable(picture, face)) return nullptr;
    const auto extract = libraries_[kFeature].Resolve<EF_ExtractFn>("EF_Extract");
    TqBufferRec* feature = extract ? NewFeatureBuffer(featureSize_) : nullptr;
    if (!feature) return nullptr;
    // The pixels have three bytes each, and the engine returns 1 when it wrote the feature.
    if (extract(0, picture.bytes.data(), picture.width, picture.height, 3, &face, feature->data) == 1)
      return feature;
    DeleteBufferRecord(feature);
    return nullptr;
  }

  // 2 when every face reaches LiveThreshold / 100, else 1.
  int32_t JudgeLive(const std::vector<std::pair<const PixelBlock*, const ThFacePosition*>>& faces) {
    const int32_t threshold =
        std::min(platform::ReadProfileInt(variant_.section, L"LiveThreshold", 70, SdkIniPath()), 100);
    const auto detect = libraries_[kLiveness].Resolve<THFL_DetectFn>("THFL_Detect");
    if (!detect) return TQ_FACE_NOT_LIVE;
    for (const auto& [picture, face] : faces) {
      float score = 0;
      // One face that fails, or that yields NaN, makes the whole result not live.
      if (detect(picture->bytes.data(), picture->width, picture->height, face, &score) != 1 ||
          !(score >= threshold / 100.0f))
        return TQ_FACE_NOT_LIVE;
    }
    return TQ_FACE_LIVE;
  }

  const ThFaceVariant& variant_;
  EngineLife life_;
  // Present only for the packed variant.
  std::unique_ptr<PackedEngineFiles> files_;
  platform::SharedLibrary libraries_[kLibraries];
  bool started_[kLibraries] = {};
  int dataFile_ = -1;
  // 0 when not loaded, -1 when the size is unknown, and otherwise the number of bytes in each
  // feature.
  int32_t featureSize_ = 0;
  std::unique_ptr<FaceRequestThread> worker_;
};

}  // namespace

CFaceMgrImplBase& ThFaceManager() {
  // The packed variant, built on the first call and shared by every caller after that.
  static CThFaceMgr manager(kPackedVariant);
  return manager;
}

CFaceMgrImplBase& ThFace3Manager() {
  // The folder variant has its own separate instance, with its own libraries and request thread.
  static CThFaceMgr manager(kFolderVariant);
  return manager;
}

}  // namespace tq
