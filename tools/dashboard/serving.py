"""Running a set of listening servers until a signal or the parent's end stops them."""

import signal
import threading

from watchdog import start_watchdog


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
