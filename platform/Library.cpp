#include "platform/Library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <list>
#include <mutex>
#include <system_error>

#include "platform/ElfCheck.h"
#include "platform/ModulePath.h"

namespace platform {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

std::atomic<LibraryFailureSink> g_failureSink{nullptr};

// How deep libraries found through "$ORIGIN" are followed before the rest is
// left to the loader (a bound for a chain that leads in a circle).
constexpr int kMaxDependencyDepth = 8;

// A file handed to the loader through its descriptor. The loader knows the
// library by the descriptor's name and finds it again by that name, so the
// descriptor stays open while the library may be loaded: a number closed
// and taken by another file would make the loader hand out the library
// loaded before under it.
struct LoadedFile {
  dev_t device;
  ino_t inode;
  int fd;
  std::string path;        // where it was opened
  std::string loaderName;  // /proc/self/fd/<fd>
  int users;               // open SharedLibrary objects
  uint64_t acquired;       // how often it was taken up
};

std::mutex g_filesMutex;
std::list<LoadedFile> g_files;

std::list<LoadedFile>::iterator FindLoaderName(const std::string& name) {
  return std::find_if(g_files.begin(), g_files.end(), [&name](const LoadedFile& file) { return file.loaderName == name; });
}

// The name under which the loader is to load the checked file `fd` (taken
// over): that of a file loaded before when it is the same file, else the
// descriptor's own; `path` when /proc cannot name the descriptor.
std::string LoaderNameFor(int fd, const std::string& path) {
  struct stat info{};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return path;
  }
  std::lock_guard<std::mutex> lock(g_filesMutex);
  for (LoadedFile& file : g_files) {
    if (file.device == info.st_dev && file.inode == info.st_ino) {
      ++file.users;
      ++file.acquired;
      close(fd);
      return file.loaderName;
    }
  }
  // /proc may be missing, or something else in its place.
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  struct stat named{};
  if (stat(name.c_str(), &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
    close(fd);
    return path;
  }
  g_files.push_back({info.st_dev, info.st_ino, fd, path, name, 1, 1});
  return name;
}

// One user of `name` is done with it. The descriptor is closed once the
// loader has let go of the library; one that stays loaded (marked to stay,
// or held by someone else) keeps its descriptor. The loader is asked
// without the lock held: it holds its own lock while running a library's
// constructors, which may load libraries in turn.
void ReleaseLoaderName(const std::string& name) {
  uint64_t acquired = 0;
  {
    std::lock_guard<std::mutex> lock(g_filesMutex);
    auto file = FindLoaderName(name);
    if (file == g_files.end() || --file->users > 0) return;
    acquired = file->acquired;
  }
  if (void* still = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
    dlclose(still);
    return;
  }
  std::lock_guard<std::mutex> lock(g_filesMutex);
  // Unless taken up again meanwhile.
  auto file = FindLoaderName(name);
  if (file == g_files.end() || file->users > 0 || file->acquired != acquired) return;
  close(file->fd);
  g_files.erase(file);
}

// The loader's reason with the descriptor's name put back to the path.
std::string WithPath(std::string reason, const std::string& loaderName, const std::string& path) {
  if (loaderName == path) return reason;
  const std::string named = loaderName + ":";
  for (size_t at = reason.find(named); at != std::string::npos; at = reason.find(named, at + path.size() + 1))
    reason.replace(at, loaderName.size(), path);
  return reason;
}

// `entry` of a run path with "$ORIGIN" (or "${ORIGIN}") replaced by
// `folder`; empty when it has none.
std::string WithOrigin(const std::string& entry, const std::string& folder) {
  std::string result;
  bool replaced = false;
  for (size_t at = 0; at < entry.size();) {
    size_t length = 0;
    if (entry.compare(at, 7, "$ORIGIN") == 0) length = 7;
    if (entry.compare(at, 9, "${ORIGIN}") == 0) length = 9;
    if (length) {
      result += folder;
      at += length;
      replaced = true;
    } else {
      result += entry[at++];
    }
  }
  return replaced ? result : std::string();
}

}  // namespace

std::string LibraryFileName(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
  std::string_view file = name.substr(folder.size());
  if (file.empty()) return std::string(name);
  if (EndsWithNoCase(file, ".so")) return std::string(name);
  if (EndsWithNoCase(file, ".dll")) file.remove_suffix(4);
  std::string result(folder);
  if (file.substr(0, 3) != "lib") result += "lib";
  result += file;
  result += ".so";
  return result;
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
    loaderName_ = std::move(other.loaderName_);
    other.loaderName_.clear();
    dependencies_ = std::move(other.dependencies_);
    other.dependencies_.clear();
    error_ = std::move(other.error_);
    refusalReported_ = other.refusalReported_;
  }
  return *this;
}

