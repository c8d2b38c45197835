# FTP server on loopback for the client tests. argv: root folder.
# User "u" / "p@ss" may write; "ftp" with the client's default anonymous
# password may read. PASV replies name
# 127.0.0.2, where nothing listens: the client must use the server's address.
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)
root = sys.argv[1]
auth = DummyAuthorizer()
auth.add_user("u", "p@ss", root, perm="elradfmwMT")
auth.add_user("ftp", "xvltx@local", root, perm="elr")


class Handler(FTPHandler):
    authorizer = auth
    masquerade_address = "127.0.0.2"
    banner = "xvltx test server ready"
    auth_failed_timeout = 0.1


server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
