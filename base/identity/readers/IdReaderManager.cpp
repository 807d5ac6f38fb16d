/*
 * Runs the reader manager: it shares each family's libraries among managers, holds the device list
 * and reports arrivals and removals to the user's callback. Open binds the family, then creates
 * the event target and the hot-plug watcher, loads the card backgrounds and runs a first Rescan.
 * Hot-plug notices become a timer or a posted message on the event target, and OnMessage turns
 * these into Rescan or CheckRemoved. Each family's shared state (libraries, family lock, manager
 * count) sits in a static table indexed by family kind. Report calls the user with no lock held
 * and reads the alive token, which Shutdown clears first, to learn whether the callback closed the
 * manager.
 */
#include "identity/readers/IdReaderManager.h"

#include <QThread>
#include <algorithm>

#include "Image/files/ResourceImages.h"
#include "core/WindowServices.h"
#include "core/sdk/SdkState.h"
#include "identity/CardPictures.h"
#include "identity/readers/IdReader.h"
#include "identity/readers/IdReaderHotplug.h"

namespace tq {
namespace {

// Every arrival sets this one timer id, and OnMessage kills it before rescanning, so the timer
// fires once for each rescan.
constexpr uint32_t kRescanTimer = 1;
// Placed past platform::kUserMessage so OnMessage can tell it apart from the timer message.
constexpr uint32_t kCheckRemovedMessage = platform::kUserMessage + 100;
constexpr int kRescanDelayMs = 1000;

// Guards the managers count of every family and the loading and unloading
// of their libraries.
std::mutex& FamilyRegistryLock() {
  static std::mutex lock;
  return lock;
}

// There are five slots, one per IdReaderFamilyKind, indexed by the enum's value. The
// function-local static is built on first use and shared by every manager of the same kind.
IdReaderFamilyShared& SharedState(IdReaderFamilyKind kind) {
  static IdReaderFamilyShared families[5];
  return families[static_cast<int>(kind)];
}

// Takes the section's library folder, appends the subfolder with a trailing slash unless it is
// empty, then lets LibraryFileName form the platform file name from folder plus library.
std::string LibraryPath(const IdReaderFamilyTraits& traits, const char* library) {
  std::string folder = LibraryFolder(traits.section);
  if (*traits.subFolder) folder += std::string(traits.subFolder) + "/";
  return platform::LibraryFileName(folder + library);
}

// Returns null when decoding fails. A non-null record belongs to the manager, and Shutdown deletes
// it.
TqImageRec* LoadBackground(uint32_t id) {
  TqImageRec* image = nullptr;
  return DecodeResourceImage(nullptr, id, TQ_IMAGE_COLOR, &image) == TQ_OK ? image : nullptr;
}

}  // namespace
}  // namespace tq

using namespace tq;

// shared_ is declared before family_, so it is bound first and can be handed to
// MakeIdReaderFamily.
TqIdReaderMgrRec::TqIdReaderMgrRec(IdReaderFamilyKind kind)
    : shared_(SharedState(kind)), family_(MakeIdReaderFamily(kind, shared_)) {}

// Only a manager whose Open did not finish is still open here.
TqIdReaderMgrRec::~TqIdReaderMgrRec() {
  // Shutdown also gives back this manager's count on the family.
  if (open_) Shutdown();
}

TqResult TqIdReaderMgrRec::BindFamily(bool probe) {
  // The registry lock is held for the whole bind, so two managers of one kind cannot both see a
  // count of 0 and load the libraries twice.
  std::lock_guard registry(FamilyRegistryLock());
  // Only the first manager of a kind loads the libraries and probes; later managers only raise the
  // count. Each failure closes what was opened, leaving the count at 0, so the next manager starts
  // over.
  if (shared_.managers == 0) {
    const IdReaderFamilyTraits& traits = family_->Traits();
    if (!shared_.vendor.Open(LibraryPath(traits, traits.library))) return TQ_E_NO_LIBRARY;
    if (traits.loadsDecoder && !shared_.decoder.Open(LibraryPath(traits, "WltRS.dll"))) {
      shared_.vendor.Close();
      return TQ_E_NO_LIBRARY;
    }
    // Probe and AfterProbe talk to the family's devices, so they run under the family lock.
    std::lock_guard family(shared_.lock);
    if (probe && !family_->Probe()) {
      shared_.decoder.Close();
      shared_.vendor.Close();
      return TQ_E_NOT_INITIALISED;
    }
    family_->AfterProbe();
  }
  // Counted only on success, matching the single decrement in ReleaseFamily.
  ++shared_.managers;
  return TQ_OK;
}

