"""HTTPS servers for local tools: TLS on each connection's own thread, and
running a set of listening servers until a signal or the parent's end stops them."""

import http.server
import signal
import ssl
import threading

from watchdog import start_watchdog


TLS_HANDSHAKE_SECONDS = 10


def tls_server_context(cert_paths):
    """A server-side TLS context (TLS 1.2 or later) with the certificate and key."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert_paths.cert, cert_paths.key)
    return context


class TlsThreadingServer(http.server.ThreadingHTTPServer):
    """Serves each connection on its own thread, TLS handshake included, so a
    slow or broken client never stalls the accept loop."""

    daemon_threads = True

    def __init__(self, address, family, handler, tls_context, idle_seconds=None, verbose=False):
        self.address_family = family
        self.tls_context = tls_context
        self.idle_seconds = idle_seconds
        self.verbose = verbose
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        request.settimeout(TLS_HANDSHAKE_SECONDS)
        try:
            tls = self.tls_context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            tls.settimeout(self.idle_seconds)
            super().finish_request(tls, client_address)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        # Clients that hang up mid-answer (a page navigating away) are normal
        # here and not worth a traceback.
        if self.verbose:
            super().handle_error(request, client_address)


def serve_until_stopped(servers, port, parent_pid=None):
    """Serves on every server, prints "ready <port>", and returns once stopped."""
    stop = threading.Event()
    for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signal_number, lambda *_: stop.set())
    if parent_pid is not None:
        start_watchdog(parent_pid, stop.set)
    for server in servers:
        threading.Thread(target=server.serve_forever, name="serve", daemon=True).start()
    print(f"ready {port}", flush=True)

    # Wait in short steps: Python runs signal handlers only between them.
    while not stop.wait(0.5):
        pass
    for server in servers:
        server.shutdown()
        server.server_close()
