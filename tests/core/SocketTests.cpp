// The framed TCP client and server on loopback: framing over real reads,
// status reports, callbacks that send and close, stalled peers, shutdown
// with live peers, and many clients at once.
#include <gtest/gtest.h>

#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "SocketTestSupport.h"
#include "platform/ChildProcess.h"
#include "TqBase.h"
#include "base/SdkFixture.h"
#include "core/net/NetThread.h"
#include "support/TestEnv.h"

namespace {

using namespace nettest;
using namespace std::chrono_literals;

// Gives the tests below the setup and teardown of the SdkTest fixture.
class Sockets : public SdkTest {};

// Bytes of a C string without its terminating zero, so Text("hi") is two bytes.
Bytes Text(const char* text) { return Bytes(text, text + strlen(text)); }

// What a client reports on its threads, kept under a lock: its status
// changes and the messages it received.
struct ClientReports {
  std::mutex mutex;
  std::vector<int32_t> statuses;
  std::vector<Bytes> messages;

  // Runs on the client's threads, hence the lock; the test reads statuses and messages under the
  // same mutex.
  static void OnStatus(TqClient, int32_t value, void* user) {
    auto* r = static_cast<ClientReports*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->statuses.push_back(value);
  }
  static void OnMessage(TqClient, const uint8_t* payload, uint32_t length, void* user) {
    auto* r = static_cast<ClientReports*>(user);
    std::lock_guard<std::mutex> lock(r->mutex);
    r->messages.emplace_back(payload, payload + length);
  }
};

// Each case opens a fresh RawPeer and takes the last reported connection as its server-side
// handle. It writes the stream, then expects either the listed payload sizes in order, or the
// connection dropped and its handle invalid.
TEST_F(Sockets, ServerReassemblesFramesFromRealReadsAndDropsOnlyBrokenConnections) {
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);

  struct Case {
    const char* name;
    Bytes stream;
    bool slowly;
    std::vector<size_t> delivered;
    bool dropped;
  };
  // 4194304 is the largest size accepted, since the 4194305 case is dropped. The i*13 pattern,
  // wrapped to a byte, makes misplaced bytes show in the comparison.
  Bytes big(4194304);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13);
  Bytes two = Framed(Text("first"));
  const Bytes second = Framed(Text("second!"));
  two.insert(two.end(), second.begin(), second.end());
  // Length bytes 00 40 00 01 read as 4194305, one past the accepted size, so the server must drop
  // the peer after reading the header.
  Bytes tooLong = {0x5A, 0x5A, 0x00, 0x40, 0x00, 0x01, 'x'};
  // delivered lists the expected payload sizes in order. Dropped cases expect no message at all,
  // and the zero-length frame is one of them.
  const Case cases[] = {
      {"split into single-byte writes", Framed(Text("split")), true, {5}, false},
      {"two frames in one write", two, false, {5, 7}, false},
      {"length 1", Framed(Text("x")), false, {1}, false},
      {"length 4194304", Framed(big), false, {4194304}, false},
      {"length 0", Bytes{0x5A, 0x5A, 0, 0, 0, 0}, false, {}, true},
      {"length 4194305", tooLong, false, {}, true},
      {"bad magic", Bytes{0x5A, 0x41, 0, 0, 0, 1, 'x'}, false, {}, true},
  };
  for (const Case& c : cases) {
    RawPeer peer(port);
    ASSERT_TRUE(peer.Connected()) << c.name;
    // The connected report can come after connect returns, so events are pumped until a handle
    // appears.
    ASSERT_TRUE(tqtest::PumpUntil([&] { return log.LastConnected() != nullptr; })) << c.name;
    const TqConnect connection = log.LastConnected();
    c.slowly ? peer.WriteSlowly(c.stream) : peer.Write(c.stream);
    // A dropped connection must be closed from the peer's side and reported disconnected, and its
    // handle must no longer answer queries.
    if (c.dropped) {
      EXPECT_TRUE(peer.WaitClosed()) << c.name;
      EXPECT_TRUE(tqtest::PumpUntil([&] { return log.WasDisconnected(connection); })) << c.name;
      uint16_t gone = 0;
      EXPECT_EQ(TqGetConnectPort(connection, &gone), TQ_E_NO_SUCH_ITEM) << c.name;
    } else {
      // Waits for exactly as many messages as listed; the size checks then compare them one by one
      // in order.
      ASSERT_TRUE(tqtest::PumpUntil([&] { return log.MessagesOf(connection).size() == c.delivered.size(); }))
          << c.name;
      const std::vector<Bytes> messages = log.MessagesOf(connection);
      for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].size(), c.delivered[i]) << c.name;
      // Only the big case delivers 4194304 bytes, so this condition picks it for a full content
      // check.
      if (c.delivered[0] == big.size()) {
        EXPECT_EQ(messages[0], big);
      }
      if (c.slowly) {
        EXPECT_EQ(messages[0], Text("split"));
      }
      // Only the two-frame case lists two sizes; its second frame must arrive separate and intact.
      if (c.delivered.size() == 2) {
        EXPECT_EQ(messages[1], Text("second!"));
      }
    }
    {
      // Clearing connected makes the next case's LastConnected wait for that case's own peer
      // instead of returning this one.
      std::lock_guard<std::mutex> lock(log.mutex);
      log.connected.clear();
    }
  }
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

