#!/usr/bin/python3
"""A small HTTP server for the transfer tests, on 127.0.0.1 at a free port.

Prints "PORT <n>" once it listens, then serves until it is killed.
  GET  /file/<n>         n bytes, byte i = i * 7 % 251
  GET  /status/<code>    that status with the body "error page <code>"
  GET  /truncated        announces 100000 bytes, sends 1000, closes
  GET  /redirect-file    a redirect to file:///etc/passwd
  GET  /stall-headers    announces 100 bytes in its headers, then sends nothing
  GET  /stall-body       announces 100 bytes, sends 10, then nothing more
  GET  /endless          a chunked body that never ends (until the client goes)
  POST /stall-reply      reads the request, then never answers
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
import sys
import threading
import time
import urllib.parse

RECORD = sys.argv[1]
counter = [0]
lock = threading.Lock()


def pattern(n):
    return bytes(i * 7 % 251 for i in range(n))


def stall():
    # Holds the connection open and silent; the peer is killed at the end of
    # the test, and its handler threads with it.
    while True:
        time.sleep(3600)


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
        if self.path.startswith("/file/"):
            self.reply(200, pattern(int(parts[2])))
        elif self.path.startswith("/status/"):
            self.reply(int(parts[2]), b"error page " + parts[2].encode())
        elif self.path == "/truncated":
            self.reply(200, pattern(1000), length=100000)
            self.close_connection = True
        elif self.path.startswith("/raw?"):
            query = urllib.parse.parse_qs(urllib.parse.urlparse(self.path).query, keep_blank_values=True)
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
        elif self.path == "/endless":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"%x\r\n" % 65536 + pattern(65536) + b"\r\n"
            try:
                while True:
                    self.wfile.write(chunk)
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


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
