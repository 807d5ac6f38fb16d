// tq_enginepack: builds a packed engine container.
//
//   tq_enginepack <container> <member name>=<file> ...
//
// Members are stored in the order given, each under its bare name.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "recognition/common/EngineContainer.h"

int main(int argc, char** argv) {
  // Only the container path is required; with no member arguments an empty container is written.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <container> [<member name>=<file> ...]\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> container;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    // The first '=' splits the argument, so a file path may contain '=' but a member name cannot.
    const size_t split = argument.find('=');
    if (split == std::string::npos) {
      std::fprintf(stderr, "%s: not <name>=<file>\n", argv[i]);
      return 2;
    }
    std::ifstream file(argument.substr(split + 1), std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "%s: cannot read the file\n", argv[i]);
      return 1;
    }
    const std::vector<uint8_t> payload((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Members are appended in command-line order, and each name is converted from UTF-8 to wide
    // text. A rejected name or size ends the run before anything is written.
    if (!tq::AppendContainerMember(platform::Utf8ToWide(argument.substr(0, split)), payload, container)) {
      std::fprintf(stderr, "%s: not a bare member name, or too large\n", argv[i]);
      return 1;
    }
  }
  // Writing happens only after every member was read and appended, so a bad argument never leaves
  // a partial container behind.
  if (!platform::WriteFileAtomically(argv[1], container.data(), container.size())) {
    std::fprintf(stderr, "%s: cannot write the container\n", argv[1]);
    return 1;
  }
  return 0;
}