// The echoing server proves both directions. The test then checks argument rejection, the
// creating-thread rule, and how the server sees a raw peer.
TEST_F(Sockets, ClientAndServerExchangeMessagesAndReportPeers) {
  ServerLog log;
  log.echo = true;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);

  ClientReports client;
  // Reads a field's size under the client's lock, since the callbacks grow it on other threads.
  auto count = [&](auto& field) {
    std::lock_guard<std::mutex> lock(client.mutex);
    return field.size();
  };

  TqClient handle = nullptr;
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 20, ClientReports::OnStatus, &client, nullptr, nullptr,
                           ClientReports::OnMessage, &client, &handle),
            TQ_OK);
  // Waits until both ends agree: the client reported connected and the server logged one
  // connection.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return count(client.statuses) == 1 && log.Connected() == 1; }));
  EXPECT_EQ(client.statuses[0], TQ_NET_CONNECTED);
  ASSERT_EQ(TqSendClientData(handle, "hello", 5), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return count(client.messages) == 1; }));
  EXPECT_EQ(client.messages[0], Text("hello"));
  // A zero length and a null buffer are both rejected as bad arguments.
  EXPECT_EQ(TqSendClientData(handle, "x", 0), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqSendClientData(handle, nullptr, 3), TQ_E_BAD_ARGUMENT);

  // Destroying belongs to the creating thread.
  EXPECT_EQ(std::async(std::launch::async, [&] { return TqDestroyClient(handle); }).get(), TQ_E_WRONG_THREAD);
  // Both destroys from another thread fail with TQ_E_WRONG_THREAD and leave the objects working,
  // as the next send shows.
  EXPECT_EQ(std::async(std::launch::async, [&] { return TqDestroyServer(server); }).get(), TQ_E_WRONG_THREAD);
  ASSERT_EQ(TqSendClientData(handle, "still", 5), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return count(client.messages) == 2; }));

  // The peer's address and source port as the server sees them.
  RawPeer peer(port);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 2; }));
  const TqConnect raw = log.LastConnected();
  // 16 wide characters hold the longest dotted IPv4 address plus its terminator.
  wchar_t address[16] = {};
  uint16_t peerPort = 0;
  ASSERT_EQ(TqGetConnectIpAddr(raw, address), TQ_OK);
  EXPECT_STREQ(address, L"127.0.0.1");
  ASSERT_EQ(TqGetConnectPort(raw, &peerPort), TQ_OK);
  // The server sees the peer's ephemeral source port, which the peer reads from its own socket.
  EXPECT_EQ(peerPort, peer.LocalPort());
  EXPECT_EQ(TqGetConnectPort(raw, nullptr), TQ_E_BAD_ARGUMENT);

  // The server going away is a disconnect for the client; it stays quiet
  // while nothing listens.
  ASSERT_EQ(TqDestroyServer(server), TQ_OK);
  // Destroying the server also closes the raw peer's connection, and the client then reports the
  // loss as its second status.
  EXPECT_TRUE(peer.WaitClosed());
  ASSERT_TRUE(tqtest::PumpUntil([&] { return count(client.statuses) == 2; }));
  EXPECT_EQ(client.statuses[1], TQ_NET_DISCONNECTED);
  // With no server there is no connection, so a send fails with TQ_E_IO.
  EXPECT_EQ(TqSendClientData(handle, "nobody", 6), TQ_E_IO);
  EXPECT_EQ(TqDestroyClient(handle), TQ_OK);
}

// First the client's check refuses a message starting with 'N'. The client drops that connection,
// reports the loss and connects again. Then the server's check refuses a raw peer's message and
// drops the peer.
TEST_F(Sockets, RefusedMessageClosesTheConnectionAndTheClientReconnects) {
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  struct Refuser {
    // Counts each status, with its value used directly as the index. The test reads index 1 as
    // connects and index 2 as losses.
    std::atomic<int> statuses[3] = {0, 0, 0};
    std::atomic<int> data{0};
  } client;
  auto status = [](TqClient, int32_t s, void* user) { static_cast<Refuser*>(user)->statuses[s]++; };
  // Accepts any message whose first byte is not 'N', so "yes" passes and "No" is refused.
  auto check = [](TqClient, const uint8_t* payload, uint32_t, void*) -> int32_t { return payload[0] != 'N'; };
  auto data = [](TqClient, const uint8_t*, uint32_t, void* user) { static_cast<Refuser*>(user)->data++; };
  TqClient handle = nullptr;
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 30, status, &client, check, nullptr, data, &client, &handle), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 1 && client.statuses[1] == 1; }));
  ASSERT_EQ(TqSendConnectData(log.LastConnected(), "yes", 3), TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return client.data == 1; }));
  ASSERT_EQ(TqSendConnectData(log.LastConnected(), "No", 2), TQ_OK);
  // The refusal costs one loss report and then a second connect, which is the reconnect.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return client.statuses[2] == 1 && client.statuses[1] == 2; }));
  EXPECT_EQ(client.data, 1) << "a refused message is not delivered";
  // The server sees both the dropped connection and the new one.
  EXPECT_TRUE(tqtest::PumpUntil([&] { return log.Disconnected() == 1 && log.Connected() == 2; }));
  EXPECT_EQ(TqDestroyClient(handle), TQ_OK);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);

  // The server's check refuses too.
  ServerLog strict;
  // checkAnswer 0 makes OnServerCheck refuse every message.
  strict.checkAnswer = 0;
  server = StartServer(strict, &port);
  ASSERT_NE(server, nullptr);
  RawPeer peer(port);
  peer.Write(Framed(Text("anything")));
  EXPECT_TRUE(peer.WaitClosed());
  EXPECT_TRUE(tqtest::PumpUntil([&] { return strict.Disconnected() == 1; }));
  // The refused message must never reach the data callback.
  EXPECT_EQ(strict.messageCount, 0);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

