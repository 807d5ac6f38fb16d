#!/usr/bin/python3
"""A small HTTP server for the transfer tests, on 127.0.0.1 at a free port.

Usage: http_peer.py <record folder> [small-window]. Prints "PORT <n>" once
it listens, then serves until it is killed. With small-window, connections
get the smallest receive buffer the system allows and requests are read
without a buffer of the server's own, so that what it reads shows on the
wire as it reads it.
  GET  /file/<n>         n bytes, byte i = i * 7 % 251
  GET  /status/<code>    that status with the body "error page <code>"
  GET  /truncated        announces 100000 bytes, sends 1000, closes
  GET  /redirect-file    a redirect to file:///etc/passwd
  GET  /stall-headers    announces 100 bytes in its headers, then sends nothing
  GET  /stall-body       announces 100 bytes, sends 10, then nothing more
  GET  /endless[?length=<n>]
                         a body that never ends (until the client goes):
                         chunked, or announced as n bytes; its first piece of
                         12345 bytes comes alone, as a real server's first
                         piece shares a packet with the headers
  GET  /trickle-body?every=<s>&bytes=<n>
                         announces n bytes, then sends one every s seconds
  GET  /trickle-headers?every=<s>&lines=<n>
                         sends n header lines one every s seconds, then a
                         body of 4 bytes
  GET  /paced-send?bytes=<n>&line=<m>[&stop=<k>]
                         the whole reply a byte each 0.01 s: a header line
                         of m bytes (a large cookie), then n bytes of body;
                         with stop, only k of them, then nothing more
  GET  /steady-send?bytes=<n>&rate=<r>
                         n bytes of body at r bytes a second, never ahead of
                         that pace
  POST /stall-reply      reads the request, then never answers
  POST /paced-read[?stop=<k>]
                         reads the body 100 bytes each 0.1 s, then answers
                         as any POST; with stop, reads k bytes of it, then
                         nothing more
  POST /steady-read?rate=<n>
                         reads the body steadily at n bytes a second, never
                         ahead of that pace, then answers as any POST
  POST /answer-early?status=<code>&reply=<text>[&close=1]
                         answers at once after the headers without reading
                         the body (as for a body too large or a login
                         missing), then keeps the connection without
                         reading more, or with close=1 closes it as servers
                         close after such an answer: its own side shut at
                         once, what the client still sends read and dropped
                         until the client stops (so no reset overtakes the
                         answer)
  GET  /raw?length=<text>&body=<n>
                         status 200 with one Content-Length line per length=
                         (the text as given) and n pattern bytes, then closes
  POST <any path>        stores the request line, headers and raw body as
                         <record>/request-<k>.{line,headers,body}; replies with
                         the query's reply= text (default none) and status=
                         (default 200)
"""
import http.server
import os
import socket
import sys
import threading
import time
import urllib.parse

RECORD = sys.argv[1]
counter = [0]
lock = threading.Lock()


# One period of the pattern (byte i = i * 7 % 251), repeated: bodies of tens
# of megabytes are made at once.
PERIOD = bytes(i * 7 % 251 for i in range(251))


