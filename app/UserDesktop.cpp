#include "app/UserDesktop.h"

#include <QGuiApplication>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace scanner {
namespace {

// The window manager's conventions for virtual desktops and activation.
constexpr uint32_t kOnEveryDesktop = 0xFFFFFFFF;
constexpr uint32_t kSourcePager = 2;

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const ReplyPtr<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection,
                            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<uint32_t> Cardinal(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
  uint32_t value = 0;
  std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
  return value;
}

// A request to the manager about `window`, sent as the conventions ask: to
// the root, for whoever redirects its children.
void AskManager(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                const std::array<uint32_t, 5>& data) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  std::memcpy(message.data.data32, data.data(), sizeof message.data.data32);
  // xcb copies 32 bytes from the event: the message is exactly that long.
  static_assert(sizeof message == 32);
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

}  // namespace

namespace {

void ActivateByQt(QWidget& window) {
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.raise();
  window.activateWindow();
}

}  // namespace

void BringWindowToUser(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection || !window.isWindow()) return ActivateByQt(window);
  const auto id = static_cast<xcb_window_t>(window.winId());
  const ReplyPtr<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
  const xcb_atom_t active = Atom(connection, "_NET_ACTIVE_WINDOW");
  if (!geometry || active == XCB_ATOM_NONE) return ActivateByQt(window);
  // The manager gives a minimised window back itself, in the state it had,
  // as for a task bar: un-minimised by the program as well, the window
  // would come back twice over, the second time racing the first.
  window.raise();
  const xcb_window_t root = geometry->root;
  // A manager without virtual desktops has neither property: no desktop to
  // go to. The window itself stays where it stands, as a pager leaves it
  // (moved, a full-screen window would be shown anew on its way).
  const xcb_atom_t current = Atom(connection, "_NET_CURRENT_DESKTOP");
  const std::optional<uint32_t> users = Cardinal(connection, root, current);
  const std::optional<uint32_t> windows = Cardinal(connection, id, Atom(connection, "_NET_WM_DESKTOP"));
  if (users && windows && *windows != *users && *windows != kOnEveryDesktop)
    AskManager(connection, root, root, current, {*windows, XCB_CURRENT_TIME, 0, 0, 0});
  AskManager(connection, root, id, active, {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
  xcb_flush(connection);
  // Qt learns of the activation from the server as ever.
}

}  // namespace scanner