// The data callback echoes and then destroys its own connection from inside the callback. The peer
// must get the echo first, then the close.
TEST_F(Sockets, CallbacksSendOnAndCloseTheirOwnConnection) {
  ServerLog log;
  log.echo = true;
  log.closeOnMessage = true;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  RawPeer peer(port);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 1; }));
  const TqConnect connection = log.LastConnected();
  peer.Write(Framed(Text("ping")));
  Bytes echoed;
  ASSERT_TRUE(peer.ReadFrame(&echoed));
  EXPECT_EQ(echoed, Text("ping"));
  EXPECT_TRUE(peer.WaitClosed());
  // closeResult starts at -1, so any other value means the callback's destroy call has run.
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.closeResult != -1; }));
  EXPECT_EQ(log.closeResult, TQ_OK);
  // Closed by a call, so no status follows; the handle is gone for good.
  tqtest::PumpFor(50ms);
  // A connection closed by TqDestroyConnect gets no disconnected report; the 50 ms of pumping
  // gives a stray report time to appear.
  EXPECT_EQ(log.Disconnected(), 0u);
  // The handle stays invalid, and every further call on it answers TQ_E_NO_SUCH_ITEM.
  EXPECT_EQ(TqDestroyConnect(connection), TQ_E_NO_SUCH_ITEM);
  EXPECT_EQ(TqSendConnectData(connection, nullptr, 0), TQ_E_NO_SUCH_ITEM) << "11 is tested first";
  wchar_t address[16];
  EXPECT_EQ(TqGetConnectIpAddr(connection, address), TQ_E_NO_SUCH_ITEM);

  // Closing from the creating thread, too.
  log.closeOnMessage = false;
  // The same rule holds when the test thread closes the connection itself.
  RawPeer second(port);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 2; }));
  EXPECT_EQ(TqDestroyConnect(log.LastConnected()), TQ_OK);
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_EQ(TqDestroyConnect(log.LastConnected()), TQ_E_NO_SUCH_ITEM);
  tqtest::PumpFor(50ms);
  EXPECT_EQ(log.Disconnected(), 0u);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

// A peer that never reads makes a sending thread block, while a second peer must still get its
// echoes.
TEST_F(Sockets, APeerThatStopsReadingStallsNobodyElse) {
  ServerLog log;
  log.echo = true;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  RawPeer stalled(port);
  // A small receive buffer fills quickly, so the 1 MiB blocks back up sooner.
  stalled.SetReceiveBuffer(4096);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 1; }));
  const TqConnect stalledConnection = log.LastConnected();
  // Fills the stalled peer's buffers until the sender blocks.
  std::atomic<int> sent{0};
  std::atomic<int> lastSend{-1};
  std::thread sender([&] {
    const Bytes block(1 << 20, 'z');
    // ++sent counts attempts and never stops the loop, since it is never zero; only a failed send
    // ends it.
    TqResult r = TQ_OK;
    while (r == TQ_OK && ++sent) r = TqSendConnectData(stalledConnection, block.data(), block.size());
    lastSend = r;
  });
  // Give it a moment to fill the buffers (blocked or not, the other peer
  // must be served either way).
  ASSERT_TRUE(tqtest::PumpUntil([&] { return sent >= 1; }));
  // The first attempt plus 20 ms lets the sender fill the buffers before the lively peer is
  // served.
  std::this_thread::sleep_for(20ms);
  RawPeer lively(port);
  // Twenty round trips, each with its own text, so a stale or mixed-up echo would show.
  for (int i = 0; i < 20; ++i) {
    const Bytes ping = Text(("ping " + std::to_string(i)).c_str());
    lively.Write(Framed(ping));
    Bytes echoed;
    ASSERT_TRUE(lively.ReadFrame(&echoed)) << i;
    EXPECT_EQ(echoed, ping);
  }
  // lastSend still at -1 means the sender has not returned, so the lively peer was served while it
  // blocked.
  EXPECT_EQ(lastSend, -1) << "the stalled peer's sender is still blocked";
  // Closing the stalled connection wakes its sender: a failed send, or no
  // such connection for the next one.
  EXPECT_EQ(TqDestroyConnect(stalledConnection), TQ_OK);
  // Destroying the connection must release the blocked send, or fail the next one, so this join
  // returns.
  sender.join();
  EXPECT_TRUE(lastSend == TQ_E_IO || lastSend == TQ_E_NO_SUCH_ITEM) << lastSend;
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

