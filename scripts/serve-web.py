#!/usr/bin/python3
"""Serves the web program's site folder on 127.0.0.1 until Ctrl+C.

    scripts/serve-web.py SITE_DIR [PORT]

PORT 0 takes a free port; the first line printed names the address either way. Files go
out gzip-compressed to a browser that accepts it (the .wasm and the script shrink to about a
third), .wasm as application/wasm (which streaming compilation needs), and each with an ETag
and `Cache-Control: no-cache`: a reload asks again and gets 304 Not Modified for what has not
changed, so a rebuilt program is what the next reload gets without refetching the rest.

A burst of connections waits in a listen queue of 4,096 rather than Python's 5 (beyond it the
kernel drops them unanswered), and a client that stops sending midway through a request, or
keeps an idle connection, is dropped after REQUEST_TIMEOUT seconds rather than holding a thread.
"""
import functools
import gzip
import hashlib
import http.server
import os
import sys
import threading

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
}
# Images are compressed already: gzip would only cost time.
STORED_AS_IS = {".png", ".ico"}
# Seconds that a connection may stay silent, in the middle of a request or between two.
REQUEST_TIMEOUT = 10


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip: named (or *) with a q above 0."""
    offered = {}
    for part in (header or "").split(","):
        name, *params = [p.strip() for p in part.split(";")]
        q = 1.0
        for p in params:
            if p.lower().startswith("q="):
                try:
                    q = float(p[2:])
                except ValueError:
                    q = 0.0
        if name:
            offered[name.lower()] = q
    return offered.get("gzip", offered.get("x-gzip", offered.get("*", 0.0))) > 0


def matches(if_none_match, etag):
    """If-None-Match's weak comparison: the tag listed, with or without W/, or *."""
    tags = [t.strip() for t in if_none_match.split(",")]
    return "*" in tags or etag in (t[2:] if t.startswith("W/") else t for t in tags)


class Representations:
    """A file's bytes as sent, plain and gzipped, with their tags; made again when the file
    changes (its size or modification time)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.made = {}

    def get(self, path, compress):
        stat = os.stat(path)
        key = (path, compress)
        stamp = (stat.st_mtime_ns, stat.st_size)
        with self.lock:
            hit = self.made.get(key)
            if hit and hit[0] == stamp:
                return hit[1]
        with open(path, "rb") as f:
            body = f.read()
        # mtime=0: the same file gives the same bytes, and so the same tag, every time
        if compress:
            body = gzip.compress(body, compresslevel=9, mtime=0)
        tag = hashlib.sha256(body).hexdigest()[:32]
        made = (body, f'"{tag}-gz"' if compress else f'"{tag}"')
        with self.lock:
            self.made[key] = (stamp, made)
        return made


class Handler(http.server.SimpleHTTPRequestHandler):
    representations = Representations()
    timeout = REQUEST_TIMEOUT

    def do_GET(self):
        self.send(head_only=False)

    def do_HEAD(self):
        self.send(head_only=True)

    def send(self, head_only):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                self.send_response(301)
                self.send_header("Location", self.path.split("?", 1)[0] + "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "not found")
            return
        ext = os.path.splitext(path)[1].lower()
        compress = ext not in STORED_AS_IS and accepts_gzip(self.headers.get("Accept-Encoding"))
        body, etag = self.representations.get(path, compress)
        if matches(self.headers.get("If-None-Match", ""), etag):
            self.send_response(304)
            self.validators(etag, ext)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        if compress:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.validators(etag, ext)
        self.end_headers()
        if not head_only:
            self.wfile.write(body)

    def validators(self, etag, ext):
        self.send_header("ETag", etag)
        self.send_header("Cache-Control", "no-cache")
        if ext not in STORED_AS_IS:
            self.send_header("Vary", "Accept-Encoding")

    def log_message(self, format, *args):  # one line per request is noise here
        pass


class Server(http.server.ThreadingHTTPServer):
    # the kernel caps it at net.core.somaxconn
    request_queue_size = 4096


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
    handler = functools.partial(Handler, directory=site)
    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError as error:
        sys.exit(f"Cannot listen on 127.0.0.1:{port}: {error.strerror}. Try --port N.")
    port = server.server_address[1]
    print(f"ProductDemo is served at http://127.0.0.1:{port}/ (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
