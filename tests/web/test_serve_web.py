#!/usr/bin/python3
"""./run.sh --web's server (scripts/serve-web.py), started as run.sh starts it, on a free
port, over a small site of its own: compression when asked, the validators, the types,
nothing served beyond 127.0.0.1 and the site folder, a burst of connections all answered, and
a client that stops midway through a request dropped.

    /usr/bin/python3 tests/web/test_serve_web.py [unittest arguments]
"""
import gzip
import http.client
import os
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "scripts", "serve-web.py")

PAGE = ("<!DOCTYPE html><title>FrmMain</title>" + "<p>产品名称：数控车床001</p>" * 200).encode()
# A module's header and a body that compresses, as a real program's does
WASM = b"\0asm\1\0\0\0" + bytes(range(256)) * 64
SCRIPT = b"var Module = {};\n" * 500
ICON = b"\x89PNG\r\n\x1a\n" + os.urandom(2000)


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="serve-web-test.")
        cls.site = os.path.join(cls.root, "site")
        os.mkdir(cls.site)
        # beside the site: what no request may reach
        with open(os.path.join(cls.root, "outside.txt"), "w") as f:
            f.write("not for the browser\n")
        for name, body in (("index.html", PAGE), ("ProductDemo.wasm", WASM),
                           ("ProductDemo.js", SCRIPT), ("MAINICON-32.png", ICON)):
            with open(os.path.join(cls.site, name), "wb") as f:
                f.write(body)
        os.mkdir(os.path.join(cls.site, "sub"))
        with open(os.path.join(cls.site, "sub", "index.html"), "wb") as f:
            f.write(PAGE)
        cls.server = subprocess.Popen([sys.executable, SERVER, cls.site, "0"],
                                      stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        prefix = "ProductDemo is served at http://127.0.0.1:"
        if not line.startswith(prefix):
            cls.server.kill()
            raise RuntimeError(f"the server did not start: {line!r}")
        cls.port = int(line[len(prefix):].split("/", 1)[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def get(self, path, method="GET", **headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, headers=headers)
            response = connection.getresponse()
            return response, response.read()
        finally:
            connection.close()

    def test_each_file_as_sent(self):
        # path, Accept-Encoding, type, compressed, the bytes once decoded
        cases = [
            ("/", "gzip, deflate, br", "text/html; charset=utf-8", True, PAGE),
            ("/index.html", None, "text/html; charset=utf-8", False, PAGE),
            ("/ProductDemo.wasm", "gzip", "application/wasm", True, WASM),
            ("/ProductDemo.wasm", "br;q=1.0, gzip;q=0", "application/wasm", False, WASM),
            ("/ProductDemo.wasm", "identity", "application/wasm", False, WASM),
            ("/ProductDemo.js", "*", "text/javascript; charset=utf-8", True, SCRIPT),
            ("/ProductDemo.js", "GZIP;q=0.5", "text/javascript; charset=utf-8", True, SCRIPT),
            ("/MAINICON-32.png", "gzip", "image/png", False, ICON),
            ("/sub/", "gzip", "text/html; charset=utf-8", True, PAGE),
        ]
        for path, accept, kind, compressed, body in cases:
            with self.subTest(path=path, accept=accept):
                headers = {"Accept-Encoding": accept} if accept else {}
                response, sent = self.get(path, **headers)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), kind)
                self.assertEqual(response.getheader("Content-Encoding"), "gzip" if compressed else None)
                self.assertEqual(int(response.getheader("Content-Length")), len(sent))
                self.assertEqual(gzip.decompress(sent) if compressed else sent, body)
                if compressed:
                    self.assertLess(len(sent), len(body) / 2, "gzip did not make it smaller")
                self.assertEqual(response.getheader("Cache-Control"), "no-cache")
                self.assertRegex(response.getheader("ETag") or "", r'^"[^"]+"$')
                if path != "/MAINICON-32.png":
                    self.assertEqual(response.getheader("Vary"), "Accept-Encoding")

    def test_a_reload_revalidates(self):
        for accept in ("gzip", "identity"):
            with self.subTest(accept=accept):
                first, _ = self.get("/ProductDemo.wasm", **{"Accept-Encoding": accept})
                etag = first.getheader("ETag")
                # the same tag on every load, another for the other encoding
                again, _ = self.get("/ProductDemo.wasm", **{"Accept-Encoding": accept})
                self.assertEqual(again.getheader("ETag"), etag)
                other = "identity" if accept == "gzip" else "gzip"
                self.assertNotEqual(self.get("/ProductDemo.wasm", **{"Accept-Encoding": other})[0]
                                    .getheader("ETag"), etag)
                for asked in (etag, f"W/{etag}", f'"other", {etag}', "*"):
                    response, body = self.get("/ProductDemo.wasm", **{"Accept-Encoding": accept,
                                                                      "If-None-Match": asked})
                    self.assertEqual(response.status, 304, asked)
                    self.assertEqual(body, b"")
                    self.assertEqual(response.getheader("ETag"), etag)
                    self.assertEqual(response.getheader("Cache-Control"), "no-cache")
                response, body = self.get("/ProductDemo.wasm", **{"Accept-Encoding": accept,
                                                                  "If-None-Match": '"other"'})
                self.assertEqual(response.status, 200)
                self.assertTrue(body)

    def test_a_rebuilt_file_gets_a_new_tag(self):
        path = os.path.join(self.site, "rebuilt.js")
        with open(path, "wb") as f:
            f.write(b"var version = 1;\n" * 100)
        first, _ = self.get("/rebuilt.js", **{"Accept-Encoding": "gzip"})
        with open(path, "wb") as f:
            f.write(b"var version = 2;\n" * 100)
        os.utime(path, ns=(os.stat(path).st_atime_ns, os.stat(path).st_mtime_ns + 10**9))
        response, body = self.get("/rebuilt.js", **{"Accept-Encoding": "gzip",
                                                    "If-None-Match": first.getheader("ETag")})
        self.assertEqual(response.status, 200, "a reload kept the old program")
        self.assertEqual(gzip.decompress(body), b"var version = 2;\n" * 100)
        self.assertNotEqual(response.getheader("ETag"), first.getheader("ETag"))

    def test_head_sends_the_headers_alone(self):
        get, body = self.get("/ProductDemo.js", **{"Accept-Encoding": "gzip"})
        head, nothing = self.get("/ProductDemo.js", method="HEAD", **{"Accept-Encoding": "gzip"})
        self.assertEqual(head.status, 200)
        self.assertEqual(nothing, b"")
        for name in ("Content-Type", "Content-Encoding", "Content-Length", "ETag"):
            self.assertEqual(head.getheader(name), get.getheader(name), name)

    def test_nothing_outside_the_site(self):
        for path in ("/missing.js", "/../outside.txt", "/%2e%2e/outside.txt", "/sub/../../outside.txt",
                     "/%2e%2e/%2e%2e/etc/passwd"):
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0].status, 404)
        response, _ = self.get("/sub")
        self.assertEqual(response.status, 301)
        self.assertEqual(response.getheader("Location"), "/sub/")

    def test_only_on_127_0_0_1(self):
        # another loopback address of this machine, which a server bound to 127.0.0.1 alone
        # does not answer
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.2", self.port), timeout=5).close()

    def test_a_burst_is_all_answered(self):
        # 2,000 connections opened at once, each sending its request as soon as it is
        # connected; every one must get its whole answer.
        count = 2000
        request = b"GET /ProductDemo.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
        selector = selectors.DefaultSelector()
        received = {}
        for _ in range(count):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", self.port))
            selector.register(s, selectors.EVENT_WRITE)
            received[s] = b""
        deadline = time.monotonic() + 40
        open_ = count
        while open_ and time.monotonic() < deadline:
            for key, events in selector.select(timeout=1):
                s = key.fileobj
                if events & selectors.EVENT_WRITE:
                    try:
                        s.sendall(request)
                    except OSError:
                        selector.unregister(s)
                        s.close()
                        open_ -= 1
                        continue
                    selector.modify(s, selectors.EVENT_READ)
                    continue
                try:
                    chunk = s.recv(65536)
                except OSError:
                    chunk = b""
                if chunk:
                    received[s] += chunk
                else:
                    selector.unregister(s)
                    s.close()
                    open_ -= 1
        for s in list(selector.get_map().values()):
            s.fileobj.close()
        selector.close()
        complete = sum(1 for answer in received.values()
                       if answer.startswith(b"HTTP/1.0 200") and answer.endswith(SCRIPT))
        self.assertEqual(complete, count, f"{count - complete} of {count} connections went unanswered")

    def test_half_a_request_is_dropped(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=30) as s:
            s.sendall(b"GET /ProductDemo.js HTTP/1.1\r\nHost: x\r\n")
            started = time.monotonic()
            # the server closes the connection without an answer once the limit has passed
            self.assertEqual(s.recv(100), b"")
            waited = time.monotonic() - started
        self.assertLess(waited, 20)
        # and still answers the others
        self.assertEqual(self.get("/ProductDemo.js")[0].status, 200)


if __name__ == "__main__":
    unittest.main(verbosity=2)