// Eight raw peers, one with a blocked sender and one left mid-frame; destroying the server must
// still return before the watchdog fires.
TEST_F(Sockets, DestroyingAServerWithLivePeersReturns) {
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (int i = 0; i < 8; ++i) peers.push_back(std::make_unique<RawPeer>(port));
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 8; }));
  // One peer reads nothing while the server sends to it; another is half
  // way through a message.
  peers[0]->SetReceiveBuffer(4096);
  const TqConnect stalled = log.connected[0];
  std::atomic<int> lastSend{-1};
  std::thread sender([&] {
    const Bytes block(1 << 20, 'z');
    TqResult r = TQ_OK;
    while (r == TQ_OK) r = TqSendConnectData(stalled, block.data(), block.size());
    lastSend = r;
  });
  // Length bytes 00 00 01 00 announce 256 bytes but only one follows, leaving the server
  // mid-frame.
  peers[1]->Write(Bytes{0x5A, 0x5A, 0, 0, 1, 0, 'a'});
  std::this_thread::sleep_for(20ms);
  {
    // The watchdog aborts the process if the destroy hangs past its 30 s default instead of
    // stalling the suite.
    Watchdog watchdog("TqDestroyServer with live peers");
    EXPECT_EQ(TqDestroyServer(server), TQ_OK);
  }
  // The destroy has ended the blocked send with an error, so the sender thread can be joined.
  sender.join();
  EXPECT_TRUE(lastSend == TQ_E_IO || lastSend == TQ_E_NO_SUCH_ITEM) << lastSend;
  // (The stalled peer still has megabytes queued for its tiny window.)
  for (size_t i = 1; i < peers.size(); ++i) EXPECT_TRUE(peers[i]->WaitClosed()) << i;
  // A destroyed server reports nothing, even for the closes it causes itself.
  EXPECT_EQ(log.Disconnected(), 0u) << "no reports from a destroyed server";
  // The port is free again at once.
  TqServer again = nullptr;
  // Binding the same port again at once shows the old listener is gone. Status and check callbacks
  // may be null, but the data callback may not.
  EXPECT_EQ(TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, OnServerData, &log, &again), TQ_OK);
  EXPECT_EQ(TqDestroyServer(again), TQ_OK);
}

// Rejected arguments: a taken port, port 0, no data callback, addresses that are not a plain
// dotted IPv4 literal, a null address and a null handle.
TEST_F(Sockets, BadArgumentsAndATakenPort) {
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  TqServer second = nullptr;
  EXPECT_EQ(TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, OnServerData, &log, &second), TQ_E_IO);
  EXPECT_EQ(TqCreateServer(0, nullptr, nullptr, nullptr, nullptr, OnServerData, &log, &second), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateServer(port, nullptr, nullptr, nullptr, nullptr, nullptr, &log, &second), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(second, nullptr);
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  TqClient client = nullptr;
  // Host names, three-part addresses, empty text and a trailing space are all rejected.
  for (const wchar_t* address : {L"localhost", L"1.2.3", L"", L"127.0.0.1 "})
    EXPECT_EQ(TqCreateClient(address, port, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client),
              TQ_E_BAD_ARGUMENT) << address;
  EXPECT_EQ(TqCreateClient(nullptr, port, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateClient(L"127.0.0.1", 0, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client), TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(TqCreateClient(L"127.0.0.1", port, 10, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &client),
            TQ_E_BAD_ARGUMENT);
  EXPECT_EQ(client, nullptr);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);

  // Before any connection there is nothing to send on.
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client), TQ_OK);
  // Creating succeeds even with nothing listening, but while no connection exists a send fails
  // with TQ_E_IO.
  EXPECT_EQ(TqSendClientData(client, "x", 1), TQ_E_IO);
  EXPECT_EQ(TqDestroyClient(client), TQ_OK);
  // A null handle gets its own error, distinct from the one for an unknown handle.
  EXPECT_EQ(TqDestroyConnect(nullptr), TQ_E_NULL_HANDLE);
}

// The log lines of the server and client, read from the SDK's log file.
// Peers that connect and at once go away, half of them with a reset, some
// after a message or a broken frame: the server's receive thread may end
// before the accept thread is done with the connection. Every connection
// must still be reported connected, then disconnected, once each.
TEST_F(Sockets, ConnectCloseStormReportsEveryConnectionConnectedBeforeDisconnected) {
  // Four threads open up to 300 peers each within 3 s. Each round picks one of four endings by
  // (round + t) % 4, so every thread cycles through all of them.
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);

  constexpr int kThreads = 4, kRoundsPerThread = 300;
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  std::atomic<int> peersConnected{0};
  std::vector<std::thread> peers;
  for (int t = 0; t < kThreads; ++t) {
    peers.emplace_back([&, t] {
      // The deadline caps the run on slow machines and the round count caps it on fast ones.
      for (int round = 0; round < kRoundsPerThread && std::chrono::steady_clock::now() < deadline; ++round) {
        RawPeer peer(port);
        // Failed connects are skipped and not counted, so peersConnected counts only connections
        // the server could have seen.
        if (!peer.Connected()) continue;
        ++peersConnected;
        switch ((round + t) % 4) {
          case 0:
            break;  // orderly close
          case 1:
            peer.Reset();
            break;
          case 2:
            peer.Write(Framed(Text("hi")));
            peer.Reset();
            break;
          case 3:
            peer.Write(Bytes{0x5A, 0x41});  // broken frame: the server drops it
            break;
        }
      }
    });
  }
  // Reports come through this thread's event loop, so it runs while the
  // peers work.
  std::atomic<bool> peersDone{false};
  // Joining on a separate thread keeps the test thread free to pump the events that deliver the
  // reports.
  std::thread joiner([&] {
    for (auto& peer : peers) peer.join();
    peersDone = true;
  });
  // peersConnected is final only after all peers have finished, so the comparison waits for
  // peersDone.
  auto allReported = [&] {
    if (!peersDone) return false;
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.disconnected.size() >= size_t(peersConnected.load());
  };
  const bool reported = tqtest::PumpUntil(allReported, 60s);
  joiner.join();
  EXPECT_TRUE(reported) << log.Disconnected() << " of " << peersConnected << " connections reported closed";
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);

  // Groups the reports by handle; each handle must show exactly connected, then disconnected.
  std::map<TqConnect, std::vector<int32_t>> byConnection;
  for (const auto& [connection, status] : log.statuses) byConnection[connection].push_back(status);
  int outOfOrder = 0;
  for (const auto& [connection, statuses] : byConnection) {
    if (statuses != std::vector<int32_t>{TQ_NET_CONNECTED, TQ_NET_DISCONNECTED}) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0) << "of " << byConnection.size() << " connections";
  // The number of handles reported must equal the number of peers that connected.
  EXPECT_EQ(byConnection.size(), size_t(peersConnected.load()));
}

