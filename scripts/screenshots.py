#!/usr/bin/python3
"""Pictures of the programs, as they look on screen: run by scripts/screenshots.sh.

    /usr/bin/python3 scripts/screenshots.py --linux build/ProductDemo
        --windows build-win32/ProductDemo.exe --out build/screenshots
        [--web-shots build/screenshots] [--docs docs]

For each program and each density (96 and 144 dpi) the main window as it starts and the
product window opened from it, each with the window manager's frame: NAME-DPIdpi-main.png and
NAME-DPIdpi-product.png. Then side-by-side-DPIdpi.png, the Linux program beside the Windows
one and, with --web-shots, the web program's windows beside them (tests/web/screenshot.mjs
takes those). With --docs, the side-by-side pictures again, small enough to commit:
programs.png (96 dpi) and programs-144dpi.png.
"""

import argparse
import os
import shutil
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

# The X11 desktop that the end-to-end tests drive (Xvfb, openbox, Wine) serves the pictures too.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xdesktop import MAIN_BUTTON, Display, Program, wait_for  # noqa: E402

DENSITIES = (96, 144)
GAP = 16
BACKGROUND = (255, 255, 255)
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def capture(display, windows, path):
    """The screen around the windows' frames, once it has stopped changing, written to path."""
    frames = [display.frame(w) for w in windows]
    box = (min(f[0] for f in frames), min(f[1] for f in frames),
           max(f[0] + f[2] for f in frames), max(f[1] + f[3] for f in frames))
    shot = os.path.join(os.path.dirname(path), ".screen.png")
    previous = None

    def still():
        nonlocal previous
        with Image.open(display.screenshot(shot)) as screen:
            image = screen.convert("RGB").crop(box)
        same = previous is not None and image.tobytes() == previous.tobytes()
        previous = image
        return same

    # a repaint still under way shows as a difference between two pictures in a row
    wait_for(still, "the screen has stopped changing")
    os.remove(shot)
    previous.save(path)
    return path


def shoot(name, program, dpi, out):
    """The program's two windows at dpi: returns the paths of the main and the product picture."""
    scratch = tempfile.mkdtemp(prefix="screenshots.")
    display = Display(dpi, scratch, wine=program.lower().endswith(".exe"))
    run = None
    try:
        run = Program(display, program)
        main = run.main_window()
        # the pointer out of the way, so that no control shows it hovering
        display.xdotool("mousemove", "0", "0")
        main_shot = capture(display, [main], os.path.join(out, f"{name}-{dpi}dpi-main.png"))
        display.click(main, MAIN_BUTTON)
        product = run.wait_windows(2)[1]
        display.wait_settled(product)
        display.xdotool("mousemove", "0", "0")
        product_shot = capture(display, [product],
                               os.path.join(out, f"{name}-{dpi}dpi-product.png"))
        return main_shot, product_shot
    finally:
        if run is not None:
            run.kill()
        display.close()
        shutil.rmtree(scratch, ignore_errors=True)


def side_by_side(columns, path):
    """columns: (caption, [picture, ...]); each column's pictures one below the other."""
    font = ImageFont.truetype(FONT, 15) if os.path.exists(FONT) else ImageFont.load_default()
    images = [(caption, [Image.open(p) for p in pictures]) for caption, pictures in columns]
    caption_height = 28
    widths = [max(i.width for i in column) for _, column in images]
    height = caption_height + max(sum(i.height for i in column) + GAP * (len(column) - 1)
                                  for _, column in images)
    sheet = Image.new("RGB", (sum(widths) + GAP * (len(widths) + 1), height + GAP), BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    x = GAP
    for (caption, column), width in zip(images, widths):
        draw.text((x, 6), caption, fill=(0, 0, 0), font=font)
        y = caption_height
        for image in column:
            sheet.paste(image, (x, y))
            y += image.height + GAP
        x += width + GAP
    sheet.save(path)
    return path


def small_copy(picture, path):
    """A copy with a palette of its own: screenshots have few colours, and PNG packs them well."""
    with Image.open(picture) as image:
        image.convert("RGB").quantize(colors=128, method=Image.Quantize.MEDIANCUT,
                                      dither=Image.Dither.NONE).save(path, optimize=True)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--web-shots",
                        help="folder with tests/web/screenshot.mjs's pictures of the web program")
    parser.add_argument("--docs")
    options = parser.parse_args()
    os.makedirs(options.out, exist_ok=True)
    programs = (("linux", "Linux: Qt 6", options.linux),
                ("windows", "Windows: Win32, here under Wine", options.windows))
    written = []
    for dpi in DENSITIES:
        columns = []
        for name, caption, program in programs:
            shots = shoot(name, os.path.abspath(program), dpi, options.out)
            written += shots
            columns.append((caption, shots))
        if options.web_shots:
            columns.append(("Web: WebAssembly, in Chromium",
                            [os.path.join(options.web_shots, f"web-{window}-{dpi}dpi.png")
                             for window in ("main", "product")]))
        written.append(side_by_side(columns, os.path.join(options.out,
                                                          f"side-by-side-{dpi}dpi.png")))
        if options.docs:
            os.makedirs(options.docs, exist_ok=True)
            name = "programs.png" if dpi == 96 else f"programs-{dpi}dpi.png"
            written.append(small_copy(written[-1], os.path.join(options.docs, name)))
    for path in written:
        print(f"{path}  ({os.path.getsize(path) // 1024} KB)")


if __name__ == "__main__":
    main()
