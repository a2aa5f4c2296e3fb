#!/usr/bin/env python3
"""Demo Larkspan dashboard: a small HTTPS server for local runs and end-to-end tests.

Serves /dashboard (a realistic page that sets a cookie on the first visit and
shows whether it came back) and, for tests:
  GET  /__requests   every request received, as a JSON list (method, path, cookie)
  POST /__report     a page posts what it saw (a JSON object)
  GET  /__reports    the reports received, as a JSON list
  POST /__command    queue a command for the dashboard page (a JSON object with "name")
  GET  /__command    long-polled by the page: ?after=<id> answers the next newer command

Prints "ready <port>" on standard output once it is listening.
"""

import argparse
import html
import http.server
import json
import os
import secrets
import socket
import string
import sys
import urllib.parse
from http import HTTPStatus
from http.cookies import CookieError, SimpleCookie
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from certificate import CertificateError, ensure_certificate  # noqa: E402
from records import Records  # noqa: E402
from serving import TlsThreadingServer, serve_until_stopped, tls_server_context  # noqa: E402

DEFAULT_PORT = 47443
DEFAULT_CERT_DIR = Path.home() / ".cache" / "larkspan-dashboard"
PAGE_DIR = Path(__file__).resolve().parent / "page"

SESSION_COOKIE = "larkspan_demo_session"
SESSION_COOKIE_MAX_AGE = 365 * 24 * 3600
COOKIE_RETURNED_TEXT = "Session cookie: sent back by this browser"
COOKIE_NEW_TEXT = "Session cookie: new visit, cookie set now"

MAX_BODY_BYTES = 64 * 1024
MAX_DISCARDED_BYTES = 1024 * 1024
COMMAND_POLL_SECONDS = 20
CONNECTION_IDLE_SECONDS = 30

# Inspection endpoints are left out of the request log so that polling them
# does not bury the page's own requests.
UNRECORDED = {("GET", "/__requests"), ("GET", "/__reports")}

STATIC_FILES = {
    "/static/dashboard.css": ("dashboard.css", "text/css; charset=utf-8"),
    "/static/dashboard.js": ("dashboard.js", "text/javascript; charset=utf-8"),
}


def load_page_files():
    """Reads the page's files once, at start, so a running server never reads disk."""
    template = string.Template((PAGE_DIR / "dashboard.html").read_text(encoding="utf-8"))
    static = {
        path: ((PAGE_DIR / name).read_bytes(), content_type)
        for path, (name, content_type) in STATIC_FILES.items()
    }
    return template, static


def session_cookie_of(cookie_header):
    """The session cookie's value from a Cookie header, or None."""
    if not cookie_header:
        return None
    jar = SimpleCookie()
    try:
        jar.load(cookie_header)
    except CookieError:
        return None
    morsel = jar.get(SESSION_COOKIE)
    return morsel.value if morsel else None


class DashboardHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LarkspanDemoDashboard/1"
    timeout = CONNECTION_IDLE_SECONDS

    # --- plumbing -----------------------------------------------------------

    @property
    def app(self):
        return self.server.app

    def log_message(self, format, *args):  # noqa: A002 - signature is http.server's
        if self.app.verbose:
            super().log_message(format, *args)

    def split_path(self):
        parsed = urllib.parse.urlsplit(self.path)
        return parsed.path, urllib.parse.parse_qs(parsed.query)

    def record(self):
        path, _ = self.split_path()
        if (self.command, path) not in UNRECORDED:
            self.app.records.add_request(
                self.command, self.path, self.headers.get("Cookie"), self.headers.get("User-Agent"))

    def send_body(self, status, body, content_type, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra_headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, status, value):
        self.send_body(status, json.dumps(value).encode("utf-8"), "application/json")

    def send_problem(self, status, message):
        self.send_json(status, {"error": message})

    def discard_body(self):
        """Reads and drops a body that will not be used. Closing with unread data
        would reset the connection and lose the error answer on its way out."""
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = 0
        if length <= 0:
            return
        if length > MAX_DISCARDED_BYTES:
            self.close_connection = True
            return
        while length > 0:
            chunk = self.rfile.read(min(length, 65536))
            if not chunk:
                break
            length -= len(chunk)

    def read_json_object(self):
        """The request body as a JSON object, or None after answering with an error."""
        try:
            length = int(self.headers.get("Content-Length", ""))
        except ValueError:
            self.close_connection = True
            self.send_problem(HTTPStatus.LENGTH_REQUIRED, "a Content-Length header is required")
            return None
        if length < 0 or length > MAX_BODY_BYTES:
            self.discard_body()
            self.send_problem(HTTPStatus.REQUEST_ENTITY_TOO_LARGE,
                              f"the body must be at most {MAX_BODY_BYTES} bytes")
            return None
        raw = self.rfile.read(length)
        try:
            value = json.loads(raw.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            self.send_problem(HTTPStatus.BAD_REQUEST, f"the body is not JSON: {error}")
            return None
        if not isinstance(value, dict):
            self.send_problem(HTTPStatus.BAD_REQUEST, "the body must be a JSON object")
            return None
        return value

    # --- routes -------------------------------------------------------------

    def do_GET(self):  # noqa: N802 - name fixed by http.server
        self.record()
        path, query = self.split_path()
        route = self.GET_ROUTES.get(path)
        if route is not None:
            route(self, query)
        elif path in self.app.static:
            body, content_type = self.app.static[path]
            self.send_body(HTTPStatus.OK, body, content_type)
        elif path == "/":
            self.send_response(HTTPStatus.FOUND)
            self.send_header("Location", "/dashboard")
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_body(HTTPStatus.NOT_FOUND, b"not found\n", "text/plain; charset=utf-8")

    do_HEAD = do_GET

    def do_POST(self):  # noqa: N802 - name fixed by http.server
        self.record()
        path, _ = self.split_path()
        route = self.POST_ROUTES.get(path)
        if route is None:
            self.discard_body()
            self.send_problem(HTTPStatus.NOT_FOUND, "no such endpoint")
            return
        value = self.read_json_object()
        if value is not None:
            route(self, value)

    def get_dashboard(self, _query):
        returned = session_cookie_of(self.headers.get("Cookie")) is not None
        page = self.app.template.substitute(
            cookie_returned="true" if returned else "false",
            cookie_status_text=html.escape(COOKIE_RETURNED_TEXT if returned else COOKIE_NEW_TEXT),
            command_base=str(self.app.records.last_command_id()),
        )
        headers = []
        if not returned:
            headers.append(("Set-Cookie",
                            f"{SESSION_COOKIE}={secrets.token_hex(16)}; Max-Age={SESSION_COOKIE_MAX_AGE}; "
                            "Path=/; Secure; HttpOnly; SameSite=Lax"))
        self.send_body(HTTPStatus.OK, page.encode("utf-8"), "text/html; charset=utf-8", headers)

    def get_requests(self, _query):
        self.send_json(HTTPStatus.OK, self.app.records.requests())

    def get_reports(self, _query):
        self.send_json(HTTPStatus.OK, self.app.records.reports())

    def get_command(self, query):
        try:
            after = int(query.get("after", ["0"])[0])
        except ValueError:
            self.send_problem(HTTPStatus.BAD_REQUEST, "after must be a whole number")
            return
        command = self.app.records.wait_for_command_after(after, COMMAND_POLL_SECONDS)
        if command is None:
            self.send_response(HTTPStatus.NO_CONTENT)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_json(HTTPStatus.OK, command)

    def post_report(self, value):
        self.send_json(HTTPStatus.OK, {"seq": self.app.records.add_report(value)})

    def post_command(self, value):
        if not isinstance(value.get("name"), str):
            self.send_problem(HTTPStatus.BAD_REQUEST, "a command needs a text \"name\"")
            return
        self.send_json(HTTPStatus.OK, {"id": self.app.records.add_command(value)})

    GET_ROUTES = {
        "/dashboard": get_dashboard,
        "/__requests": get_requests,
        "/__reports": get_reports,
        "/__command": get_command,
    }
    POST_ROUTES = {
        "/__report": post_report,
        "/__command": post_command,
    }


class DashboardServer(TlsThreadingServer):
    """One listening socket of the dashboard; its handlers reach the shared app."""

    def __init__(self, address, app, family):
        self.app = app
        super().__init__(address, family, DashboardHandler, app.tls_context, CONNECTION_IDLE_SECONDS, app.verbose)


class DashboardApp:
    """The shared state of every listening socket: page files, TLS context, records."""

    def __init__(self, cert_paths, verbose):
        self.template, self.static = load_page_files()
        self.records = Records()
        self.verbose = verbose
        self.tls_context = tls_server_context(cert_paths)


def listen(app, host, port):
    """Binds 127.0.0.1 (and ::1 when the machine has it) for "localhost", else host.

    Returns the servers and the port they share (useful with port 0)."""
    servers = []
    if host == "localhost":
        servers.append(DashboardServer(("127.0.0.1", port), app, socket.AF_INET))
        port = servers[0].server_address[1]
        try:
            servers.append(DashboardServer(("::1", port), app, socket.AF_INET6))
        except OSError:
            pass  # no IPv6 loopback here; "localhost" then means 127.0.0.1 alone
    else:
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        servers.append(DashboardServer((host, port), app, family))
        port = servers[0].server_address[1]
    return servers, port


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Demo Larkspan dashboard (HTTPS).")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help=f"port to listen on (default {DEFAULT_PORT}; 0 picks a free one)")
    parser.add_argument("--host", default="localhost",
                        help="address to listen on (default localhost: 127.0.0.1 and ::1)")
    parser.add_argument("--cert-dir", type=Path, default=DEFAULT_CERT_DIR,
                        help=f"folder of cert.pem and key.pem, made on first use (default {DEFAULT_CERT_DIR})")
    parser.add_argument("--make-cert-only", action="store_true",
                        help="write the certificate if missing, print its path and exit")
    parser.add_argument("--parent-pid", type=int, default=None,
                        help="exit by itself when this process ends")
    parser.add_argument("--verbose", action="store_true", help="log every request on standard error")
    arguments = parser.parse_args(argv)
    if not 0 <= arguments.port <= 65535:
        parser.error("--port must be between 0 and 65535")
    return arguments


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        cert_paths = ensure_certificate(arguments.cert_dir)
    except (CertificateError, OSError) as error:
        print(f"dashboard: cannot prepare the certificate: {error}", file=sys.stderr)
        return 1
    if arguments.make_cert_only:
        print(cert_paths.cert, flush=True)
        return 0

    app = DashboardApp(cert_paths, arguments.verbose)
    try:
        servers, port = listen(app, arguments.host, arguments.port)
    except OSError as error:
        print(f"dashboard: cannot listen on {arguments.host}:{arguments.port}: {error}", file=sys.stderr)
        return 1

    serve_until_stopped(servers, port, arguments.parent_pid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