bool SharedLibrary::Open(const std::string& path) { return Load(path, 0); }

bool SharedLibrary::Load(const std::string& path, int depth) {
  Close();
  error_.clear();
  refusalReported_ = false;
  // A file named by its path is checked before it is mapped; a bare name
  // goes to the system's search, which finds the system's own libraries.
  if (path.find('/') == std::string::npos) {
    loaderName_ = path;
  } else {
    int fd = -1;
    if (std::string problem = ElfFileProblem(path, fd); !problem.empty()) {
      error_ = path + ": " + problem;
      // A damaged install is said even where the caller only counts the
      // library as missing.
      ReportLibraryFailure("cannot load " + error_);
      refusalReported_ = true;
      return false;
    }
    if (fd < 0) {
      // Nothing there: said as the loader says it, without its looking.
      error_ = path + ": cannot open shared object file: " + std::generic_category().message(ENOENT);
      return false;
    }
    if (!LoadOriginDependencies(fd, path, depth)) {
      close(fd);
      dependencies_.clear();
      return false;
    }
    loaderName_ = LoaderNameFor(fd, path);
  }
  dlerror();
  handle_ = dlopen(loaderName_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* reason = dlerror();
    error_ = reason ? WithPath(reason, loaderName_, path) : "cannot load " + path;
    Close();
  }
  return handle_ != nullptr;
}

// The loader would look for these in the folder it knows the library by,
// which is /proc's: they are loaded from the library's real folder first,
// checked the same way, and the loader then finds them loaded.
bool SharedLibrary::LoadOriginDependencies(int fd, const std::string& path, int depth) {
  struct stat info{};
  ElfDependencies dependencies;
  if (depth >= kMaxDependencyDepth || fstat(fd, &info) != 0 ||
      !ReadElfDependencies(DescriptorReader(fd), static_cast<uint64_t>(info.st_size), dependencies))
    return true;
  std::string folder = FolderOf(path);
  if (folder.size() > 1) folder.pop_back();
  for (const std::string& needed : dependencies.needed) {
    if (needed.find('/') != std::string::npos) continue;  // opened as named
    std::vector<std::string> candidates;
    for (const std::string& entry : dependencies.searchPath)
      if (std::string expanded = WithOrigin(entry, folder); !expanded.empty())
        candidates.push_back(expanded + "/" + needed);
    if (candidates.empty()) continue;
    if (void* loaded = dlopen(needed.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
      dlclose(loaded);
      continue;
    }
    for (const std::string& candidate : candidates) {
      struct stat seen{};
      if (lstat(candidate.c_str(), &seen) != 0) continue;  // the next folder, then the loader's own search
      SharedLibrary dependency;
      if (!dependency.Load(candidate, depth + 1)) {
        error_ = path + ": " + dependency.error_;
        refusalReported_ = dependency.refusalReported_;
        return false;
      }
      dependencies_.push_back(std::move(dependency));
      break;
    }
  }
  return true;
}

void SharedLibrary::Close() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  if (!loaderName_.empty()) ReleaseLoaderName(loaderName_);
  loaderName_.clear();
  // What it needs, after it, last loaded first.
  while (!dependencies_.empty()) dependencies_.pop_back();
}

void SharedLibrary::KeepLoaded() const {
  if (handle_) dlopen(loaderName_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

void* SharedLibrary::Symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

std::string LoadedLibraryPath(const std::string& loaderName) {
  std::lock_guard<std::mutex> lock(g_filesMutex);
  const auto file = FindLoaderName(loaderName);
  return file == g_files.end() ? std::string() : file->path;
}

void SetLibraryFailureSink(LibraryFailureSink sink) { g_failureSink.store(sink); }

void ReportLibraryFailure(const std::string& text) {
  if (const LibraryFailureSink sink = g_failureSink.load()) sink(text);
}

const SharedLibrary* OpenProcessLibrary(const char* file) {
  auto* library = new SharedLibrary;
  if (library->Open(file)) return library;
  if (!library->FailureReported())
    ReportLibraryFailure("cannot load " + std::string(file) + " (" + library->Error() + ")");
  delete library;
  return nullptr;
}

}  // namespace platform
