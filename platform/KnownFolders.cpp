/*
 * Resolves the suite's standard folders from environment variables, the account database and the
 * xdg-user-dir tool. Each path is stripped of trailing slashes, except that TempFolder adds back
 * exactly one. RuntimeFolder prefers the per-user runtime folder and otherwise makes a private
 * folder under the temp folder through EnsurePrivateFolder.
 */
#include "platform/KnownFolders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Spawn.h"

namespace platform {
namespace {

// An environment value that is an absolute path, else empty.
std::string AbsoluteFromEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty or relative value counts as unset.
  if (!value || value[0] != '/') return {};
  return value;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string HomeFolder() {
  std::string home = AbsoluteFromEnv("HOME");
  if (!home.empty()) return WithoutTrailingSlashes(home);
  // The buffer holds the account entry's strings; a failed or empty lookup falls back to the root
  // folder.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return WithoutTrailingSlashes(found->pw_dir);
  return "/";
}

std::string ConfigFolder() {
  std::string config = AbsoluteFromEnv("XDG_CONFIG_HOME");
  if (!config.empty()) return WithoutTrailingSlashes(config);
  return HomeFolder() + "/.config";
}

std::string TempFolder() {
  std::string temp = AbsoluteFromEnv("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  temp = WithoutTrailingSlashes(temp);
  // After stripping, only "/" itself ends in a slash, so the slash is never doubled.
  if (temp.back() != '/') temp += '/';
  return temp;
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  ProgramResult answer = RunProgram({"xdg-user-dir", "DOCUMENTS"}, 4096, 5000);
  // Any run that does not exit with 0 falls back to ~/Documents.
  if (answer.exited && answer.exitCode == 0) {
    std::string path = answer.output;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    path = WithoutTrailingSlashes(path);
    // An answer equal to the home folder means no documents folder is configured.
    if (!path.empty() && path[0] == '/' && path != home) return path;
  }
  return home + "/Documents";
}

bool EnsurePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  // A path that already exists passes here and is judged by the checks below.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  // lstat makes a symbolic link to a folder fail the S_ISDIR test.
  if (lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
  std::string runtime = AbsoluteFromEnv("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    runtime = WithoutTrailingSlashes(runtime);
    struct stat info{};
    // Only ownership and being a folder are checked here, not the mode bits.
    if (stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()) return runtime;
  }
  // For example, uid 1000 with no TMPDIR gives /tmp/tq-1000.
  const std::string fallback = TempFolder() + "tq-" + std::to_string(getuid());
  return EnsurePrivateFolder(fallback) ? fallback : std::string();
}

}  // namespace platform
