#!/usr/bin/python3
"""An FTP server for the transfer tests, on 127.0.0.1 at a free port.

Usage: ftp_peer.py <root folder> [silent-retr]. User "tq" with password
"secret" and the anonymous user may read and write the root folder. Prints
"PORT <n>" once it listens, then serves until it is killed.
  silent-retr  every RETR is answered with 150, but no data connection is
               ever opened and nothing on the session is answered after it
"""
import logging
import sys
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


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


logging.basicConfig(level=logging.ERROR)
warnings.simplefilter("ignore")
root = sys.argv[1]
authorizer = DummyAuthorizer()
authorizer.add_user("tq", "secret", root, perm="elradfmwMT")
authorizer.add_anonymous(root, perm="elradfmwMT")
handler = SilentRetrHandler if sys.argv[2:] == ["silent-retr"] else FTPHandler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0  # a refused login answers at once
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
