#!/usr/bin/python3
"""A stand-in HTTP proxy for tests: answers every plain-HTTP request it is
sent with a small page naming the address, and prints each request line.

  recording_proxy.py

Prints "ready PORT" once it listens on 127.0.0.1, then one line per request
("GET http://host/path HTTP/1.1"), and runs until it is ended.
"""

import html
import http.server
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the standard library's name)
        print(self.requestline, flush=True)
        body = f"<!doctype html><title>via proxy</title><p>{html.escape(self.path)}</p>".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *_):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(f"ready {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
