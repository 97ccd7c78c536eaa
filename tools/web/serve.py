#!/usr/bin/env python3
"""Serves the browser game: serve.py SITE_DIR [PORT] [ADDRESS]. On 127.0.0.1 unless another
address is given on purpose (then anyone who can reach that address can load the game)."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
                      ".webmanifest": "application/manifest+json", ".json": "application/json", "": "application/octet-stream"}

    def end_headers(self):
        # the page and its service worker are looked at again on each visit; the worker keeps the files
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if "-q" not in sys.argv:
            super().log_message(fmt, *args)


def main():
    args = [a for a in sys.argv[1:] if a != "-q"]
    site = args[0]
    port = int(args[1]) if len(args) > 1 else 8080
    address = args[2] if len(args) > 2 else "127.0.0.1"
    server = http.server.ThreadingHTTPServer((address, port), functools.partial(Handler, directory=site))
    print("nightlatch: serving %s on http://%s:%d/" % (site, address, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
