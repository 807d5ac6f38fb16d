#pragma once
// The face manager as other parts of the SDK use it (the viewer's face
// workers): the family's interface and the process-wide manager. Init and
// Uninit count references; the detection slots may be called from any
// thread while a reference is held (engine calls run one at a time).
#include <cstdint>

#include "TqBase.h"

namespace tq {

class CFaceMgrImplBase {
 public:
  virtual ~CFaceMgrImplBase() = default;
  virtual TqResult Init() = 0;
  virtual TqResult Uninit() = 0;
  // As TqDetectFace and TqDetectFaceEx (every output optional; features are
  // new buffer records the caller frees).
  virtual TqResult DetectFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* box,
                              TqBufferRec** feature, int32_t* live) = 0;
  virtual TqResult DetectFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* record1,
                                int32_t* found1, FaceRecord* record2, int32_t* found2, TqBufferRec** feature1,
                                TqBufferRec** feature2, int32_t* live) = 0;
  virtual TqResult DetectMultiFace(const TqImageRec* image, const TqImageRec* image2, FaceBox* boxes,
                                   TqBufferRec** features, int32_t* live, int32_t* count) = 0;
  virtual TqResult DetectMultiFaceEx(const TqImageRec* image, const TqImageRec* image2, FaceRecord* records1,
                                     FaceRecord* records2, TqBufferRec** features1, TqBufferRec** features2,
                                     int32_t* count, int32_t* live) = 0;
  // The engine's score in [0, 1], before the export's mapping.
  virtual TqResult GetFaceFeatureSimilarity(const TqBufferRec* feature1, const TqBufferRec* feature2,
                                            double* similarity) = 0;
};

CFaceMgrImplBase& FaceManager();

// The similarity the export reports for an engine score s: 1.88 s - 0.88 s^2.
double MapFaceSimilarity(double score);

}  // namespace tq

namespace tq {

// The two THFace back-ends, which no export hands out: the engines packed in
// "FaceRecognition.tqcdat" (section FaceMgr) and those in the folder
// "face3" (section FaceMgr3). They find several faces (up to 64).
CFaceMgrImplBase& ThFaceManager();
CFaceMgrImplBase& ThFace3Manager();

}  // namespace tq