void TqIdReaderMgrRec::ReleaseFamily() {
  std::lock_guard registry(FamilyRegistryLock());
  // Only the manager that brings the count to 0 closes the libraries, in the reverse order of
  // opening.
  if (--shared_.managers > 0) return;
  shared_.decoder.Close();
  shared_.vendor.Close();
}

TqResult TqIdReaderMgrRec::Open(bool probe, DevicePresenceCallback callback, void* user) {
  // A non-zero code from BindFamily is returned unchanged, and open_ stays false.
  if (TqResult r = BindFamily(probe)) return r;
  // Set before Rescan so that a callback running inside Open can Close the manager.
  open_ = true;
  // Belongs to the calling thread; OnMessage runs there, and Close checks for that thread.
  target_ = std::make_unique<platform::EventTarget>(
      [this](uint32_t message, uintptr_t wParam, intptr_t) { return OnMessage(message, wParam); });
  // DeviceArrived and DeviceRemoved act only while target_ exists, so the watcher is started after
  // the target.
  hotplug_ = std::make_unique<IdReaderHotplug>(family_->Traits().hotplugSubsystem, this);
  callback_ = callback;
  user_ = user;
  RegisterCardPictures();
  if (const WindowServices* windows = WindowServicesOrLoad()) windows->prepareCardFont();
  frontBackground_ = LoadBackground(kCardFrontPictureId);
  backBackground_ = LoadBackground(kCardBackPictureId);
  // Reports the devices already present. The callback may close the manager inside this call, so
  // nothing follows it.
  Rescan();
  return TQ_OK;
}

TqResult TqIdReaderMgrRec::Close() {
  // Closing a manager that is not open succeeds and does nothing.
  if (!open_) return TQ_OK;
  if (!target_->OnOwnerThread()) return TQ_E_WRONG_THREAD;
  {
    std::lock_guard manager(lock_);
    // Readers hold indexes into devices_, so Close refuses and leaves the manager untouched.
    if (!readers_.empty()) return TQ_E_CHILDREN_OPEN;
  }
  Shutdown();
  return TQ_OK;
}

void TqIdReaderMgrRec::Shutdown() {
  *alive_ = false;
  // The watcher goes first so no new notice arrives while the devices are released.
  hotplug_.reset();
  // Takes one device at a time under the manager lock and releases it under the family lock alone,
  // so the two locks are never held together.
  for (;;) {
    int32_t device;
    {
      std::lock_guard manager(lock_);
      if (devices_.empty()) break;
      device = devices_.front();
      devices_.erase(devices_.begin());
    }
    std::lock_guard family(shared_.lock);
    family_->Release(device);
  }
  DeleteImageRecord(frontBackground_);
  DeleteImageRecord(backBackground_);
  frontBackground_ = backBackground_ = nullptr;
  // From here on, DeviceArrived and DeviceRemoved do nothing and OwnerThread returns null.
  target_.reset();
  open_ = false;
  // Comes last because the Release calls above still need the family's libraries loaded.
  ReleaseFamily();
}

TqResult TqIdReaderMgrRec::GetCount(int32_t* count) {
  if (!count) return TQ_E_BAD_ARGUMENT;
  std::lock_guard manager(lock_);
  *count = static_cast<int32_t>(devices_.size());
  return TQ_OK;
}

TqResult TqIdReaderMgrRec::CreateReader(int32_t index, TqIdReaderRec** out) {
  if (!out) return TQ_E_BAD_ARGUMENT;
  std::lock_guard manager(lock_);
  // An index outside 0 to count−1 leaves *out unset.
  if (index < 0 || index >= static_cast<int32_t>(devices_.size())) return TQ_E_BAD_ARGUMENT;
  // The reader gets both the index and the device token; CheckRemoved later shifts the index
  // through AdjustForRemoval.
  auto* reader = new TqIdReaderRec(this, index, devices_[static_cast<size_t>(index)]);
  // Listed so that Close can refuse while readers exist and removals can adjust their indexes;
  // DetachReader takes it out again.
  readers_.push_back(reader);
  *out = reader;
  return TQ_OK;
}

void TqIdReaderMgrRec::DetachReader(TqIdReaderRec* reader) {
  std::lock_guard manager(lock_);
  std::erase(readers_, reader);
}

QThread* TqIdReaderMgrRec::OwnerThread() const { return target_ ? target_->OwnerThread() : nullptr; }

void TqIdReaderMgrRec::DeviceArrived() {
  // Does nothing once the event target is gone.
  if (target_) target_->SetTimer(kRescanTimer, kRescanDelayMs);
}

void TqIdReaderMgrRec::DeviceRemoved() {
  if (target_) target_->Post(kCheckRemovedMessage);
}