// Servers destroyed while clients (retrying at once) and plain peers come
// and go: every destroy returns, whatever its accept thread, its connections
// and the clients' connect threads are doing at that moment.
TEST_F(Sockets, ServersAndClientsDestroyedMidConnectionEndCleanly) {
  // The fixed seed makes the pauses and the destroy order repeat from run to run.
  std::mt19937 random(7);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
    ServerLog log;
    log.echo = true;
    uint16_t port = 0;
    TqServer server = StartServer(log, &port);
    ASSERT_NE(server, nullptr);
    std::vector<TqClient> clients(3, nullptr);
    // Interval 0, so the clients retry at once and are often mid-connect when destroyed.
    for (TqClient& client : clients)
      ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 0, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client), TQ_OK);
    std::atomic<bool> stop{false};
    // Raw peers that connect, send one frame and leave, keeping the accept path busy during the
    // destroys.
    std::thread peers([&] {
      while (!stop) {
        RawPeer peer(port);
        peer.Write(Framed(Text("hi")));
      }
    });
    // A pause of 0 to 19 ms, so the destroys land at different points of the connection work.
    tqtest::PumpFor(std::chrono::milliseconds(random() % 20));
    {
      Watchdog watchdog("destroying a server and its clients mid-connection", 30s);
      // Destroys the server before or after the clients, at random.
      const bool serverFirst = random() % 2;
      if (serverFirst) {
        EXPECT_EQ(TqDestroyServer(server), TQ_OK);
      }
      for (TqClient client : clients) EXPECT_EQ(TqDestroyClient(client), TQ_OK);
      if (!serverFirst) {
        EXPECT_EQ(TqDestroyServer(server), TQ_OK);
      }
    }
    // The peer thread stops only after the destroys, so they always race with live connects.
    stop = true;
    peers.join();
  }
}

// A server that hangs up on every connection at once: the client's receive
// thread ends while the connect thread is still announcing the connection.
// The reports must alternate, connected first.
TEST_F(Sockets, ClientReportsEachConnectionBeforeItsLossWhenTheServerHangsUpAtOnce) {
  // A plain listener on a kernel-chosen port that accepts and closes at once, every other time
  // with a reset, so each client connection ends while it is being set up.
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(listener, SOMAXCONN), 0);
  // getsockname fills in the port that bind chose.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::atomic<bool> stop{false};
  std::thread hangUp([&] {
    for (int round = 0; !stop; ++round) {
      pollfd wait{listener, POLLIN, 0};
      if (poll(&wait, 1, 20) <= 0) continue;
      const int accepted = accept(listener, nullptr, nullptr);
      if (accepted < 0) continue;
      if (round % 2) {
        const linger abort{1, 0};
        setsockopt(accepted, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      }
      close(accepted);
    }
  });

  ClientReports reports;
  TqClient client = nullptr;
  // Interval 1, so the client reconnects almost at once and produces many connect and loss pairs.
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", ntohs(address.sin_port), 1, ClientReports::OnStatus, &reports, nullptr,
                           nullptr, ClientReports::OnMessage, &reports, &client),
            TQ_OK);
  // Stops at 600 reports or after 2 s, whichever comes first; 30 s only bounds PumpUntil itself.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  tqtest::PumpUntil(
      [&] {
        std::lock_guard<std::mutex> lock(reports.mutex);
        return reports.statuses.size() >= 600 || std::chrono::steady_clock::now() > deadline;
      },
      30s);
  EXPECT_EQ(TqDestroyClient(client), TQ_OK);
  stop = true;
  hangUp.join();
  close(listener);

  std::lock_guard<std::mutex> lock(reports.mutex);
  EXPECT_GT(reports.statuses.size(), 2u);
  // firstWrong stays at size only if every even index is connected and every odd one disconnected.
  size_t firstWrong = reports.statuses.size();
  for (size_t i = 0; i < reports.statuses.size() && firstWrong == reports.statuses.size(); ++i)
    if (reports.statuses[i] != (i % 2 ? TQ_NET_DISCONNECTED : TQ_NET_CONNECTED)) firstWrong = i;
  EXPECT_EQ(firstWrong, reports.statuses.size()) << "of " << reports.statuses.size() << " reports";
}

// Writes a config that points the SDK's log at a file in the test directory, then initialises the
// SDK, so tests can search that file for lines.
class SocketLog : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = tqtest::TestDir() + "/config/Tq/Cfg";
    std::filesystem::create_directories(folder);
    log_ = tqtest::TestDir() + "/net.log";
    // LogName sets the bracketed tag that Logged looks for.
    std::ofstream(folder + "/TqBase.ini") << "[Sdk]\nLogName=Description\nLogPathName=" << log_ << "\n";
    ASSERT_EQ(TqInitSdk(), TQ_OK);
  }
  void TearDown() override {
    // Clears any injected thread-start failures, so no test leaves them armed for the next.
    tq::FailNetThreadStartsForTests(0);
    TqDeinitSdk();
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Matches whole lines (tag, text, then CRLF), so text that is only part of a line does not
  // match.
  bool Logged(const std::string& text) const { return Log().find("[Description] " + text + "\r\n") != std::string::npos; }

  std::string log_;
};

