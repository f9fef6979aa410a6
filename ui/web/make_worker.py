#!/usr/bin/env python3
"""Stamps the site's build into its page and writes its service worker, once the rest of the
site is built.

    make_worker.py WORKER_SOURCE SITE

The build's id is the hash of its script and WebAssembly, the two that must come from one
build. The page asks for both by URLs that carry the id (ProductDemo.js?v=ID), so that no
cache, the browser's or the worker's, can hand it another build's file; the worker
(SITE/sw.js) gets the id and each file's SHA-256, and keeps exactly that set.
"""
import hashlib
import os
import re
import sys

# What the worker keeps besides the page, the script and the WebAssembly.
ASSETS = ("MAINICON-32.png", "manifest.json", "MAINICON-192.png", "MAINICON-512.png",
          "MAINICON-maskable-512.png")


def read(site, name):
    with open(os.path.join(site, name), "rb") as f:
        return f.read()


def main(worker_source, site):
    program = {name: read(site, name) for name in ("ProductDemo.js", "ProductDemo.wasm")}
    build = hashlib.sha256(program["ProductDemo.js"] + b"\0" + program["ProductDemo.wasm"]).hexdigest()[:16]

    page_path = os.path.join(site, "index.html")
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    stamped = {}

    def stamp(match):
        stamped[match.group(2)] = True
        return f"{match.group(1)}ProductDemo.{match.group(2)}?v={build}{match.group(1)}"

    page = re.sub(r"""(["'])ProductDemo\.(js|wasm)\1""", stamp, page)
    if set(stamped) != {"js", "wasm"}:
        sys.exit(f"{page_path}: found no URL of ProductDemo.js or ProductDemo.wasm to stamp the build into")
    with open(page_path, "w", encoding="utf-8") as f:
        f.write(page)

    # The page is checked by the build it names, not by its bytes: a host may add to it.
    files = {"index.html": None}
    for name, body in program.items():
        files[f"{name}?v={build}"] = hashlib.sha256(body).hexdigest()
    for name in ASSETS:
        files[name] = hashlib.sha256(read(site, name)).hexdigest()

    with open(worker_source, encoding="utf-8") as f:
        worker = f.read()
    table = "{\n" + "".join(f"  '{name}': {'null' if digest is None else repr(digest)},\n"
                            for name, digest in files.items()) + "}"
    worker, builds = re.subn(r"^var BUILD = '';$", f"var BUILD = '{build}';", worker, flags=re.M)
    worker, tables = re.subn(r"^var FILES = \{\};$", lambda _: f"var FILES = {table};", worker, flags=re.M)
    if builds != 1 or tables != 1:
        sys.exit(f"{worker_source}: no `var BUILD = '';` and `var FILES = {{}};` to fill in")
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip())
    main(*sys.argv[1:])
