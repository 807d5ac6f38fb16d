#pragma once
// What differs between the reader families: which vendor calls find, test,
// read and release a device. The manager and reader logic that the families
// share (hot-plug, index bookkeeping, loops, delivery) is in IdReaderManager
// and IdReader and calls these operations.
//
// A device is named by a token the family chooses (the port number for the
// port-based families). Every operation marked "locked" is called with the
// family lock held, so no two of them ever run at once for one family; the
// probe runs under it too. The rest run outside it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "identity/CardBlocks.h"
#include "identity/CardParse.h"
#include "platform/Library.h"

// The vendor entry point declared as `name` in the family's entry-point
// header, looked up by that name in the loaded library.
#define TQ_VENDOR_ENTRY(name) Entry<decltype(&name)>(#name)

namespace tq {

enum class IdReaderFamilyKind { kSdtapi, kZOvuderi, kTermb, kCh9326, kCrt288x };

// Process-wide state of one family, shared by all its managers and readers:
// its loaded libraries and the lock around every call into them.
struct IdReaderFamilyShared {
  std::mutex lock;  // the family lock
  platform::SharedLibrary vendor;
  platform::SharedLibrary decoder;  // the card-photo decoder; not loaded by every family
  int managers = 0;                 // open managers (guarded by the family registry)
};

// Static description of a family.
struct IdReaderFamilyTraits {
  IdReaderFamilyKind kind;
  const wchar_t* section;      // section of TqBase.ini with its "LibPath"
  const char* subFolder;       // appended to the library folder; empty for none
  const char* library;         // the vendor library, as the vendor names it
  bool loadsDecoder;           // loads "WltRS.dll" beside it
  size_t serialBytes;          // size of the zeroed buffer of the serial query
  const char* hotplugSubsystem;  // kernel subsystem whose devices the manager watches
};

class IdReaderFamily {
 public:
  explicit IdReaderFamily(IdReaderFamilyShared& shared) : shared_(shared) {}
  virtual ~IdReaderFamily() = default;
  IdReaderFamily(const IdReaderFamily&) = delete;
  IdReaderFamily& operator=(const IdReaderFamily&) = delete;

  virtual const IdReaderFamilyTraits& Traits() const = 0;

  // Locked. Whether at least one device answers; leaves none open.
  virtual bool Probe() = 0;
  // Locked. Run once after the probe of the first manager of the family.
  virtual void AfterProbe() {}
  // Locked. Opens the devices that are not held yet and gives their tokens
  // in the order they should be numbered; they stay open.
  virtual std::vector<int32_t> Search(const std::vector<int32_t>& held) = 0;
  // Locked. Whether a held device still answers.
  virtual bool Alive(int32_t device) = 0;
  // Locked. Closes a held device.
  virtual void Release(int32_t device) = 0;
  // Locked. A card was found and selected.
  virtual bool CardPresent(int32_t device) = 0;
  // Locked. The find-and-select step before a read on demand.
  virtual void FindAndSelect(int32_t device) = 0;
  // Locked. Reads the card's blocks. False when the read failed.
  virtual bool ReadBlocks(int32_t device, CardBlocks* blocks) = 0;
  // Locked. The reader module's identity as 8-bit text into a zeroed buffer
  // of Traits().serialBytes bytes. False when the module does not answer.
  virtual bool QuerySerial(int32_t device, char* buffer) = 0;

  // Fills a new record from what ReadBlocks gave.
  virtual void Parse(const CardBlocks& blocks, const CardBackgrounds& backgrounds, IdInfoRec* info) {
    ParseIdCardData(blocks, &shared_.decoder, backgrounds, info);
  }
  // After every cycle of a read loop, and after a read on demand that
  // succeeded, once the record is made: removes what the read left behind.
  virtual void EndRead() {}

 protected:
  // The vendor library's entry point `name`, looked up at each use; null
  // when the library lacks it (the call then counts as failed).
  template <typename Function>
  Function Entry(const char* name) const {
    return shared_.vendor.Resolve<Function>(name);
  }

  IdReaderFamilyShared& shared_;
};

// A new family object for one manager.
std::unique_ptr<IdReaderFamily> MakeIdReaderFamily(IdReaderFamilyKind kind, IdReaderFamilyShared& shared);

}  // namespace tq