// Checks the lines logged when a server opens and closes, when a raw peer connects, sends a bad
// frame and disconnects, and when a client's check refuses a message.
TEST_F(SocketLog, ConnectionsAndRefusalsAreLoggedWithPeerAndPort) {
  ServerLog log;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  EXPECT_TRUE(Logged("TqBioService打开,Port=" + std::to_string(port))) << Log();
  {
    RawPeer peer(port);
    const std::string where = "IP=127.0.0.1, 端口=" + std::to_string(peer.LocalPort());
    ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 1; }));
    EXPECT_TRUE(Logged("建立连接 " + where)) << Log();
    // A second byte other than 0x5A breaks the header, so the server drops the peer.
    peer.Write(Bytes{0x5A, 0x00});
    ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Disconnected() == 1; }));
    EXPECT_TRUE(Logged("命令错误，强制关闭连接, " + where)) << Log();
    EXPECT_TRUE(Logged("断开连接 " + where)) << Log();
  }
  auto refuseAll = [](TqClient, const uint8_t*, uint32_t, void*) -> int32_t { return 0; };
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  TqClient client = nullptr;
  // The client's check refuses everything, so the server's message "no" makes the client close the
  // connection.
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 1000, nullptr, nullptr, refuseAll, nullptr, data, nullptr, &client),
            TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 2; }));
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Logged("已经连接"); }));
  ASSERT_EQ(TqSendConnectData(log.LastConnected(), "no", 2), TQ_OK);
  EXPECT_TRUE(tqtest::PumpUntil([&] { return Logged("命令错误，强制关闭连接") && Logged("已经断开"); })) << Log();
  EXPECT_EQ(TqDestroyClient(client), TQ_OK);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
  EXPECT_TRUE(Logged("TqBioService关闭"));
}

// A thread shortage (the system's thread limit reached) refuses the one
// connection that found no thread, and logs it; the server serves the rest.
TEST_F(SocketLog, AConnectionWithoutAThreadIsClosedAndTheOthersAreServed) {
  // One injected thread-start failure: the peer that meets it is closed and logged, while the
  // connections before and after it are served.
  ServerLog log;
  log.echo = true;
  uint16_t port = 0;
  TqServer server = StartServer(log, &port);
  ASSERT_NE(server, nullptr);
  RawPeer before(port);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 1; }));
  // Armed after the first peer is served, so the failed start falls on the next connection.
  tq::FailNetThreadStartsForTests(1);
  RawPeer refused(port);
  EXPECT_TRUE(refused.WaitClosed());
  EXPECT_TRUE(tqtest::PumpUntil([&] {
    return Logged("No thread for the connection, closed it: IP=127.0.0.1, port=" + std::to_string(refused.LocalPort()));
  })) << Log();
  RawPeer after(port);
  ASSERT_TRUE(tqtest::PumpUntil([&] { return log.Connected() == 2; }));
  Bytes echoed;
  for (RawPeer* peer : {&before, &after}) {
    peer->Write(Framed(Text("still here")));
    ASSERT_TRUE(peer->ReadFrame(&echoed));
    EXPECT_EQ(echoed, Text("still here"));
  }
  tqtest::PumpFor(50ms);
  // Still two: the refused connection was reported neither as connected nor as disconnected.
  EXPECT_EQ(log.Connected(), 2u) << "the refused connection is never reported";
  EXPECT_EQ(log.Disconnected(), 0u);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

// The same under a real thread limit, in a process of its own: before, the
// failed thread start ended the process.
TEST(SocketThreadLimit, AServerAtTheThreadLimitRefusesOneConnectionAndLives) {
  // The child runs the scenario in its own process. Exit code 2 means no thread limit could be
  // set, and any other nonzero code marks a failed step.
  const pid_t child = platformtest::StartHelper("tq_net_child", {"thread-limit"});
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_TRUE(platformtest::ExitsWithin(child, 60, status)) << "the child hung";
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no thread limit can bind this process here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see tq_net_child for the step that failed";
}

