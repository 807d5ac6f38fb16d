#pragma once
// A server's accepted connection and the registry that turns connection
// handles into connections. Handles are numbers that are never reused, not
// addresses: a handle kept after its connection was closed finds nothing
// (11) instead of freed memory or a newer connection.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TqBase.h"
#include "core/net/FramedLink.h"

namespace tq {

struct ServerConnection {
  ServerConnection(TqServer owner, int socket, std::wstring peerAddress, uint16_t peerPort)
      : server(owner), address(std::move(peerAddress)), port(peerPort), link(socket) {}

  const TqServer server;
  const std::wstring address;  // dotted IPv4 text
  const uint16_t port;
  TqConnect handle = nullptr;
  FramedLink link;
};

using ConnectionPtr = std::shared_ptr<ServerConnection>;

// Lists the connection under a new handle (stored in it) and gives the handle.
TqConnect RegisterConnection(const ConnectionPtr& connection);
// The listed connection of that handle, or null.
ConnectionPtr FindConnection(TqConnect handle);
// Takes the connection off the list; null when it was not listed (so of two
// callers closing one connection, exactly one gets it).
ConnectionPtr UnregisterConnection(TqConnect handle);
// Takes every connection of the server off the list, in order of acceptance.
std::vector<ConnectionPtr> UnregisterServerConnections(TqServer server);

}  // namespace tq
