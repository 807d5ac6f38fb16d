#pragma once
// The barcode manager over the packed barcode engine
// ("BarcodeRecognition.tqcdat", section BarcodeMgr2 of TqBase.ini).
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Library.h"
#include "recognition/barcode/BarcodeManager.h"
#include "recognition/common/EngineImages.h"
#include "recognition/common/EngineLife.h"
#include "recognition/common/PackedEngine.h"

namespace tq {

class CBarcodeMgrImpl2 final : public CBarcodeMgrImplBase {
 public:
  CBarcodeMgrImpl2();
  TqResult Init() override;
  TqResult Uninit() override;
  TqResult Decode(const TqImageRec* image, CBarcodeInfoImplBase** info) override;

  // Barcodes asked of the engine per image.
  static constexpr int32_t kMaxBarcodes = 64;

 private:
  TqResult Load();
  void Unload();
  TqResult DecodeLocked(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                        CBarcodeInfoImplBase** info);
  // A grey work buffer: one kept from an earlier decode, or a new one.
  std::unique_ptr<PixelBlock> TakeBlock();
  void KeepBlock(std::unique_ptr<PixelBlock> block);

  EngineLife life_;
  std::mutex engineLock_;  // one engine call at a time
  PackedEngineFiles files_;
  platform::SharedLibrary library_;
  void* instance_ = nullptr;
  // Work buffers between decodes (a frame's grey rows are megabytes), at
  // most one per decode that ran at the same time, up to kSpareBlocks.
  static constexpr size_t kSpareBlocks = 4;
  std::mutex spareLock_;
  std::vector<std::unique_ptr<PixelBlock>> spare_;
};

}  // namespace tq