// A plain listener on the loopback port; -1 when it cannot have it.
int Listen(uint16_t port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  // SO_REUSEADDR lets it bind a port that recently closed sockets still hold.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

// The next connection on the listener, or -1 after `timeoutMs`.
int AcceptWithin(int listener, int timeoutMs) {
  pollfd wait{listener, POLLIN, 0};
  if (poll(&wait, 1, timeoutMs) != 1) return -1;
  // Returns -1 on time-out or poll error; accept4 sets close-on-exec on the new descriptor.
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Out of descriptors, in a process of its own with a limit of 64 (see
// tq_net_child for the steps and their exit codes): the server serves what
// fits and closes the rest without spinning, serves again once descriptors
// come free, and is destroyed in that state; a client retrying at once
// waits without spinning, says why, and connects once it can.
TEST_F(SocketLog, OutOfDescriptorsNothingSpinsAndEveryDestroyReturns) {
#if defined(__SANITIZE_ADDRESS__)
  // The checked build carries UBSan too, whose check of a virtual call's
  // object first writes the object into a pipe: a process without a
  // descriptor to spare cannot make one, and every such check then calls
  // the object invalid and ends the process. The optimised and
  // ThreadSanitizer builds run this test.
  GTEST_SKIP() << "UBSan's object checks need descriptors this test takes away";
#endif
  // Each mode runs in its own child; after the child exits, this fixture's log must contain the
  // line expected for that mode.
  struct Case {
    const char* mode;
    const char* logged;
  } cases[] = {
      {"server-descriptors",
       "No descriptor for a new connection (Too many open files): connections that do not fit are closed until some "
       "are free"},
      // Said once descriptors are back: the line said when they ran out
      // cannot be written then.
      {"client-descriptors", "Sockets to connect with again, after "},
  };
  for (const Case& c : cases) {
    const pid_t child = platformtest::StartHelper("tq_net_child", {c.mode});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_TRUE(platformtest::ExitsWithin(child, 120, status)) << c.mode << ": the child hung";
    ASSERT_TRUE(WIFEXITED(status)) << c.mode << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << c.mode << ": no descriptor limit can be set up here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.mode << ": see tq_net_child for the step that failed";
    EXPECT_NE(Log().find(c.logged), std::string::npos) << c.mode << "\n" << Log();
  }
}

// One failed thread start per arming: creating a client or a server then fails with TQ_E_NO_MEMORY
// and leaves the handle null.
TEST_F(SocketLog, WithoutAThreadCreatingFailsAndTheClientTriesAgain) {
  auto data = [](TqClient, const uint8_t*, uint32_t, void*) {};
  tq::FailNetThreadStartsForTests(1);
  TqClient client = nullptr;
  EXPECT_EQ(TqCreateClient(L"127.0.0.1", 9, 10, nullptr, nullptr, nullptr, nullptr, data, nullptr, &client),
            TQ_E_NO_MEMORY);
  EXPECT_EQ(client, nullptr);
  ServerLog log;
  const uint16_t serverPort = FreePort();
  tq::FailNetThreadStartsForTests(1);
  TqServer server = nullptr;
  EXPECT_EQ(TqCreateServer(serverPort, OnServerStatus, &log, nullptr, nullptr, OnServerData, &log, &server),
            TQ_E_NO_MEMORY);
  EXPECT_EQ(server, nullptr);
  EXPECT_TRUE(Logged("No thread to accept connections on port " + std::to_string(serverPort) + ": server not opened"))
      << Log();
  // Its port was let go.
  ASSERT_EQ(TqCreateServer(serverPort, OnServerStatus, &log, nullptr, nullptr, OnServerData, &log, &server), TQ_OK);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);

  // The client's first connection gets no receive thread: it is closed and,
  // after the interval, the next one carries the messages. The client tries
  // in vain until the listener comes.
  const uint16_t port = FreePort();
  ClientReports reports;
  ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 20, ClientReports::OnStatus, &reports, nullptr, nullptr,
                           ClientReports::OnMessage, &reports, &client),
            TQ_OK);
  // Armed after creation, so the failure falls on a thread the running client starts.
  tq::FailNetThreadStartsForTests(1);
  const int listener = Listen(port);
  ASSERT_GE(listener, 0);
  // The client is already retrying. Its first accepted connection must be closed by the client,
  // which shows here as a zero read within 5 s.
  const int first = AcceptWithin(listener, 5000);
  ASSERT_GE(first, 0);
  const timeval wait{5, 0};
  setsockopt(first, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  char byte;
  EXPECT_EQ(recv(first, &byte, 1, 0), 0) << "closed by the client";
  close(first);
  // The next attempt after the interval brings the connection that works.
  const int second = AcceptWithin(listener, 5000);
  ASSERT_GE(second, 0);
  const Bytes frame = Framed(Text("hello"));
  ASSERT_EQ(send(second, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  ASSERT_TRUE(tqtest::PumpUntil([&] {
    std::lock_guard<std::mutex> lock(reports.mutex);
    return reports.messages.size() == 1 && reports.statuses.size() == 1;
  }));
  // A short pause lets any extra status appear before the reports are checked.
  tqtest::PumpFor(50ms);
  {
    std::lock_guard<std::mutex> lock(reports.mutex);
    EXPECT_EQ(reports.statuses, std::vector<int32_t>{TQ_NET_CONNECTED}) << "only the served connection is reported";
    EXPECT_EQ(reports.messages[0], Text("hello"));
  }
  EXPECT_TRUE(Logged("No thread to receive on: connection closed")) << Log();
  EXPECT_TRUE(Logged("No thread or event to connect with: client not created")) << Log();
  EXPECT_EQ(TqDestroyClient(client), TQ_OK);
  close(second);
  close(listener);
}

// Payloads that say where they belong: stream id, sequence number, then
// bytes derived from both, so the receiver checks content and order.
Bytes LoadPayload(uint32_t stream, uint32_t sequence, size_t size) {
  // Stream and sequence are stored little-endian in bytes 0 to 7. Each later byte i is stream*131
  // + sequence*7 + i, wrapped to a byte. Example: stream 2, sequence 3, i 8 gives 291, stored as
  // 35.
  Bytes payload(size);
  for (int i = 0; i < 4; ++i) {
    payload[i] = static_cast<uint8_t>(stream >> (8 * i));
    payload[4 + i] = static_cast<uint8_t>(sequence >> (8 * i));
  }
  for (size_t i = 8; i < size; ++i) payload[i] = static_cast<uint8_t>(stream * 131 + sequence * 7 + i);
  return payload;
}

// Sequences 249, 499, 749 and 999 get 65536 to 131071 bytes; all others get 8 to 2055, always
// enough for the 8-byte header.
size_t LoadSize(std::mt19937& random, uint32_t sequence) {
  if (sequence % 250 == 249) return 65536 + random() % 65536;
  return 8 + random() % 2048;
}

struct LoadCheck {
  std::mutex mutex;
  std::map<uint32_t, uint32_t> next;  // stream -> next sequence expected
  std::atomic<int> received{0};
  std::atomic<int> faults{0};

  // Rebuilds the pattern from the header to check every byte. A fault is a damaged payload or a
  // sequence other than the next one expected for its stream. next moves past the received
  // sequence either way, so one gap counts once.
  void Take(const uint8_t* payload, uint32_t length) {
    uint32_t stream = 0, sequence = 0;
    for (int i = 0; i < 4; ++i) {
      stream |= uint32_t{payload[i]} << (8 * i);
      sequence |= uint32_t{payload[4 + i]} << (8 * i);
    }
    bool intact = length >= 8;
    for (size_t i = 8; intact && i < length; ++i)
      intact = payload[i] == static_cast<uint8_t>(stream * 131 + sequence * 7 + i);
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!intact || next[stream] != sequence) faults++;
      next[stream] = sequence + 1;
    }
    received++;
  }
};

// 64 clients and their 64 server connections each send 1000 numbered messages from their own
// threads at the same time, and both sides check content and order.
TEST_F(Sockets, SixtyFourClientsExchangeAThousandMessagesEachWayIntactAndInOrder) {
  constexpr int kClients = 64, kMessages = 1000;
  LoadCheck atServer, atClients;
  struct Accepted {
    std::mutex mutex;
    std::vector<TqConnect> connections;
  } accepted;
  auto serverStatus = [](TqServer, TqConnect connection, int32_t status, void* user) {
    auto* a = static_cast<Accepted*>(user);
    std::lock_guard<std::mutex> lock(a->mutex);
    if (status == TQ_NET_CONNECTED) a->connections.push_back(connection);
  };
  auto serverData = [](TqServer, TqConnect, const uint8_t* payload, uint32_t length, void* user) {
    static_cast<LoadCheck*>(user)->Take(payload, length);
  };
  auto clientData = [](TqClient, const uint8_t* payload, uint32_t length, void* user) {
    static_cast<LoadCheck*>(user)->Take(payload, length);
  };
  TqServer server = nullptr;
  uint16_t port = 0;
  // The same retry over free ports as StartServer, but with this test's own callbacks.
  for (int attempt = 0; attempt < 20 && !server; ++attempt) {
    port = FreePort();
    TqCreateServer(port, serverStatus, &accepted, nullptr, nullptr, serverData, &atServer, &server);
  }
  ASSERT_NE(server, nullptr);

  std::vector<TqClient> clients(kClients);
  std::atomic<int> clientsUp{0};
  auto clientStatus = [](TqClient, int32_t status, void* user) {
    if (status == TQ_NET_CONNECTED) ++*static_cast<std::atomic<int>*>(user);
  };
  for (TqClient& client : clients)
    ASSERT_EQ(TqCreateClient(L"127.0.0.1", port, 50, clientStatus, &clientsUp, nullptr, nullptr, clientData,
                             &atClients, &client),
              TQ_OK);
  ASSERT_TRUE(tqtest::PumpUntil(
      [&] {
        std::lock_guard<std::mutex> lock(accepted.mutex);
        // Both counts must reach 64 before sending, so connections[c] exists for every sender.
        return clientsUp == kClients && accepted.connections.size() == size_t{kClients};
      },
      30s));

  // Every connection sends from its own threads, both ways at once; each
  // direction of each connection is one numbered stream.
  std::atomic<int> sendFaults{0};
  std::vector<std::thread> senders;
  // Client c sends stream c, and a server connection sends stream 1000 + c, so each side sees 64
  // distinct streams.
  for (uint32_t c = 0; c < kClients; ++c) {
    senders.emplace_back([&, c] {
      std::mt19937 random(c);
      for (uint32_t s = 0; s < kMessages; ++s) {
        const Bytes payload = LoadPayload(c, s, LoadSize(random, s));
        if (TqSendClientData(clients[c], payload.data(), payload.size()) != TQ_OK) sendFaults++;
      }
    });
    senders.emplace_back([&, c] {
      std::mt19937 random(1000 + c);
      for (uint32_t s = 0; s < kMessages; ++s) {
        const Bytes payload = LoadPayload(1000 + c, s, LoadSize(random, s));
        // The c-th accepted connection may belong to any client. That does not matter, because the
        // check is keyed on the stream id, not on who receives it.
        if (TqSendConnectData(accepted.connections[c], payload.data(), payload.size()) != TQ_OK) sendFaults++;
      }
    });
  }
  for (auto& sender : senders) sender.join();
  EXPECT_EQ(sendFaults, 0);
  // Waits up to 60 s for all 64000 messages in each direction.
  ASSERT_TRUE(tqtest::PumpUntil(
      [&] { return atServer.received == kClients * kMessages && atClients.received == kClients * kMessages; }, 60s))
      << atServer.received << " and " << atClients.received << " of " << kClients * kMessages;
  EXPECT_EQ(atServer.faults, 0);
  EXPECT_EQ(atClients.faults, 0);
  // Exactly 64 streams on each side: a damaged stream id would have added an entry.
  EXPECT_EQ(atServer.next.size(), size_t{kClients});
  EXPECT_EQ(atClients.next.size(), size_t{kClients});
  for (TqClient client : clients) EXPECT_EQ(TqDestroyClient(client), TQ_OK);
  EXPECT_EQ(TqDestroyServer(server), TQ_OK);
}

}  // namespace
