# FTP server on loopback for the client tests. argv: root folder.
# User "u" / "p@ss" may write; "ftp" with the client's default anonymous
# password may read. PASV replies name 127.0.0.2, where nothing listens: the
# client must use the server's address. SIZE announces "cut.log" 100 bytes
# longer than it is, "grown.log" 100 bytes shorter (a log written to since);
# "abort.log" is sent whole but its transfer told as aborted.
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)
root = sys.argv[1]
auth = DummyAuthorizer()
auth.add_user("u", "p@ss", root, perm="elradfmwMT")
auth.add_user("ftp", "xvltx@local", root, perm="elr")


class DTP(DTPHandler):
    def close(self):
        if self._resp and self.file_obj is not None and os.path.basename(self.file_obj.name) == "abort.log":
            self._resp = ("426 Transfer aborted; read error.", self._resp[1])
        DTPHandler.close(self)


class Handler(FTPHandler):
    authorizer = auth
    masquerade_address = "127.0.0.2"
    banner = "xvltx test server ready"
    auth_failed_timeout = 0.1
    dtp_handler = DTP

    def ftp_SIZE(self, path):
        change = {"cut.log": 100, "grown.log": -100}.get(os.path.basename(path))
        if change:
            self.respond("213 %d" % (os.path.getsize(path) + change))
            return
        return FTPHandler.ftp_SIZE(self, path)


server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
