#pragma once
// Libraries loaded at run time by file name. A component names a library as
// "Name.dll"; on Linux that is the file "libName.so" in the same folder.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "dir/Name.dll" -> "dir/libName.so" (the extension compared without regard
// to case). The "lib" prefix is added only where the name lacks it; a name
// without ".dll" gets ".so" appended; a name already ending in ".so" is kept.
std::string LibraryFileName(std::string_view name);

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary() { Close(); }
  SharedLibrary(SharedLibrary&& other) noexcept { *this = std::move(other); }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads `path` with every symbol bound now and kept out of the global
  // namespace, so two vendors' libraries never resolve against each other.
  // A bare name goes to the system's search. A path with a folder is first
  // checked to be a regular file holding every segment it maps
  // (ElfCheck.h); one that is not is reported (ReportLibraryFailure) and
  // never reaches the loader. The file checked is the file loaded: the
  // loader gets it through the checked descriptor ("/proc/self/fd/N"), so
  // whatever takes the path meanwhile (a FIFO, another library) is never
  // opened. That descriptor stays open while the library is loaded, and
  // ModulePathOf gives the path for the library's code.
  //
  // What that changes for the library, which the loader knows by the
  // descriptor's name: libraries its run path finds through "$ORIGIN" (its
  // own folder, or one relative to it) are loaded first the same checked
  // way, and are then found by their SONAME (one without a SONAME is not
  // found); a library that looks up its own file (dladdr) sees the
  // descriptor's name, which names its file while it is loaded.
  //
  // Where /proc is not mounted (a chroot, a mount namespace) no descriptor
  // can be named: the loader then opens the path again after the check, as
  // it must, and a swap in that moment is not caught.
  //
  // False (and the reason, naming `path`, in Error()) when it cannot be
  // loaded.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // Keeps the loaded library in the process after Close, for libraries
  // whose loading sets up state that unloading never frees.
  void KeepLoaded() const;

  // The entry point called `name`, null when the library lacks it.
  void* Symbol(const char* name) const;
  template <typename Function>
  Function Resolve(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }
  // Sets `function` to the entry point called `name`; false when missing.
  template <typename Function>
  bool Resolve(const char* name, Function& function) const {
    function = Resolve<Function>(name);
    return function != nullptr;
  }

  const std::string& Error() const { return error_; }
  // Whether the last Open's failure was reported already.
  bool FailureReported() const { return refusalReported_; }

 private:
  bool Load(const std::string& path, int depth);
  bool LoadOriginDependencies(int fd, const std::string& path, int depth);

  void* handle_ = nullptr;
  std::string loaderName_;  // what the loader was given
  std::vector<SharedLibrary> dependencies_;  // loaded first, closed last
  std::string error_;
  bool refusalReported_ = false;
};

// The path a library loaded by SharedLibrary through its descriptor came
// from, given the name the loader knows it by (as dladdr gives it); empty
// for any other name.
std::string LoadedLibraryPath(const std::string& loaderName);

// System libraries that only some work needs (image codecs, device lists)
// are loaded the first time that work runs, not at start-up.
//
// Where the reason goes when such a library cannot be loaded or lacks an
// entry point: one line of text. The SDK points it at its log at start-up;
// unset, the reason is dropped. Any thread may report.
using LibraryFailureSink = void (*)(const std::string& text);
void SetLibraryFailureSink(LibraryFailureSink sink);
void ReportLibraryFailure(const std::string& text);

// Loads `file` (a soname such as "libtiff.so.6") for the rest of the
// process: never closed, as handles and memory it gave out may outlive any
// owner we could name. Null, with the reason reported, when it cannot be
// loaded. Each call loads anew: callers keep the result in a static.
const SharedLibrary* OpenProcessLibrary(const char* file);

// Sets `function` to the entry point `name` of `library` (opened from
// `file`); false, with the missing name reported, when it lacks it.
template <typename Function>
bool ResolveRequired(const SharedLibrary& library, const char* file, const char* name, Function& function) {
  if (library.Resolve(name, function)) return true;
  ReportLibraryFailure(std::string(file) + ": no entry point " + name);
  return false;
}

}  // namespace platform
