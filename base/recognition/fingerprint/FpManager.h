#pragma once
// The fingerprint matchers as other parts of the SDK use them (the
// fingerprint collectors): the family's interface and its three matchers.
// Init and Uninit count references; the other slots may be called from any
// thread while a reference is held. Features are TqBuffer records handed to
// the caller, who frees them with DeleteBufferRecord (or TqDestroyBuffer).
#include <cstdint>

#include "TqBase.h"

namespace tq {

class CFpMgrImplBase {
 public:
  virtual ~CFpMgrImplBase() = default;
  virtual TqResult Init() = 0;
  virtual TqResult Uninit() = 0;
  // 0 (also when no feature could be made: *feature is then null); 3 null
  // image; the zkfp matcher gives 1 when extraction failed.
  virtual TqResult DetectFp(const TqImageRec* image, int32_t* quality, TqBufferRec** feature) = 0;
  // *match 1 same finger, 0 not. 3 null argument, threshold outside [0, 1]
  // or a feature of the wrong size.
  virtual TqResult CompareFpFeature(const TqBufferRec* feature1, const TqBufferRec* feature2, double threshold,
                                    int32_t* match) = 0;
  virtual TqResult GetFpFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                          double* similarity) = 0;
};

// The zvCapacitiveAlg matcher, the ID_Fpr matcher and the zkfp matcher.
CFpMgrImplBase& OwnFpManager();
CFpMgrImplBase& IdFprFpManager();
CFpMgrImplBase& ZkfpFpManager();

// The level of zvCapacitiveAlg for a threshold in [0, 1]:
// trunc(t x 100) / 21 + 1, so 1 (lax) to 5 (strict).
int32_t MatchLevel(double threshold);

}  // namespace tq
