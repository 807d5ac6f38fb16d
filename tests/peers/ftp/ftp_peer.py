#!/usr/bin/python3
"""An FTP server for the transfer tests, on 127.0.0.1 at a free port.

Usage: ftp_peer.py <root folder>. User "tq" with password "secret" and the
anonymous user may read and write the root folder. Prints "PORT <n>" once it
listens, then serves until it is killed.
"""
import logging
import sys
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.ERROR)
warnings.simplefilter("ignore")
root = sys.argv[1]
authorizer = DummyAuthorizer()
authorizer.add_user("tq", "secret", root, perm="elradfmwMT")
authorizer.add_anonymous(root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = authorizer
handler.auth_failed_timeout = 0  # a refused login answers at once
server = FTPServer(("127.0.0.1", 0), handler)
print("PORT %d" % server.address[1], flush=True)
server.serve_forever()
