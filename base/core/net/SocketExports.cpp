// Framed TCP client and server exports: the common checks, then the records.
#include <cwchar>

#include "core/ExportGate.h"
#include "core/net/FramedClient.h"
#include "core/net/FramedServer.h"

using tq::Gate;

namespace {

// The connection of a handle after the common checks; 11 when it is gone.
TqResult FindListed(TqConnect handle, tq::ConnectionPtr* connection) {
  // The handle checks run before the lookup, and only a handle missing from the registry gives
  // TQ_E_NO_SUCH_ITEM.
  if (TqResult r = Gate().Handle(handle)) return r;
  *connection = tq::FindConnection(handle);
  return *connection ? TQ_OK : TQ_E_NO_SUCH_ITEM;
}

}  // namespace

extern "C" {

TQAPI TqResult TqCreateClient(const wchar_t* address, uint16_t port, uint32_t reconnectMs,
                              TqClientStatusCallback status, void* statusUser, TqClientCheckCallback check,
                              void* checkUser, TqClientDataCallback data, void* dataUser, TqClient* client) {
  // Any nonzero result from the chained checks is returned before any parsing or allocation.
  if (TqResult r = Gate().Out(client).In(address).Arg(port != 0).In(reinterpret_cast<void*>(data))) return r;
  return tq::Guarded([&]() -> TqResult {
    sockaddr_in server;
    // An address that does not parse as IPv4 is a bad argument, not an I/O failure.
    if (!tq::ParseIpv4(address, port, &server)) return TQ_E_BAD_ARGUMENT;
    return TqClientRec::Create(server, reconnectMs, {status, statusUser, check, checkUser, data, dataUser}, client);
  });
}

TQAPI TqResult TqDestroyClient(TqClient client) {
  // The conditional keeps a null client from being dereferenced while its owner thread is looked
  // up for the check.
  if (TqResult r = Gate().Handle(client).Thread(client ? client->OwnerThread() : nullptr)) return r;
  return tq::Guarded([&] {
    delete client;
    return TQ_OK;
  });
}

TQAPI TqResult TqSendClientData(TqClient client, const void* data, uint32_t length) {
  if (TqResult r = Gate().Handle(client).In(data).Arg(length > 0)) return r;
  return tq::Guarded([&] { return client->Send(data, length); });
}

TQAPI TqResult TqCreateServer(uint16_t port, TqServerStatusCallback status, void* statusUser,
                              TqServerCheckCallback check, void* checkUser, TqServerDataCallback data,
                              void* dataUser, TqServer* server) {
  if (TqResult r = Gate().Out(server).Arg(port != 0).In(reinterpret_cast<void*>(data))) return r;
  return tq::Guarded([&] {
    return TqServerRec::Create(port, {status, statusUser, check, checkUser, data, dataUser}, server);
  });
}

TQAPI TqResult TqDestroyServer(TqServer server) {
  if (TqResult r = Gate().Handle(server).Thread(server ? server->OwnerThread() : nullptr)) return r;
  return tq::Guarded([&] {
    delete server;
    return TQ_OK;
  });
}

TQAPI TqResult TqDestroyConnect(TqConnect connection) {
  if (TqResult r = Gate().Handle(connection)) return r;
  return tq::Guarded([&]() -> TqResult {
    // Taken off the registry first, so of two closes on one handle only one reaches the server;
    // the other gets TQ_E_NO_SUCH_ITEM.
    const tq::ConnectionPtr taken = tq::UnregisterConnection(connection);
    if (!taken) return TQ_E_NO_SUCH_ITEM;
    // taken keeps the connection alive through CloseConnection, even though the registry has
    // already let go of it.
    taken->server->CloseConnection(taken);
    return TQ_OK;
  });
}

TQAPI TqResult TqGetConnectIpAddr(TqConnect connection, wchar_t* address) {
  return tq::Guarded([&]() -> TqResult {
    tq::ConnectionPtr listed;
    if (TqResult r = FindListed(connection, &listed)) return r;
    // The output pointer is checked only once the handle is known to be listed.
    if (TqResult r = Gate().Out(address)) return r;
    // Dotted IPv4 text is at most 15 characters.
    std::wcsncpy(address, listed->address.c_str(), 15);
    address[15] = L'\0';
    return TQ_OK;
  });
}

TQAPI TqResult TqGetConnectPort(TqConnect connection, uint16_t* port) {
  return tq::Guarded([&]() -> TqResult {
    tq::ConnectionPtr listed;
    if (TqResult r = FindListed(connection, &listed)) return r;
    if (TqResult r = Gate().Out(port)) return r;
    *port = listed->port;
    return TQ_OK;
  });
}

TQAPI TqResult TqSendConnectData(TqConnect connection, const void* data, uint32_t length) {
  return tq::Guarded([&]() -> TqResult {
    tq::ConnectionPtr listed;
    if (TqResult r = FindListed(connection, &listed)) return r;
    if (TqResult r = Gate().In(data).Arg(length > 0)) return r;
    // The local shared pointer keeps the link alive during Send, even if another thread destroys
    // the connection meanwhile.
    return listed->link.Send(data, length);
  });
}

}  // extern "C"
