#!/usr/bin/env python3
"""A small HTTPS server of fixed test pages: the remote origin of the in-process GUI tests.

    python3 tools/testpages/server.py --cert-dir DIR [--port 0] [--parent-pid PID]

Serves the files of pages/ under their own names (nothing else, no listing),
with "Cache-Control: no-store". The certificate is the demo dashboard's kind:
self-signed for localhost, made in DIR on first use. Prints "ready <port>" on
standard output once it listens; ends on SIGTERM or when PID ends.
"""

import argparse
import http.server
import socket
import sys
from http import HTTPStatus
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "dashboard"))

from certificate import CertificateError, ensure_certificate  # noqa: E402
from serving import TlsThreadingServer, serve_until_stopped, tls_server_context  # noqa: E402

PAGE_DIR = HERE / "pages"
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
}


def load_pages():
    """Every page file, read once at start: path -> (bytes, content type)."""
    pages = {}
    for file in sorted(PAGE_DIR.iterdir()):
        if file.suffix in CONTENT_TYPES:
            pages["/" + file.name] = (file.read_bytes(), CONTENT_TYPES[file.suffix])
    return pages


class PageHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LarkspanTestPages/1"

    def log_message(self, format, *args):  # noqa: A002 - signature is http.server's
        pass

    def do_GET(self):  # noqa: N802 - name fixed by http.server
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        body, content_type = self.server.pages.get(path, (b"not found\n", "text/plain; charset=utf-8"))
        status = HTTPStatus.OK if path in self.server.pages else HTTPStatus.NOT_FOUND
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_HEAD = do_GET


class TlsServer(TlsThreadingServer):
    def __init__(self, address, family, pages, tls_context):
        self.pages = pages
        super().__init__(address, family, PageHandler, tls_context)


def listen(port, pages, tls_context):
    """127.0.0.1, and ::1 on the same port when the machine has it ("localhost")."""
    servers = [TlsServer(("127.0.0.1", port), socket.AF_INET, pages, tls_context)]
    port = servers[0].server_address[1]
    try:
        servers.append(TlsServer(("::1", port), socket.AF_INET6, pages, tls_context))
    except OSError:
        pass
    return servers, port


def main(argv=None):
    parser = argparse.ArgumentParser(description="HTTPS server of the GUI tests' remote pages.")
    parser.add_argument("--cert-dir", type=Path, required=True, help="folder of cert.pem and key.pem")
    parser.add_argument("--port", type=int, default=0, help="port (default 0: a free one)")
    parser.add_argument("--parent-pid", type=int, default=None, help="exit when this process ends")
    arguments = parser.parse_args(argv)

    try:
        cert_paths = ensure_certificate(arguments.cert_dir)
    except (CertificateError, OSError) as error:
        print(f"testpages: cannot prepare the certificate: {error}", file=sys.stderr)
        return 1
    tls_context = tls_server_context(cert_paths)
    try:
        servers, port = listen(arguments.port, load_pages(), tls_context)
    except OSError as error:
        print(f"testpages: cannot listen on port {arguments.port}: {error}", file=sys.stderr)
        return 1

    serve_until_stopped(servers, port, arguments.parent_pid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
