// Sign-screen exports: the common checks, then the command composed from
// its template and handed to the manager.
#include <string>

#include "core/ExportGate.h"
#include "identity/signscreen/SignScreenManager.h"

using tq::Gate;
using tq::Guarded;
using tq::JsonStringContent;

namespace {

// Every number goes into a command as JSON string text: a timeout of 5000 is sent as "5000".
std::string Number(uint32_t value) { return std::to_string(value); }

// Shows the page of the command that `compose` gives; the command is
// composed inside the guard, as it holds the caller's text.
template <typename Compose>
TqResult ShowPage(TqSignScreenMgr manager, int32_t* pageId, Compose&& compose) {
  // A nonzero gate result is returned as is, and the command is never composed.
  if (TqResult r = Gate().Handle(manager)) return r;
  // compose runs inside Guarded because it reads the caller's path text.
  return Guarded([&] { return manager->ShowPage(compose(), pageId); });
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateSignScreenMgr(SignScreenPageCallback pageCallback, void* pageUser,
                                     SignScreenSignCallback signCallback, void* signUser,
                                     SignScreenEvalCallback evalCallback, void* evalUser, TqSignScreenMgr* manager) {
  // Only the out pointer is checked; every callback and user value may be null.
  if (TqResult r = Gate().Out(manager)) return r;
  return Guarded([&] {
    *manager = new TqSignScreenMgrRec({pageCallback, pageUser, signCallback, signUser, evalCallback, evalUser});
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroySignScreenMgr(TqSignScreenMgr manager) {
  // A manager can be destroyed only from the thread that created it; for a null handle no thread
  // is asked for.
  if (TqResult r = Gate().Handle(manager).Thread(manager ? manager->OwnerThread() : nullptr)) return r;
  return Guarded([&]() -> TqResult {
    // When this is called from inside a callback, Release only marks the manager, and it is freed
    // after the running handling returns.
    TqSignScreenMgrRec::Release(manager);
    return TQ_OK;
  });
}

TQAPI TqResult TqSignScreenCreateSignImage(TqSignScreenMgr manager, TqAlphaImage* image) {
  if (TqResult r = Gate().Handle(manager).Out(image)) return r;
  // The image is a copy; the manager keeps its own canvas.
  return Guarded([&] { return manager->CreateSignImage(image); });
}

TQAPI TqResult TqSignScreenShowSignPage(TqSignScreenMgr manager, uint32_t timeout, int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    // With timeout 30 the command is {"func":"show_sign_page", "timeout":"30"}.
    return "{\"func\":\"show_sign_page\", \"timeout\":\"" + Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenShowEvalPage(TqSignScreenMgr manager, uint32_t timeout, int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    return "{\"func\":\"show_eval_page\", \"timeout\":\"" + Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenShowPdfPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t timeout,
                                       int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    // The path is escaped for JSON; a null path gives an empty "path" value.
    return "{\"func\":\"show_pdf_page\", \"path\":\"" + JsonStringContent(path) + "\", \"timeout\":\"" +
           Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenShowHtmlPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t timeout,
                                        int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    return "{\"func\":\"show_html_page\", \"path\":\"" + JsonStringContent(path) + "\", \"timeout\":\"" +
           Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenShowPdfSignPage(TqSignScreenMgr manager, const wchar_t* path, uint32_t penWidth,
                                           uint32_t timeout, int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    return "{\"func\":\"show_pdf_sign_page\", \"path\":\"" + JsonStringContent(path) + "\", \"pen_width\":\"" +
           Number(penWidth) + "\", \"timeout\":\"" + Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenShowPdfWWSignPage(TqSignScreenMgr manager, const wchar_t* path, const wchar_t* signedPath,
                                             uint32_t penWidth, uint32_t timeout, int32_t* pageId) {
  return ShowPage(manager, pageId, [&] {
    // The signed path is escaped like the source path and sent under the key "signedPath".
    return "{\"func\":\"show_pdf_ww_sign_page\", \"path\":\"" + JsonStringContent(path) + "\", \"signedPath\":\"" +
           JsonStringContent(signedPath) + "\", \"pen_width\":\"" + Number(penWidth) + "\", \"timeout\":\"" +
           Number(timeout) + "\"}";
  });
}

TQAPI TqResult TqSignScreenUpdateAdverts(TqSignScreenMgr manager, const wchar_t** paths, uint32_t count,
                                         uint32_t interval) {
  // paths may be null only when count is 0, which sends an empty list "[]".
  if (TqResult r = Gate().Handle(manager).Arg(paths != nullptr || count == 0)) return r;
  return Guarded([&] {
    std::string list = "[";
    // Each entry after the first is preceded by a comma and space, so paths a and b give ["a",
    // "b"].
    for (uint32_t i = 0; i < count; ++i) list += (i ? ", \"" : "\"") + JsonStringContent(paths[i]) + "\"";
    list += "]";
    // The interval is sent under the key "intervals".
    return manager->Command("{\"func\":\"update_adverts\", \"path_list\":" + list + ", \"intervals\":\"" +
                            Number(interval) + "\"}");
  });
}

TQAPI TqResult TqSignScreenCancel(TqSignScreenMgr manager) {
  if (TqResult r = Gate().Handle(manager)) return r;
  // cancel goes through Command, so only delivery counts and the program's answer value is
  // ignored.
  return Guarded([&] { return manager->Command("{\"func\":\"cancel\"}"); });
}

}  // extern "C"
