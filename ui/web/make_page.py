#!/usr/bin/env python3
"""Writes the site's index.html from ui/web/index.html as a browser needs it: with the main
form's window in it (FIRST_WINDOW, as make_first_window.mjs writes it), without the comments
and the indentation that are there for its readers, its scripts shortened by terser.

    make_page.py TERSER SOURCE FIRST_WINDOW OUTPUT
"""
import json
import os
import re
import subprocess
import sys


def main(terser, source, first_window, output):
    with open(source, encoding="utf-8") as f:
        page = f.read()
    with open(first_window, encoding="utf-8") as f:
        window = json.load(f)
    for marker, part in (("<!--#first-window-style-->", window["head"]),
                         ("<!--#first-window-->", window["body"])):
        if page.count(marker) != 1:
            sys.exit(f"make_page.py: {source} must hold {marker} once")
        page = page.replace(marker, part)
    page = re.sub(r"<!--.*?-->\n?", "", page, flags=re.S)

    def shorten(match):
        env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
        script = subprocess.run([terser, "--compress", "--mangle", "--ecma", "2017"],
                                input=match.group(1), capture_output=True, text=True,
                                env=env, check=True).stdout
        return "<script>" + script.strip() + "</script>"

    page = re.sub(r"<script>(.*?)</script>", shorten, page, flags=re.S)
    page = re.sub(r"^[ \t]+", "", page, flags=re.M)
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main(*sys.argv[1:])
