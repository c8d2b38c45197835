# Pages for the page-title tests, on loopback. Prints its port first.
# /t/titled.html has a title, /t/plain.html none, /t/error.html is a server
# error with a title of its own, /t/slow.html answers after a pause; any
# other path is a 404 page.
import socketserver
import time

PAGES = {
    "/t/titled.html": (b"200 OK", b"<html><head><TITLE>Titled  Page\n</TITLE></head></html>", 0),
    "/t/plain.html": (b"200 OK", b"<html><body>no title here</body></html>", 0),
    "/t/error.html": (b"500 Internal Server Error",
                      b"<html><title>Server Error</title><body>500</body></html>", 0),
    "/t/slow.html": (b"200 OK", b"<html><title>Slow Page</title></html>", 1.5),
}


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head and b"\n\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            head += chunk
        line = head.split(b"\n", 1)[0].decode("latin-1").split()
        path = line[1] if len(line) > 1 else "/"
        status, body, pause = PAGES.get(
            path, (b"404 Not Found", b"<html><title>404 Not Found</title></html>", 0))
        time.sleep(pause)
        self.request.sendall(b"HTTP/1.0 " + status + b"\r\nContent-Length: " +
                             str(len(body)).encode() + b"\r\n\r\n" + body)


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
