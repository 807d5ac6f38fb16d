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
  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads `path` with every symbol bound now and kept out of the global
  // namespace, so two vendors' libraries never resolve against each other.
  // False (and the reason in Error()) when it cannot be loaded.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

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

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
