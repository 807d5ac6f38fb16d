#pragma once
// Libraries loaded at run time by file name. A component names a library as
// "Name.dll"; on Linux that is the file "libName.so" in the same folder.
#include <string>
#include <string_view>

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
  // The loader gets the path itself, so the library is loaded as a plain
  // dlopen of that path loads it: its own file as dladdr names it, "$ORIGIN"
  // in its run path, a DT_RPATH that its dependencies' dependencies are
  // looked for along, dependencies without a SONAME, LD_LIBRARY_PATH; with
  // or without /proc. A bare name goes to the system's search.
  //
  // A path with a folder is first looked at (opened without waiting,
  // ElfCheck.h): what is not a regular ELF file of this machine holding
  // every segment it maps (a FIFO, folder, socket, device, a file cut short)
  // is refused, reported (ReportLibraryFailure) and never reaches the
  // loader, which would wait for ever on a FIFO and end the process with
  // SIGBUS on a file cut short. That check guards against accidents of an
  // install, not against someone who may write the library's folder: the
  // loader opens the path again, so whatever is put there between the check
  // and the load (another library, a FIFO, a file cut short) reaches it
  // unchecked. Whoever may write that folder can place any library there
  // anyway.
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
  void* handle_ = nullptr;
  std::string path_;  // what the loader was given
  std::string error_;
  bool refusalReported_ = false;
};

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
