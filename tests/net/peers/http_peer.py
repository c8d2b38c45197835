# HTTP server on loopback that also answers as a proxy. argv: folder served,
# file that receives the raw request heads. "/missing" answers 404, "/silent"
# never answers, "/moved" answers 302; "/cut/NAME" announces 100 bytes more
# of NAME than it sends, "/over/NAME" 5 bytes fewer.
import socketserver
import sys
import time

root, record = sys.argv[1], sys.argv[2]


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head and b"\n\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk:
                break
            head += chunk
        with open(record, "ab") as f:
            f.write(head + b"=====\n")
        line = head.split(b"\n", 1)[0].decode("latin-1").split()
        path = line[1] if len(line) > 1 else "/"
        if path.startswith("http://"):
            path = "/" + path[7:].split("/", 1)[1]
        if path == "/silent":
            time.sleep(10)
            return
        extra, more = 0, b""
        if path == "/moved":
            path, more = "/missing", b"Location: http://127.0.0.1:1/\r\n"
        elif path.startswith("/cut/"):
            path, extra = path[4:], 100
        elif path.startswith("/over/"):
            path, extra = path[5:], -5
        try:
            with open(root + path, "rb") as f:
                body = f.read()
            status = b"200 OK"
        except OSError:
            body, status = b"<html><title>404 Not Found</title></html>", b"404 Not Found"
        if more:
            status = b"302 Found"
        reply = (b"HTTP/1.0 " + status + b"\r\nServer: test\r\n" + more + b"Content-Length: " +
                 str(len(body) + extra).encode() + b"\r\n\r\n" + body)
        # Header and body in small pieces, so that reads see them split.
        for i in range(0, len(reply), 7):
            self.request.sendall(reply[i:i + 7])


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
