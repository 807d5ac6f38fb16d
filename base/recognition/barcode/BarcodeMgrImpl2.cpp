/*
 * Runs the packed barcode engine behind the process-wide barcode manager. Init and Uninit go
 * through life_ with Load, which prepares the files through files_, opens the library and creates
 * the engine instance, and with Unload, which tears these down. Decode fills a pooled grey buffer
 * outside any lock. DecodeLocked then holds an EngineUse on life_ plus engineLock_ while it calls
 * the engine and turns the list into a CBarcodeInfoImpl2.
 */
#include "recognition/barcode/BarcodeMgrImpl2.h"

#include <memory>

#include "core/ExportGate.h"
#include "recognition/barcode/BarcodeInfo.h"
#include "recognition/common/EngineFolders.h"
#include "recognition/common/EngineImages.h"

namespace tq {
namespace {

constexpr const char* kEngineMember = "{3FDA8F11-7FAA-42DA-AE92-BE6D4DAD5DBA}.tmp";

PackedEngineSpec BarcodeEngineSpec() {
  return {L"BarcodeMgr2", "BarcodeRecognition.tqcdat", {kEngineMember}, L"{BE1C0EFD-203E-449C-8AD6-0DAB3350BCE8}"};
}

}  // namespace

CBarcodeMgrImpl2::CBarcodeMgrImpl2() : files_(BarcodeEngineSpec()) {}

TqResult CBarcodeMgrImpl2::Init() {
  return life_.Acquire([this] { return Load(); });
}

TqResult CBarcodeMgrImpl2::Uninit() {
  return life_.Release([this] { Unload(); });
}

TqResult CBarcodeMgrImpl2::Load() {
  // The opener runs with the folder files_ passes and opens the engine member inside it.
  const TqResult opened = files_.Load([this](const std::string& folder) {
    if (library_.Open(folder + kEngineMember)) return TQ_OK;
    LogEngineMessage(L"加载条码库失败");
    return TQ_E_NO_LIBRARY;
  });
  if (opened != TQ_OK) return opened;
  const auto create = library_.Resolve<DBR_CreateInstanceFn>("DBR_CreateInstance");
  instance_ = create ? create() : nullptr;
  // Without an instance the library is closed and the files unloaded again, so a failed Init
  // leaves nothing loaded.
  if (!instance_) {
    files_.Unload([this] { library_.Close(); });
    return TQ_E_NOT_INITIALISED;
  }
  // Skipped when the engine lacks this entry point.
  if (const auto setFormats = library_.Resolve<DBR_SetBarcodeFormatsFn>("DBR_SetBarcodeFormats"))
    setFormats(instance_, 0);
  return TQ_OK;
}

void CBarcodeMgrImpl2::Unload() {
  // The instance is destroyed while the library is still open, since its destroy function lives in
  // that library. Spare buffers are dropped afterwards.
  if (const auto destroy = library_.Resolve<DBR_DestroyInstanceFn>("DBR_DestroyInstance")) destroy(instance_);
  instance_ = nullptr;
  files_.Unload([this] { library_.Close(); });
  std::lock_guard lock(spareLock_);
  spare_.clear();
}

TqResult CBarcodeMgrImpl2::Decode(const TqImageRec* image, CBarcodeInfoImplBase** info) {
  if (!image || !info) return TQ_E_BAD_ARGUMENT;
  return Guarded([&] {
    // The work image is made before the engine is taken, so several threads
    // prepare at once and only the engine calls queue.
    std::unique_ptr<PixelBlock> block = TakeBlock();
    TqResult result = GreyRoiTopDown(*image, *block);
    if (result == TQ_OK) result = DecodeLocked(block->bytes.data(), block->width, block->height, block->stride, info);
    // The buffer goes back to the pool whatever the result, so its allocation is reused by a later
    // decode.
    KeepBlock(std::move(block));
    return result;
  });
}

std::unique_ptr<PixelBlock> CBarcodeMgrImpl2::TakeBlock() {
  {
    std::lock_guard lock(spareLock_);
    if (!spare_.empty()) {
      std::unique_ptr<PixelBlock> block = std::move(spare_.back());
      spare_.pop_back();
      return block;
    }
  }
  return std::make_unique<PixelBlock>();
}

void CBarcodeMgrImpl2::KeepBlock(std::unique_ptr<PixelBlock> block) {
  std::lock_guard lock(spareLock_);
  // Beyond kSpareBlocks the block is not kept and is freed when the parameter goes out of scope.
  if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));
}

TqResult CBarcodeMgrImpl2::DecodeLocked(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                        CBarcodeInfoImplBase** info) {
  // EngineUse is taken before engineLock_. A manager that is not loaded answers TQ_E_NOT_FOUND, as
  // if nothing were found.
  EngineUse use(life_);
  if (!use.Loaded()) return TQ_E_NOT_FOUND;
  std::lock_guard lock(engineLock_);
  // Set again before each decode, under the lock, when the engine offers it.
  if (const auto setMax = library_.Resolve<DBR_SetMaxBarcodesNumPerPageFn>("DBR_SetMaxBarcodesNumPerPage"))
    setMax(instance_, kMaxBarcodes);
  const auto decode = library_.Resolve<DBR_DecodeBufferExFn>("DBR_DecodeBufferEx");
  if (!decode) return TQ_E_NOT_FOUND;
  BarcodeEngineResultList* list = nullptr;
  const int32_t decoded = decode(instance_, pixels, width, height, stride, DBR_PIXEL_GREY_TOP_DOWN, &list);
  // A decoder that ran out of memory has not looked at the whole picture:
  // no list then says nothing about the barcodes on it.
  if (decoded == DBR_ERROR_NO_MEMORY && !list) return TQ_E_NO_MEMORY;
  if (!list) return TQ_E_NOT_FOUND;
  // The engine's list is given back on every path, exceptions included.
  const auto freeList = library_.Resolve<DBR_FreeBarcodeResultsFn>("DBR_FreeBarcodeResults");
  auto giveBack = [freeList](BarcodeEngineResultList** held) {
    if (freeList) freeList(held);
  };
  // The deleter receives &list and runs when held leaves scope, after a failed Fill as well as a
  // successful one.
  std::unique_ptr<BarcodeEngineResultList*, decltype(giveBack)> held(&list, giveBack);
  auto result = std::make_unique<CBarcodeInfoImpl2>();
  if (TqResult r = result->Fill(*list, kMaxBarcodes)) return r;
  *info = result.release();
  return TQ_OK;
}

CBarcodeMgrImplBase& BarcodeManager() {
  // A function-local static, so it is constructed on the first call.
  static CBarcodeMgrImpl2 manager;
  return manager;
}

}  // namespace tq
