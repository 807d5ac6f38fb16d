#pragma once
// The files of an engine shipped packed in a container: unpacked into the
// engine folder (EngineTempFolder) when its manager loads it and deleted
// again when the manager unloads it.
//
// Every process of the user that loads the same engine shares those files.
// The named lock of the engine serialises deleting, unpacking, loading and
// unloading across processes; a shared flock on a "users" file beside the
// members tells whether another process still has them loaded, in which case
// they are neither deleted nor unpacked again (a library in use is left
// alone).
#include <functional>
#include <string>
#include <vector>

#include "TqBase.h"
#include "platform/NamedLock.h"

namespace tq {

struct PackedEngineSpec {
  const wchar_t* section;            // section of TqBase.ini holding "LibPath"
  const char* container;             // container file name in that folder
  std::vector<std::string> members;  // every file the container produces
  const wchar_t* lockName;           // name of the engine's cross-process lock
};

class PackedEngineFiles {
 public:
  explicit PackedEngineFiles(PackedEngineSpec spec);
  ~PackedEngineFiles();
  PackedEngineFiles(const PackedEngineFiles&) = delete;
  PackedEngineFiles& operator=(const PackedEngineFiles&) = delete;

  // Unpacks the container (unless another process has the members loaded)
  // and runs `open` with the engine folder, all under the named lock. 18 and
  // the log line "未检测到<container>" when the container is missing, damaged
  // or cannot be written out; otherwise the result of `open`. On any failure
  // the members are deleted again unless another process uses them.
  TqResult Load(const std::function<TqResult(const std::string& folder)>& open);

  // Runs `close`, then deletes the members unless another process still has
  // them loaded, under the named lock.
  void Unload(const std::function<void()>& close);

  const PackedEngineSpec& Spec() const { return spec_; }

 private:
  bool BecomeUser(bool& alone);
  void StopBeingUser();
  void DeleteMembers() const;

  PackedEngineSpec spec_;
  platform::NamedLock lock_;
  std::string folder_;
  int usersFd_ = -1;
};

}  // namespace tq
