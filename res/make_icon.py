#!/usr/bin/python3
"""Draw the ProductDemo application icon and write MAINICON.ico.

Run from the repository root:

    /usr/bin/python3 res/make_icon.py

It needs Pillow (Debian: python3-pil). It writes

    res/icon/MAINICON-16.png, -24, -32, -48, -256   (RGBA, 8 bits per channel)
    res/MAINICON.ico                                (five images, 32 bpp)

The generated files are committed, so the desktop builds never need Pillow.
The web build runs it with --web DIR for the installed web app's icons:

    DIR/MAINICON-192.png, MAINICON-512.png          (the picture on a clear ground)
    DIR/MAINICON-maskable-512.png                   (on an opaque ground, inside the safe
                                                     zone that a launcher's mask keeps)

Output is deterministic: running it again gives the same bytes.

The picture is a cardboard product box (lid, body, packing tape) with a
green arrow pointing right over its lower right corner. The geometry is laid
out on a 16x16 grid; every edge is snapped to whole pixels of the target
size before drawing, so the 16 and 24 pixel images stay crisp. Each size is
drawn separately at 8x (4x for 256) and box-filtered down with premultiplied
alpha.

The ICO writer is our own: the 256x256 image is stored as PNG, the smaller
ones as classic DIBs (BITMAPINFOHEADER, 32 bpp BGRA bottom-up, height doubled,
followed by the 1 bpp AND mask), which is what old and new Windows shells and
resource compilers all read.
"""

import argparse
import os
import struct
import sys
import zlib

from PIL import Image, ImageDraw

# Order of the images inside the .ico file (largest first).
ICO_SIZES = (256, 48, 32, 24, 16)
PNG_SIZES = (16, 24, 32, 48, 256)

# Sizes stored as PNG inside the .ico; everything else is a DIB.
PNG_IN_ICO = (256,)

OUTLINE_BOX = (107, 63, 23, 255)
LID = (236, 190, 118, 255)
BODY = (214, 156, 84, 255)
BODY_SHADE = (184, 126, 60, 255)
TAPE_LID = (248, 226, 182, 255)
TAPE_BODY = (232, 204, 150, 255)
OUTLINE_ARROW = (22, 82, 38, 255)
ARROW = (46, 170, 80, 255)
ARROW_LIGHT = (120, 214, 140, 255)

# Layout on the 16x16 design grid: (x0, y0, x1, y1), end exclusive.
LID_RECT = (0, 1, 14, 5)
BODY_RECT = (1, 4, 13, 14)  # y0 is moved onto the lid's bottom outline
TAPE_X = (6, 8)
TAPE_BODY_Y1 = 8
# Arrow: shaft rectangle and triangular head; the tip is at (HEAD_TIP_X, mid).
SHAFT_RECT = (5, 10, 10.5, 13)
HEAD_X0 = 10
HEAD_Y = (8, 15)
HEAD_TIP_X = 14.5


class Canvas:
    """A supersampled RGBA canvas; drawing calls take target-pixel coordinates."""

    def __init__(self, size, factor):
        self.size = size
        self.factor = factor
        self.image = Image.new("RGBA", (size * factor, size * factor), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)
        # Outline width in target pixels: 1 px up to 32, then growing slowly.
        self.outline = max(1, round(size / 32))

    def px(self, unit):
        """Design unit -> whole target pixel."""
        return round(unit * self.size / 16)

    def rect(self, x0, y0, x1, y1, colour):
        """Fill a rectangle given in whole target pixels (end exclusive)."""
        if x1 <= x0 or y1 <= y0:
            return
        k = self.factor
        self.draw.rectangle((x0 * k, y0 * k, x1 * k - 1, y1 * k - 1), fill=colour)

    def polygon(self, points, colour):
        """Fill a polygon given in target pixels (floats allowed)."""
        k = self.factor
        self.draw.polygon([(x * k, y * k) for x, y in points], fill=colour)

    def result(self):
        small = self.image.convert("RGBa").reduce(self.factor)
        return small.convert("RGBA")


def offset_convex(points, distance):
    """Grow a convex polygon (clockwise in screen coordinates) by distance.

    Each edge is pushed outwards and neighbouring edges are intersected
    (mitred corners).
    """
    n = len(points)
    lines = []
    for i in range(n):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        # Outward normal of a clockwise polygon in a y-down system.
        nx, ny = dy / length, -dx / length
        lines.append(((ax + nx * distance, ay + ny * distance), (dx, dy)))
    out = []
    for i in range(n):
        (p, d), (q, e) = lines[i - 1], lines[i]
        denom = d[0] * e[1] - d[1] * e[0]
        t = ((q[0] - p[0]) * e[1] - (q[1] - p[1]) * e[0]) / denom
        out.append((p[0] + d[0] * t, p[1] + d[1] * t))
    return out


