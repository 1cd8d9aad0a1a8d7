#!/usr/bin/env python3
"""Serves the web build's site to the local network and prints the addresses to open.

    python3 tools/web/serve.py SITE [PORT]

A phone on the same network opens the printed http://ADDRESS:PORT/. (Browsers keep the service
worker, and with it offline play, and the screen wake lock to secure pages: https, or
http://localhost on the machine itself.)
"""
import http.server
import socket
import sys
from functools import partial


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}

    def end_headers(self):
        # The page and the worker are looked at afresh each time; the build's files carry its id.
        if self.path.split("?")[0].endswith((".html", "/", "sw.js", ".webmanifest")):
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def addresses():
    found = set()
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("10.255.255.255", 1))  # no packet is sent; it only picks the outgoing address
            found.add(s.getsockname()[0])
    except OSError:
        pass
    return sorted(found - {"0.0.0.0"}) or ["127.0.0.1"]


def main():
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = http.server.ThreadingHTTPServer(("0.0.0.0", port), partial(Handler, directory=site))
    print(f"Serving {site}")
    print(f"  on this machine: http://localhost:{server.server_port}/")
    for a in addresses():
        print(f"  on a phone on the same network: http://{a}:{server.server_port}/")
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
