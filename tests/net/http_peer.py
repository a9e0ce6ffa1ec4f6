#!/usr/bin/env python3
# The HTTP peer of the network tests, on loopback only. Prints "PLAIN TLS" (its two
# ports) on the first line, then serves until killed. The TLS port uses a
# self-signed certificate that clients must refuse.
import os, ssl, sys, threading, time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
PATTERN = bytes(range(256)) * 256  # 64 KiB


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, kind="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def route(self):
        path, _, query = self.path.partition("?")
        length = int(self.headers.get("Content-Length") or 0)
        sent = self.rfile.read(length) if length else b""
        if path.startswith("/status/"):
            code = int(path[8:])
            return self.send_body(b"status %d" % code, code, "text/plain")
        if path == "/modified":
            return self.send_body(b"dated", 200, "text/html; charset=utf-8",
                                  [("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT")])
        if path == "/nul":
            return self.send_body(b"before\x00after\x00end")
        if path == "/nolength":
            # An HTTP/1.0 style answer: no length, the end of the body is the end of the connection.
            self.close_connection = True
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"no length here")
            return
        if path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in (b"chunked ", b"body ", b"in pieces"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        if path == "/bytes":
            # query: the number of bytes; chunked when "&chunked" is added.
            count, _, mode = query.partition("&")
            count = int(count)
            self.send_response(200)
            if mode == "chunked":
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(count))
            self.end_headers()
            while count > 0:
                piece = PATTERN[:min(count, len(PATTERN))]
                if mode == "chunked":
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                else:
                    self.wfile.write(piece)
                count -= len(piece)
            if mode == "chunked":
                self.wfile.write(b"0\r\n\r\n")
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"first part")
            self.wfile.flush()
            time.sleep(30)
            return
        if path == "/loop":
            return self.send_body(b"", 302, "text/plain", [("Location", "/loop")])
        if path == "/redirect":
            return self.send_body(b"", 302, "text/plain", [("Location", "/nul")])
        if path == "/tofile":
            return self.send_body(b"", 302, "text/plain", [("Location", "file:///etc/passwd")])
        if path == "/longheader":
            return self.send_body(b"x", 200, "text/plain", [("X-Long", "y" * 2000)])
        if path == "/echo":
            lines = [self.command, self.path]
            for name in ("User-Agent", "Referer", "X-Test"):
                lines.append("%s=%s" % (name, self.headers.get(name, "")))
            body = ("\n".join(lines) + "\n").encode() + sent
            return self.send_body(body, 200, "text/plain")
        return self.send_body(b"not found", 404, "text/plain")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = route


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


def serve(server):
    server.serve_forever()


def main():
    plain = Server(("127.0.0.1", 0), Handler)
    tls = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(HERE, "peer.crt"), os.path.join(HERE, "peer.key"))
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    for server in (plain, tls):
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    print(plain.server_address[1], tls.server_address[1], flush=True)
    sys.stdin.read()  # ends when the test closes the pipe


if __name__ == "__main__":
    main()
