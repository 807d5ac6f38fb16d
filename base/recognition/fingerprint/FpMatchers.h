#pragma once
// The three fingerprint matchers. None serialises its engine calls (each
// engine runs on the caller's thread); each keeps its engine loaded while a
// call runs.
#include "platform/Library.h"
#include "recognition/common/EngineLife.h"
#include "recognition/fingerprint/FpManager.h"

namespace tq {

// zvCapacitiveAlg with the feature extractor zvFpDll (section FpMgr):
// 152 x 200 images, 344-character Base64 features, decisions without
// scores.
class CFpMgrImpl final : public CFpMgrImplBase {
 public:
  TqResult Init() override;
  TqResult Uninit() override;
  TqResult DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) override;
  TqResult CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                            int32_t* match) override;
  TqResult GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                  double* similarity) override;

 private:
  EngineLife life_;
  platform::SharedLibrary engineLibrary_;   // zvCapacitiveAlg
  platform::SharedLibrary featureLibrary_;  // zvFpDll
};

// ID_Fpr (section FpMgr2): 256 x 360 images, 512-byte features, scores in
// [0, 1].
class CFpMgrImpl2 final : public CFpMgrImplBase {
 public:
  TqResult Init() override;
  TqResult Uninit() override;
  TqResult DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) override;
  TqResult CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                            int32_t* match) override;
  TqResult GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                  double* similarity) override;

 private:
  TqResult Score(const TqBufferRec* feature1, const TqBufferRec* feature2, double& score);

  EngineLife life_;
  platform::SharedLibrary engineLibrary_;
};

// libzkfp, found by the system's library search (never the current
// directory): the whole image as a BMP file, templates of up to 2048 bytes,
// scores in thousandths.
class CFpMgrImpl3 final : public CFpMgrImplBase {
 public:
  TqResult Init() override;
  TqResult Uninit() override;
  TqResult DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) override;
  TqResult CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                            int32_t* match) override;
  TqResult GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                  double* similarity) override;

 private:
  TqResult Score(const TqBufferRec* feature1, const TqBufferRec* feature2, double& score);

  EngineLife life_;
  platform::SharedLibrary engineLibrary_;
  void* dbHandle_ = nullptr;
};

}  // namespace tq