intptr_t TqIdReaderMgrRec::OnMessage(uint32_t message, uintptr_t wParam) {
  if (message == platform::kTimerMessage && wParam == kRescanTimer) {
    // Killed before rescanning so that one set timer gives one rescan.
    target_->KillTimer(kRescanTimer);
    Rescan();
  } else if (message == kCheckRemovedMessage) {
    CheckRemoved();
  }
  return 0;
}

bool TqIdReaderMgrRec::Report(int32_t index, int32_t event) {
  // Without a callback nothing can close the manager from inside, so the manager counts as alive.
  if (!callback_) return true;
  // The copy keeps the flag alive even if the callback deleted the manager, so it can still be
  // read afterwards.
  const std::shared_ptr<bool> alive = alive_;
  callback_(this, index, event, user_);
  return *alive;
}

void TqIdReaderMgrRec::Rescan() {
  // Copies the held tokens so Search runs without the manager lock and can skip devices already
  // held.
  std::vector<int32_t> held;
  {
    std::lock_guard manager(lock_);
    held = devices_;
  }
  std::vector<int32_t> found;
  {
    std::lock_guard family(shared_.lock);
    found = family_->Search(held);
  }
  for (int32_t device : found) {
    int32_t index;
    {
      std::lock_guard manager(lock_);
      // New devices go at the end, so the index is the size minus one. For example, with 2 held,
      // the first device found gets index 2.
      devices_.push_back(device);
      index = static_cast<int32_t>(devices_.size()) - 1;
    }
    // Stops without touching the manager once the callback closed it.
    if (!Report(index, TQ_DEVICE_ARRIVED)) return;
  }
}

// Walks a copy of the device list: the callback may create and destroy
// readers, and each device is looked up again before it is touched.
void TqIdReaderMgrRec::CheckRemoved() {
  std::vector<int32_t> snapshot;
  {
    std::lock_guard manager(lock_);
    snapshot = devices_;
  }
  for (int32_t device : snapshot) {
    bool alive;
    {
      std::lock_guard family(shared_.lock);
      // Alive may talk to the device, so it runs under the family lock only.
      alive = family_->Alive(device);
    }
    if (alive) continue;
    // Returns the device's current position, or -1; callers hold the manager lock because the list
    // can change between steps.
    const auto indexOf = [&]() -> int32_t {
      const auto found = std::find(devices_.begin(), devices_.end(), device);
      return found == devices_.end() ? -1 : static_cast<int32_t>(found - devices_.begin());
    };
    int32_t index;
    {
      std::lock_guard manager(lock_);
      index = indexOf();
    }
    // Skipped when the device is no longer held.
    if (index < 0) continue;
    // Reported while the readers still hold their old indexes.
    if (!Report(index, TQ_DEVICE_REMOVED)) return;
    {
      std::lock_guard manager(lock_);
      // Looked up again because the callback may have changed the list. Each reader adjusts first,
      // then the device leaves the list, so later devices move down by one: removing index 1 of
      // [a, b, c] leaves c at index 1.
      index = indexOf();
      if (index < 0) continue;
      for (TqIdReaderRec* reader : readers_) reader->AdjustForRemoval(index);
      devices_.erase(devices_.begin() + index);
    }
    std::lock_guard family(shared_.lock);
    // Released only after it left the list, with just the family lock held.
    family_->Release(device);
  }
}

namespace tq {

TqResult CreateIdReaderManager(DevicePresenceCallback callback, void* user, TqIdReaderMgrRec** out) {
  // Families are tried in this fixed order, each with a fresh manager and probing on.
  static constexpr IdReaderFamilyKind kOrder[] = {IdReaderFamilyKind::kZOvuderi, IdReaderFamilyKind::kTermb,
                                                  IdReaderFamilyKind::kCh9326, IdReaderFamilyKind::kCrt288x,
                                                  IdReaderFamilyKind::kSdtapi};
  TqResult result = TQ_E_FAILED;
  for (IdReaderFamilyKind kind : kOrder) {
    auto manager = std::make_unique<TqIdReaderMgrRec>(kind);
    // Taken before Open so the manager's fate can be checked even after the callback deleted it.
    const std::shared_ptr<bool> alive = manager->AliveToken();
    // Devices present are reported from inside Open, with the manager that
    // is then handed out, so the callback may make readers at once.
    result = manager->Open(true, callback, user);
    if (!*alive) {
      // The callback destroyed the manager it was given.
      manager.release();
      return TQ_E_FAILED;
    }
    // A manager that failed to open is deleted as it leaves scope, and the next family is tried.
    if (result == TQ_OK) {
      *out = manager.release();
      return TQ_OK;
    }
  }
  // The failure code of the last family tried.
  return result;
}

}  // namespace tq