def render(size):
    """Return the icon drawn for one target size as an RGBA image."""
    c = Canvas(size, 8 if size <= 64 else 4)
    ow = c.outline

    # Box body (drawn first; the lid overlaps its top edge).
    bx0, by0, bx1, by1 = (c.px(v) for v in BODY_RECT)
    lx0, ly0, lx1, ly1 = (c.px(v) for v in LID_RECT)
    by0 = ly1 - ow  # share the lid's bottom outline
    c.rect(bx0, by0, bx1, by1, OUTLINE_BOX)
    c.rect(bx0 + ow, by0 + ow, bx1 - ow, by1 - ow, BODY)
    # Shadow of the lid on the body, only where there is room for it.
    shade = max(1, c.px(1)) if size >= 24 else 0
    c.rect(bx0 + ow, by0 + ow, bx1 - ow, by0 + ow + shade, BODY_SHADE)

    tx0, tx1 = c.px(TAPE_X[0]), c.px(TAPE_X[1])
    c.rect(tx0, by0 + ow, tx1, c.px(TAPE_BODY_Y1), TAPE_BODY)

    # Lid.
    c.rect(lx0, ly0, lx1, ly1, OUTLINE_BOX)
    c.rect(lx0 + ow, ly0 + ow, lx1 - ow, ly1 - ow, LID)
    c.rect(tx0, ly0 + ow, tx1, ly1 - ow, TAPE_LID)

    # Arrow: outlines of both convex parts first, then the fills, so the
    # outline only shows around the union.
    sx0, sy0, sx1, sy1 = (c.px(v) for v in SHAFT_RECT)
    hx0 = c.px(HEAD_X0)
    hy0, hy1 = c.px(HEAD_Y[0]), c.px(HEAD_Y[1])
    tip = (HEAD_TIP_X * size / 16, (hy0 + hy1) / 2)
    head = [(hx0, hy0), tip, (hx0, hy1)]
    shaft = [(sx0, sy0), (sx1, sy0), (sx1, sy1), (sx0, sy1)]
    c.polygon(offset_convex(shaft, ow), OUTLINE_ARROW)
    c.polygon(offset_convex(head, ow), OUTLINE_ARROW)
    c.polygon(shaft, ARROW)
    c.polygon(head, ARROW)
    if size >= 32:
        # A light stripe along the top of the shaft gives some depth.
        c.rect(sx0, sy0, sx1 + 1, sy0 + max(1, round(size / 40)), ARROW_LIGHT)

    return c.result()


def png_bytes(image):
    """Encode an RGBA image as a minimal PNG (IHDR, IDAT, IEND only)."""
    width, height = image.size
    raw = image.tobytes()
    stride = width * 4
    rows = b"".join(b"\x00" + raw[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def dib_bytes(image):
    """Encode an RGBA image as an icon DIB: header, BGRA pixels, AND mask."""
    width, height = image.size
    pixels = image.tobytes()
    xor = bytearray()
    for y in reversed(range(height)):  # bottom-up
        row = pixels[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            xor += bytes((b, g, r, a))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(height)):
        line = bytearray(mask_stride)
        for x in range(width):
            if pixels[(y * width + x) * 4 + 3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images, png_sizes=PNG_IN_ICO):
    """Build an .ico file from (size, RGBA image) pairs, in the given order.

    Images whose size is in png_sizes are stored as PNG, the rest as DIBs.
    """
    blobs = []
    for size, image in images:
        blobs.append(png_bytes(image) if size in png_sizes else dib_bytes(image))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (size, _), blob in zip(images, blobs):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def write_all(res_dir):
    """Render every size and write the PNGs and the .ico below res_dir."""
    icon_dir = os.path.join(res_dir, "icon")
    os.makedirs(icon_dir, exist_ok=True)
    rendered = {size: render(size) for size in ICO_SIZES}
    written = []
    for size in PNG_SIZES:
        path = os.path.join(icon_dir, "MAINICON-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png_bytes(rendered[size]))
        written.append(path)
    path = os.path.join(res_dir, "MAINICON.ico")
    with open(path, "wb") as f:
        f.write(ico_bytes([(size, rendered[size]) for size in ICO_SIZES]))
    written.append(path)
    return written


# The maskable icon's ground (the box's lid colour, lightened) and how much of the side the
# picture takes: a launcher may cut the icon to a circle of 80 % of its side, and the
# square inside that circle is 0.8 / sqrt(2) = 57 % of it.
MASKABLE_GROUND = (250, 240, 222, 255)
MASKABLE_PICTURE = 0.56
WEB_SIZES = (192, 512)


def write_web(out_dir):
    """Write the web app's icons into out_dir."""
    os.makedirs(out_dir, exist_ok=True)
    written = []
    for size in WEB_SIZES:
        path = os.path.join(out_dir, "MAINICON-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png_bytes(render(size)))
        written.append(path)
    size = 512
    inner = round(size * MASKABLE_PICTURE)
    ground = Image.new("RGBA", (size, size), MASKABLE_GROUND)
    picture = render(inner)
    ground.alpha_composite(picture, ((size - inner) // 2, (size - inner) // 2))
    path = os.path.join(out_dir, "MAINICON-maskable-512.png")
    with open(path, "wb") as f:
        f.write(png_bytes(ground))
    written.append(path)
    return written


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)),
                        help="directory to write into (default: the res folder)")
    parser.add_argument("--web", metavar="DIR",
                        help="write the web app's icons into DIR instead")
    args = parser.parse_args(argv)
    for path in write_web(args.web) if args.web else write_all(args.out):
        print("wrote", os.path.relpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
