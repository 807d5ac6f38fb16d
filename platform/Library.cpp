/*
 * Maps component library names to Linux file names, wraps dlopen handles in a movable owner, and
 * sends load failures to one process-wide sink. Open checks any path that has a folder with
 * ElfFileProblem before dlopen and records whether it already reported the refusal. That record
 * lets OpenProcessLibrary report each failure once. Symbols resolve through dlsym on the held
 * handle.
 */
#include "platform/Library.h"

#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/ElfCheck.h"

namespace platform {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// Atomic, so any thread may set or read the sink without a lock.
std::atomic<LibraryFailureSink> g_failureSink{nullptr};

}  // namespace

std::string LibraryFileName(std::string_view name) {
  const size_t slash = name.rfind('/');
  // For example, "dir/Name.DLL" splits into folder "dir/" and file "Name.DLL", loses its suffix
  // and becomes "dir/libName.so".
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
  std::string_view file = name.substr(folder.size());
  // A name ending in '/' is returned unchanged.
  if (file.empty()) return std::string(name);
  if (EndsWithNoCase(file, ".so")) return std::string(name);
  if (EndsWithNoCase(file, ".dll")) file.remove_suffix(4);
  std::string result(folder);
  // The prefix test is case-sensitive, unlike the suffix tests.
  if (file.substr(0, 3) != "lib") result += "lib";
  result += file;
  result += ".so";
  return result;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // The library held before is unloaded first; the move constructor relies on this assignment
    // starting from an empty object.
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    path_ = std::move(other.path_);
    other.path_.clear();
    error_ = std::move(other.error_);
    refusalReported_ = other.refusalReported_;
  }
  return *this;
}

bool SharedLibrary::Open(const std::string& path) {
  Close();
  error_.clear();
  refusalReported_ = false;
  // A file named by its path is looked at before the loader maps it; a bare
  // name goes to the system's search, which finds the system's own
  // libraries.
  if (path.find('/') != std::string::npos) {
    if (std::string problem = ElfFileProblem(path); !problem.empty()) {
      error_ = path + ": " + problem;
      // A damaged install is said even where the caller only counts the
      // library as missing.
      ReportLibraryFailure("cannot load " + error_);
      refusalReported_ = true;
      return false;
    }
  }
  // Clears any earlier message, so the one read after a failure belongs to this dlopen.
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    // Falls back to a generic reason when dlerror gives none.
    error_ = reason ? reason : "cannot load " + path;
    return false;
  }
  path_ = path;
  return true;
}

void SharedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void SharedLibrary::KeepLoaded() const {
  // RTLD_NOLOAD only adds a reference to the library already mapped, and RTLD_NODELETE keeps it
  // mapped past every dlclose; the extra handle is not kept.
  if (handle_) dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void* SharedLibrary::Symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

void SetLibraryFailureSink(LibraryFailureSink sink) { g_failureSink.store(sink); }

void ReportLibraryFailure(const std::string& text) {
  if (const LibraryFailureSink sink = g_failureSink.load()) sink(text);
}

const SharedLibrary* OpenProcessLibrary(const char* file) {
  auto* library = new SharedLibrary;
  if (library->Open(file)) return library;
  // Skips a refusal that Open already reported, so each failure is said once.
  if (!library->FailureReported())
    ReportLibraryFailure("cannot load " + std::string(file) + " (" + library->Error() + ")");
  delete library;
  return nullptr;
}

}  // namespace platform
