// No exception ever leaves an export, and no export is a cancellation point
// but where it waits: every function of the public header does its work
// inside tq::Guarded, which turns an exception into a result code (7 for
// memory that runs out) and holds off a cancel of the calling thread. Read
// from the sources themselves: an
// export's body may first make the common checks, each a statement
//   if (TqResult r = Gate()...) return r;
// (or the same with a check helper whose whole body is one Gate() chain, or
// `if (checks) return checks;` passing on checks made by the caller), and
// must then be one `return tq::Guarded(...);`, or one call of a helper whose
// every definition has that shape in turn (the arguments of that call pass
// on checks and hand it work in lambdas, but call nothing themselves). The
// few bodies of another shape that can neither let an exception out nor
// reach a cancellation point are listed below.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TqBase.h"

namespace {

namespace fs = std::filesystem;

// Exports and helpers of another shape whose bodies can neither let an
// exception out nor reach a cancellation point: past the common checks they
// read or write fields of the record. A delete is guarded like any other
// work: a destructor may close, join or wait.
const std::set<std::string> kCannotThrow = {
    // Fields of image, buffer and stream records, and the flags word.
    "ReadField", "WriteField", "HandOverSection", "ResetRoiExport", "TqGetBitmapInfo", "TqGetStreamPointer",
    "TqGetImageReaderPageCount", "TqGetSdkCfgInfo",
    // Answers that need nothing.
    "TqGetSignPadName", "TqGetSignPadSerialNumber",
    // Opens its variable arguments before its guard and closes them after.
    "TqWriteSdkMsg",
};

// The source text with comments and the contents of string and character
// literals blanked out, so that neither can be taken for code or upset the
// matching of brackets.
std::string Masked(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, 2, "//") == 0) {
      const size_t end = std::min(out.find('\n', i), out.size());
      std::fill(out.begin() + i, out.begin() + end, ' ');
      i = end;
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = std::min(out.find("*/", i + 2) + 2, out.size());
      for (size_t k = i; k < end; ++k)
        if (out[k] != '\n') out[k] = ' ';
      i = end;
    } else if (out[i] == '"' || out[i] == '\'') {
      const char quote = out[i];
      size_t k = i + 1;
      for (; k < out.size() && out[k] != quote; ++k) {
        if (out[k] == '\\') out[k++] = ' ';
        out[k] = ' ';
      }
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The position of the bracket that closes the one at `open`, or npos.
size_t Closing(const std::string& text, size_t open) {
  const char opening = text[open], closing = opening == '(' ? ')' : '}';
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == opening) ++depth;
    if (text[i] == closing && --depth == 0) return i;
  }
  return std::string::npos;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct Definition {
  std::string file;
  std::string body;  // between the braces
};

class Sources {
 public:
  explicit Sources(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      files_[fs::relative(entry.path(), root).string()] = Masked(text.str());
    }
  }

  // Definitions of functions returning a TqResult with this name (in any
  // class or namespace); `exported` takes only those marked TQAPI.
  std::vector<Definition> Find(const std::string& name, bool exported) const {
    std::vector<Definition> found;
    for (const auto& [file, text] : files_) {
      for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        if (!Declares(text, at, name, exported)) continue;
        const size_t afterParameters = Closing(text, text.find('(', at));
        if (afterParameters == std::string::npos) continue;
        size_t open = text.find_first_not_of(" \t\r\n", afterParameters + 1);
        if (open != std::string::npos && text.compare(open, 8, "noexcept") == 0)
          open = text.find_first_not_of(" \t\r\n", open + 8);
        if (open == std::string::npos || text[open] != '{') continue;  // a declaration
        found.push_back({file, text.substr(open + 1, Closing(text, open) - open - 1)});
      }
    }
    return found;
  }

 private:
  static bool Word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  // Whether the name at `at` is that of a function returning a TqResult:
  // "[TQAPI] TqResult [Scope::]name(".
  static bool Declares(const std::string& text, size_t at, const std::string& name, bool exported) {
    const size_t after = text.find_first_not_of(" \t\r\n", at + name.size());
    if ((at > 0 && Word(text[at - 1])) || after == std::string::npos || text[after] != '(') return false;
    size_t start = at;
    while (start >= 2 && text.compare(start - 2, 2, "::") == 0) {
      start -= 2;
      while (start > 0 && Word(text[start - 1])) --start;
    }
    // Where `word` starts when it is the word just before `end`, else npos.
    auto wordBefore = [&](size_t end, const std::string& word) -> size_t {
      const size_t last = end > 0 ? text.find_last_not_of(" \t\r\n", end - 1) : std::string::npos;
      if (last == std::string::npos || last + 1 < word.size()) return std::string::npos;
      const size_t first = last + 1 - word.size();
      if (text.compare(first, word.size(), word) != 0 || (first > 0 && Word(text[first - 1]))) return std::string::npos;
      return first;
    };
    const size_t type = wordBefore(start, "TqResult");
    return type != std::string::npos && (!exported || wordBefore(type, "TQAPI") != std::string::npos);
  }

  std::map<std::string, std::string> files_;
};

