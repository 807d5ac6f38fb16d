#!/usr/bin/python3
"""An FTP server for the transfer tests, on 127.0.0.1 at a free port.

Usage: ftp_peer.py <root folder> [mode]. User "tq" with password "secret"
and the anonymous user may read and write the root folder. Prints
"PORT <n>" once it listens, then serves until it is killed. Modes:
  silent-retr  every RETR is answered with 150, but no data connection is
               ever opened and nothing on the session is answered after it
  slow         steady but slow: a data connection takes an upload 100 bytes
               each 0.1 s through the smallest receive buffer the system
               allows, so that its reading shows on the wire; a download
               goes out a byte each 0.01 s, and so do the replies from a
               RETR on, the one opening the transfer naming the file and
               its size as many servers do
  stop         a data connection moves 1000 bytes either way through the
               same small buffer, then nothing more
  steady=<n>   a data connection moves n bytes a second either way, never
               ahead of that pace, through the system's usual buffers
"""
import logging
import os
import socket
import sys
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import ActiveDTP, DTPHandler, FTPHandler
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer

MODE, _, RATE = (sys.argv[2] if len(sys.argv) > 2 else "").partition("=")
RATE = int(RATE or 0)
STOP_AFTER = 1000


class SilentRetrHandler(FTPHandler):
    silent = False

    def _make_eport(self, ip, port):
        self.respond("200 Active data connection established.")

    def ftp_RETR(self, file):
        self.respond("150 File status okay. About to open data connection.")
        self.silent = True

    def found_terminator(self):
        if self.silent:
            self._in_buffer = []
            self._in_buffer_len = 0
            return
        FTPHandler.found_terminator(self)


class SmallWindowActiveDTP(ActiveDTP):
    """Connects to the client with the smallest receive buffer, set before
    the connection is made so that the window it offers stays small."""

    def create_socket(self, family, type):
        ActiveDTP.create_socket(self, family, type)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)


class PacedDTPHandler(DTPHandler):
    """Moves data in small pieces with a pause after each, or stops."""

    def __init__(self, sock, cmd_channel):
        DTPHandler.__init__(self, sock, cmd_channel)
        self._moved = 0
        self._resume = None
        self._start = time.monotonic()

    def use_sendfile(self):
        return False

    def _pause(self, seconds):
        if self._closed:
            return  # the read that met the end closed the connection
        self.del_channel()
        if seconds is None:
            return  # for good

        def resume():
            self._resume = None
            self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)
        self._resume = self.ioloop.call_later(seconds, resume, _errback=self.handle_error)

    def close(self):
        if self._resume is not None and not self._resume.cancelled:
            self._resume.cancel()
        DTPHandler.close(self)

    def _keep_pace(self, moved):
        self._moved += moved
        self._pause(max(0.0, self._moved / RATE - (time.monotonic() - self._start)))

    def recv(self, size):
        if MODE == "steady":
            chunk = DTPHandler.recv(self, min(size, max(1, RATE // 20)))
            self._keep_pace(len(chunk))
            return chunk
        if MODE == "stop":
            chunk = DTPHandler.recv(self, min(size, STOP_AFTER - self._moved))
            self._moved += len(chunk)
            if self._moved >= STOP_AFTER:
                self._pause(None)
            return chunk
        chunk = DTPHandler.recv(self, min(size, 100))
        self._pause(0.1)
        return chunk

    def send(self, data):
        if MODE == "steady":
            sent = DTPHandler.send(self, data[:max(1, RATE // 20)])
            self._keep_pace(sent)
            return sent
        if MODE == "stop":
            if self._moved >= STOP_AFTER:
                self._pause(None)
                return 0
            sent = DTPHandler.send(self, data[:STOP_AFTER - self._moved])
            self._moved += sent
            return sent
        sent = DTPHandler.send(self, data[:1])
        self._pause(0.01)
        return sent


class PacedHandler(FTPHandler):
    active_dtp = SmallWindowActiveDTP
    dtp_handler = PacedDTPHandler
    slow_replies = False
    retr_name = ""

    def ftp_RETR(self, file):
        self.slow_replies = MODE == "slow"
        self.retr_name = file
        return FTPHandler.ftp_RETR(self, file)

    def respond(self, resp, *args, **kwargs):
        if self.slow_replies and resp[:4] in ("125 ", "150 "):
            resp = "%s: %s (%d bytes)." % (resp.rstrip("."), os.path.basename(self.retr_name),
                                           os.path.getsize(self.retr_name))
        FTPHandler.respond(self, resp, *args, **kwargs)

    def push(self, text):
        if not self.slow_replies:
            return FTPHandler.push(self, text)
        # A byte at a time, the session waiting meanwhile.
        for byte in text.encode("utf8"):
            time.sleep(0.01)
            try:
                self.socket.send(bytes([byte]))
            except OSError:
                return


logging.basicConfig(level=logging.ERROR)
warnings.simplefilter("ignore")
root = sys.argv[1]
authorizer = DummyAuthorizer()
authorizer.add_user("tq", "secret", root, perm="elradfmwMT")
authorizer.add_anonymous(root, perm="elradfmwMT")



class SteadyHandler(FTPHandler):
    dtp_handler = PacedDTPHandler


handler = {"silent-retr": SilentRetrHandler, "slow": PacedHandler, "stop": PacedHandler,
           "steady": SteadyHandler}.get(MODE, FTPHandler)
handler.authorizer = authorizer
handler.auth_failed_timeout = 0  # a refused login answers at once
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