def pattern(n):
    return (PERIOD * (n // 251 + 1))[:n]


# About a megabyte of whole periods: a long body goes out a block at a time,
# so that fifty bodies of tens of megabytes at once cost the server no more
# than fifty blocks.
BLOCK = memoryview(PERIOD * 4096)


def write_pattern(out, n):
    for at in range(0, n, len(BLOCK)):
        out.write(BLOCK[:min(len(BLOCK), n - at)])


def paced_write(out, data):
    for byte in data:
        time.sleep(0.01)
        out.write(bytes([byte]))


def stall():
    # Holds the connection open and silent; the peer is killed at the end of
    # the test, and its handler threads with it.
    while True:
        time.sleep(3600)


def linger(connection):
    # Shuts the server's side and drops what the client still sends, until
    # it stops or goes quiet for 5 s: a close with unread data would reset
    # the connection, and a reset can reach the client before the answer.
    connection.shutdown(socket.SHUT_WR)
    connection.settimeout(5)
    try:
        while connection.recv(1 << 16):
            pass
    except OSError:
        pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, length=None):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        parts = self.path.split("/")
        route = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(route.query, keep_blank_values=True)
        if self.path.startswith("/file/"):
            length = int(parts[2])
            self.send_response(200)
            self.send_header("Content-Length", str(length))
            self.end_headers()
            write_pattern(self.wfile, length)
        elif self.path.startswith("/status/"):
            self.reply(int(parts[2]), b"error page " + parts[2].encode())
        elif self.path == "/truncated":
            self.reply(200, pattern(1000), length=100000)
            self.close_connection = True
        elif self.path.startswith("/raw?"):
            head = b"HTTP/1.1 200 OK\r\nConnection: close\r\n"
            for value in query.get("length", []):
                head += b"Content-Length: " + value.encode() + b"\r\n"
            self.wfile.write(head + b"\r\n" + pattern(int(query.get("body", ["0"])[0])))
            self.close_connection = True
        elif self.path in ("/stall-headers", "/stall-body"):
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            if self.path == "/stall-body":
                self.wfile.write(pattern(10))
            self.wfile.flush()
            stall()
        elif route.path == "/endless":
            self.send_response(200)
            chunked = "length" not in query
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", query["length"][0])
            self.end_headers()

            def piece(n):
                return b"%x\r\n" % n + pattern(n) + b"\r\n" if chunked else pattern(n)
            try:
                time.sleep(0.2)
                self.wfile.write(piece(12345))
                time.sleep(0.2)
                endless = piece(65536)
                while True:
                    self.wfile.write(endless)
            except OSError:
                self.close_connection = True
        elif route.path == "/trickle-body":
            every = float(query["every"][0])
            count = int(query["bytes"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(count))
            self.end_headers()
            try:
                for byte in pattern(count):
                    time.sleep(every)
                    self.wfile.write(bytes([byte]))
            except OSError:
                self.close_connection = True
        elif route.path == "/trickle-headers":
            every = float(query["every"][0])
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                for line in range(int(query["lines"][0])):
                    time.sleep(every)
                    self.wfile.write(b"X-Trickle-%d: still coming\r\n" % line)
                self.wfile.write(b"Content-Length: 4\r\n\r\n" + pattern(4))
            except OSError:
                self.close_connection = True
        elif route.path == "/paced-send":
            body = pattern(int(query["bytes"][0]))
            head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nSet-Cookie: session=%s\r\n\r\n" % (
                len(body), b"c" * (int(query["line"][0]) - len("Set-Cookie: session=\r\n")))
            try:
                if "stop" in query:
                    paced_write(self.wfile, head + body[:int(query["stop"][0])])
                    stall()
                paced_write(self.wfile, head + body)
            except OSError:
                self.close_connection = True
        elif route.path == "/steady-send":
            body = pattern(int(query["bytes"][0]))
            rate = int(query["rate"][0])
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            start = time.monotonic()
            try:
                for at in range(0, len(body), max(1, rate // 20)):
                    ahead = at / rate - (time.monotonic() - start)
                    if ahead > 0:
                        time.sleep(ahead)
                    self.wfile.write(body[at:at + max(1, rate // 20)])
            except OSError:
                self.close_connection = True
        elif self.path == "/redirect-file":
            self.send_response(302)
            self.send_header("Location", "file:///etc/passwd")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.reply(404, b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        route = urllib.parse.urlparse(self.path)
        if route.path == "/answer-early":
            query = urllib.parse.parse_qs(route.query)
            self.reply(int(query["status"][0]), query.get("reply", [""])[0].encode())
            self.wfile.flush()
            if "close" in query:
                self.close_connection = True
                linger(self.connection)
                return
            stall()
        if route.path == "/steady-read":
            rate = int(urllib.parse.parse_qs(route.query)["rate"][0])
            body = b""
            start = time.monotonic()
            while len(body) < length:
                ahead = len(body) / rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
                piece = self.rfile.read(min(max(1, rate // 20), length - len(body)))
                if not piece:
                    return
                body += piece
        elif route.path == "/paced-read":
            stop = urllib.parse.parse_qs(route.query).get("stop")
            body = b""
            while len(body) < length:
                if stop and len(body) >= int(stop[0]):
                    stall()
                time.sleep(0.1)
                piece = self.rfile.read(min(100, length - len(body)))
                if not piece:
                    return
                body += piece
        else:
            body = self.rfile.read(length)
        if self.path == "/stall-reply":
            stall()
        with lock:
            counter[0] += 1
            base = os.path.join(RECORD, "request-%d" % counter[0])
        with open(base + ".body", "wb") as f:
            f.write(body)
        with open(base + ".headers", "wb") as f:
            for name, value in self.headers.items():
                f.write(("%s: %s\r\n" % (name, value)).encode())
        with open(base + ".line", "w") as f:
            f.write(self.requestline)
        query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query)
        status = int(query.get("status", ["200"])[0])
        self.reply(status, query.get("reply", [""])[0].encode())


class Server(http.server.ThreadingHTTPServer):
    # Room for every connection a test opens at once (fifty downloads): with
    # the default of 5 the system drops the others' handshakes, and a client
    # whose handshake it completed but never queued waits for an answer
    # that never comes, or is reset when it sends.
    request_queue_size = 128

    def handle_error(self, request, client_address):
        # A client that leaves before its reply is whole (a download that
        # gave up, a test that ended) is no fault of the server's.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            http.server.ThreadingHTTPServer.handle_error(self, request, client_address)

    def server_bind(self):
        if sys.argv[2:] == ["small-window"]:
            # Before listening, so that each connection starts with it.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
            Handler.rbufsize = 0
        http.server.ThreadingHTTPServer.server_bind(self)


server = Server(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