// The text of a helper's arguments without the lambdas in it (their bodies
// run where the helper runs them), the Gate() chains (the checks) and
// std::move.
std::string WithoutLambdasAndGates(std::string text) {
  static const std::regex lambda("\\[[^\\]]*\\]\\s*(\\([^)]*\\))?[^{;(]*\\{");
  static const std::regex gate("(tq::)?Gate\\(\\)");
  for (std::smatch match; std::regex_search(text, match, lambda);) {
    const size_t start = static_cast<size_t>(match.position());
    const size_t open = start + static_cast<size_t>(match.length()) - 1;
    text.erase(start, Closing(text, open) - start + 1);
  }
  for (std::smatch match; std::regex_search(text, match, gate);) {
    size_t end = static_cast<size_t>(match.position() + match.length());
    // Each .Check(...) of the chain.
    while (end < text.size() && text[end] == '.') end = Closing(text, text.find('(', end)) + 1;
    text.erase(static_cast<size_t>(match.position()), end - static_cast<size_t>(match.position()));
  }
  return std::regex_replace(text, std::regex("std::move"), "");
}

// Decides, from the sources, whether a function does all its work inside a
// guard.
class GuardShape {
 public:
  explicit GuardShape(const Sources& sources) : sources_(sources) {}

  // `file` is where the body is: a helper it calls is looked for there
  // first.
  bool BodyGuarded(const std::string& body, const std::string& file) {
    const std::string rest = Trimmed(body.substr(ChecksEnd(body, file)));
    static const std::regex call("^return\\s+((\\w+::)*(\\w+))\\s*\\(");
    std::smatch match;
    if (!std::regex_search(rest, match, call)) return false;
    const size_t open = static_cast<size_t>(match.length()) - 1;
    if (Trimmed(rest.substr(Closing(rest, open) + 1)) != ";") return false;
    const std::string called = match[3];
    if (called == "Guarded") return true;
    // The helper's arguments are worked out before its guard: they may
    // pass on the checks and hand it work in lambdas, but call nothing.
    const std::string arguments = rest.substr(open + 1, Closing(rest, open) - open - 1);
    static const std::regex anyCall("\\b\\w+\\s*\\(");
    return !std::regex_search(WithoutLambdasAndGates(arguments), anyCall) && FunctionGuarded(called, file);
  }

 private:
  bool FunctionGuarded(const std::string& name, const std::string& file) {
    if (kCannotThrow.count(name)) return true;
    const std::string key = file + ":" + name;
    if (const auto known = verdicts_.find(key); known != verdicts_.end()) return known->second;
    verdicts_[key] = false;  // a helper that calls itself is not taken as guarded
    const std::vector<Definition> definitions = Definitions(name, file);
    bool guarded = !definitions.empty();
    for (const Definition& definition : definitions)
      guarded = guarded && BodyGuarded(definition.body, definition.file);
    return verdicts_[key] = guarded;
  }

  // The definitions of a helper in the file, or where there are none
  // there, in all the sources (a helper of a header).
  std::vector<Definition> Definitions(const std::string& name, const std::string& file) {
    std::vector<Definition> all = sources_.Find(name, false), local;
    for (const Definition& definition : all)
      if (definition.file == file) local.push_back(definition);
    return local.empty() ? all : local;
  }

  // Where the common checks at the start of a body end.
  size_t ChecksEnd(const std::string& body, const std::string& file) {
    static const std::regex check("^\\s*if\\s*\\(\\s*TqResult\\s+r\\s*=\\s*((tq::)?(\\w+))\\s*\\(");
    static const std::regex passOn("^\\s*if\\s*\\(\\s*(\\w+)\\s*\\)\\s*return\\s+(\\w+)\\s*;");
    size_t at = 0;
    for (;;) {
      const std::string rest = body.substr(at);
      std::smatch match;
      if (std::regex_search(rest, match, passOn) && match[1] == match[2]) {
        at += static_cast<size_t>(match.length());
        continue;
      }
      if (!std::regex_search(rest, match, check) || !IsCheck(match[3], file)) return at;
      const size_t condition = rest.find('(');
      const size_t conditionEnd = Closing(rest, condition);
      static const std::regex returnR("^\\s*return\\s+r\\s*;");
      std::smatch tail;
      const std::string after = rest.substr(conditionEnd + 1);
      if (!std::regex_search(after, tail, returnR)) return at;
      at += conditionEnd + 1 + static_cast<size_t>(tail.length());
    }
  }

  // The gate itself, or a helper whose whole body is one Gate() chain.
  bool IsCheck(const std::string& name, const std::string& file) {
    if (name == "Gate") return true;
    static const std::regex gateChain("^\\s*return\\s+(tq::)?Gate\\(\\)[^;]*;\\s*$");
    const std::vector<Definition> definitions = Definitions(name, file);
    for (const Definition& definition : definitions)
      if (!std::regex_search(definition.body, gateChain)) return false;
    return !definitions.empty();
  }

  const Sources& sources_;
  std::map<std::string, bool> verdicts_;
};

std::vector<std::string> HeaderExports() {
  std::vector<std::string> names;
#define TQ_RESULT_EXPORT(name) names.push_back(#name);
#define TQ_OTHER_EXPORT(name) names.push_back(#name);
#include "SdkExportList.inc"
#undef TQ_RESULT_EXPORT
#undef TQ_OTHER_EXPORT
  return names;
}

TEST(ExportGuardTest, EveryExportOfTheHeaderDoesItsWorkInsideAGuard) {
  const Sources sources(TQ_BASE_SOURCE_DIR);
  GuardShape shape(sources);
  const std::vector<std::string> names = HeaderExports();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const std::vector<Definition> definitions = sources.Find(name, true);
    if (definitions.size() != 1) {
      ADD_FAILURE() << name << ": " << definitions.size() << " definitions found, 1 expected";
      continue;
    }
    if (kCannotThrow.count(name)) continue;
    if (!shape.BodyGuarded(definitions[0].body, definitions[0].file))
      ADD_FAILURE() << name << " (" << definitions[0].file << ") works outside tq::Guarded";
  }
}

}  // namespace
