// The termb family: one reader on ports 1001 to 1016, whose library hands
// the card over as files with the photo already decoded.
#include <unistd.h>

#include "identity/readers/IdReaderFamily.h"
#include "identity/readers/termb/TermbApi.h"

namespace tq {
namespace {

// Names of the files the library writes for each card.
constexpr const char* kCardFiles[] = {"wz.txt", "xp.wlt", "zp.bmp", "fp.dat"};
constexpr size_t kMaxFolderBytes = 260;

class TermbFamily final : public IdReaderFamily {
 public:
  using IdReaderFamily::IdReaderFamily;

  const IdReaderFamilyTraits& Traits() const override {
    static const IdReaderFamilyTraits traits{IdReaderFamilyKind::kTermb, L"IdReaderMgr3", "idreader3", "termb.dll",
                                             false, 64, "usb"};
    return traits;
  }

  bool Probe() override {
    if (!OpenFirstPort()) return false;
    Release(0);
    return true;
  }

  // The card files go to a folder only this user can enter.
  void AfterProbe() override {
    const std::string folder = CardFileFolder();
    const auto setFolder = TQ_VENDOR_ENTRY(SetTempDir);
    if (setFolder && !folder.empty() && folder.size() < kMaxFolderBytes) setFolder(folder.c_str());
  }

  std::vector<int32_t> Search(const std::vector<int32_t>& held) override {
    if (!held.empty()) return {};
    const int32_t port = OpenFirstPort();
    if (port == 0) return {};
    return {port};
  }

  bool Alive(int32_t) override {
    const auto status = TQ_VENDOR_ENTRY(GetSAMStatus);
    return status && status() != 0;
  }

  void Release(int32_t) override {
    if (const auto close = TQ_VENDOR_ENTRY(CloseComm)) close();
  }

  bool CardPresent(int32_t) override {
    const auto authenticate = TQ_VENDOR_ENTRY(Authenticate);
    return authenticate && authenticate() == 1;
  }

  void FindAndSelect(int32_t device) override { CardPresent(device); }

  bool ReadBlocks(int32_t, CardBlocks*) override {
    const auto read = TQ_VENDOR_ENTRY(Read_Content);
    const int result = read ? read(1) : 0;
    if (const auto photo = TQ_VENDOR_ENTRY(GetBmpPhotoExt)) photo();
    return result >= 1 && result <= 3;
  }

  bool QuerySerial(int32_t, char* buffer) override {
    const auto query = TQ_VENDOR_ENTRY(GetSAMID);
    return query && query(buffer) != 0;
  }

  void Parse(const CardBlocks&, const CardBackgrounds& backgrounds, IdInfoRec* info) override {
    const std::string folder = CardFileFolder();
    ParseIdCardFiles(folder + "wz.txt", folder + "zp.bmp", folder + "fp.dat", backgrounds, info);
  }

  // The holder's data does not stay on disk, whether or not a card was read.
  void EndRead() override {
    const std::string folder = CardFileFolder();
    if (folder.empty()) return;
    for (const char* name : kCardFiles) unlink((folder + name).c_str());
  }

 private:
  int32_t OpenFirstPort() {
    const auto open = TQ_VENDOR_ENTRY(InitComm);
    for (int32_t port = 1001; open && port <= 1016; ++port) {
      if (open(port) > 0) return port;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<IdReaderFamily> MakeTermbFamily(IdReaderFamilyShared& shared) {
  return std::make_unique<TermbFamily>(shared);
}

}  // namespace tq
