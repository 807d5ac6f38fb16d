// Fake packed barcode engine. Scripted through the fake control:
//   "barcode.instance" 0: DBR_CreateInstance gives null
//   "barcode.results": one barcode per line, "format x y width height text"
//   "barcode.unterminated" 1: one more result whose text has no terminator
//   "barcode.decode_us": microseconds each decode takes
// Logs "load", "unload", "create", "formats <n>", "max <n>",
// "decode <w> <h> <stride> <format> <first pixel>", "free", "destroy".
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeControl.h"
#include "recognition/barcode/BarcodeEngineApi.h"

// Marks each entry point extern "C" with default visibility, so it keeps an unmangled name that
// stays exported even when the library is built with hidden visibility.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Owns everything a handed-out result list points into. DBR_FreeBarcodeResults casts the list
// pointer back to a Holder, which relies on list being the first member.
struct Holder {
  BarcodeEngineResultList list{};
  std::vector<BarcodeEngineResult> entries;
  std::vector<BarcodeEngineResult*> pointers;
  std::vector<std::string> texts;
  std::vector<char> unterminated;
};

// Only the address is used, as a non-null instance handle. The value is never read.
int instanceToken;

// Logs when the library is loaded and unloaded, so tests can check when the engine library is
// opened and closed.
__attribute__((constructor)) void Loaded() { FakeLog("load"); }
__attribute__((destructor)) void Unloaded() { FakeLog("unload"); }

void Log(const std::string& entry) { FakeLog(entry.c_str()); }

}  // namespace

FAKE_EXPORT void* DBR_CreateInstance(void) {
  FakeLog("create");
  // With the default of 1 an instance is handed out. Only a script value of 0 makes creation fail.
  return FakeInt("barcode.instance", 1) ? &instanceToken : nullptr;
}

FAKE_EXPORT void DBR_DestroyInstance(void*) { FakeLog("destroy"); }

FAKE_EXPORT int32_t DBR_SetBarcodeFormats(void*, int32_t formats) {
  Log("formats " + std::to_string(formats));
  return 0;
}

FAKE_EXPORT int32_t DBR_SetMaxBarcodesNumPerPage(void*, int32_t maximum) {
  Log("max " + std::to_string(maximum));
  return 0;
}

FAKE_EXPORT int32_t DBR_DecodeBufferEx(void*, const unsigned char* pixels, int32_t width, int32_t height,
                                       int32_t stride, int32_t format, BarcodeEngineResultList** results) {
  // Reads pixels[0] for the log, so pixels must point at one byte or more.
  FakeEnter();
  Log("decode " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(stride) + " " +
      std::to_string(format) + " " + std::to_string(pixels[0]));
  std::this_thread::sleep_for(std::chrono::microseconds(FakeInt("barcode.decode_us", 0)));
  const char* script = FakeText("barcode.results");
  auto* holder = new Holder;
  // A missing script is read as an empty one, which gives no results.
  std::istringstream lines(script ? script : "");
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    BarcodeEngineResult entry{};
    // Fields that are absent keep the zero from value initialisation. For example, "1 10 20 30 40
    // two words" gives format 1, x 10, y 20, width 30, height 40 and text "two words".
    fields >> entry.format >> entry.x >> entry.y >> entry.width >> entry.height;
    std::string text;
    // Skips the single separator after height, so the text keeps any further leading spaces.
    fields.get();
    std::getline(fields, text);
    holder->entries.push_back(entry);
    holder->texts.push_back(text);
  }
  if (FakeInt("barcode.unterminated", 0)) {
    // 100000 bytes of 'A' with no zero byte after them.
    holder->unterminated.assign(100000, 'A');
    holder->entries.push_back(BarcodeEngineResult{DBR_FORMAT_CODE39, nullptr, 0, 0, 0, 1, 1});
    // An empty text keeps texts the same length as entries, so the loop below can index both.
    holder->texts.emplace_back();
  }
  // Text and entry pointers are taken only after both vectors stop growing, because growth may
  // move their elements.
  for (size_t i = 0; i < holder->entries.size(); ++i) {
    holder->entries[i].text = holder->texts[i].c_str();
    holder->pointers.push_back(&holder->entries[i]);
  }
  if (!holder->unterminated.empty()) holder->entries.back().text = holder->unterminated.data();
  holder->list.count = static_cast<int32_t>(holder->pointers.size());
  holder->list.results = holder->pointers.data();
  // With no results the holder is freed and *results is not written. The caller's pointer keeps
  // whatever it held, and no free call is expected.
  if (holder->entries.empty()) {
    delete holder;
  } else {
    *results = &holder->list;
  }
  FakeLeave();
  return 0;
}

FAKE_EXPORT void DBR_FreeBarcodeResults(BarcodeEngineResultList** results) {
  FakeLog("free");
  // Deletes the whole Holder through the list pointer that DBR_DecodeBufferEx handed out, then
  // clears the caller's pointer.
  delete reinterpret_cast<Holder*>(*results);
  *results = nullptr;
}
