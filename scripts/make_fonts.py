#!/usr/bin/python3
"""Makes src/graphics/raster/font_glyphs.cpp, the glyphs of the four graph fonts.

The two small cells come from the public-domain X11 fixed fonts (Debian
xfonts-base), the two large ones from DejaVu Sans (Debian fonts-dejavu-core)
rasterised in black and white, so no glyph has grey edges. The output is
checked in; run this only to change the glyphs:

    apt-get install xfonts-base fonts-dejavu-core python3-pil
    /usr/bin/python3 scripts/make_fonts.py

Each glyph is stored as one word per row, bit c set when column c has ink;
ink starts at column 0 of the cell and every glyph of a font shares one
baseline.
"""
import gzip
import io
import os
import sys

from PIL import Image, ImageDraw, ImageFont, PcfFontFile

X11_DIR = "/usr/share/fonts/X11/misc"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "graphics", "raster",
                   "font_glyphs.cpp")

# name, first code, glyphs, cell width, cell height, source
FONTS = [
    ("kGlyphs6x12", 32, 96, 6, 12, "6x12-ISO8859-1.pcf.gz"),
    ("kGlyphs15x13", 32, 224, 15, 13, DEJAVU),
    ("kGlyphs26x23", 32, 224, 26, 23, DEJAVU),
    ("kGlyphs5x8", 0, 128, 5, 8, "5x8-ISO8859-1.pcf.gz"),
]


def left_aligned(rows, w):
    """Moves the ink of a glyph to column 0 of its cell."""
    first = min((c for row in rows for c, v in enumerate(row) if v), default=0)
    return [[row[c + first] if c + first < len(row) else 0 for c in range(w)] for row in rows]


def x11_glyphs(path, first, count, w, h):
    with gzip.open(os.path.join(X11_DIR, path)) as f:
        font = PcfFontFile.PcfFontFile(io.BytesIO(f.read()))
    # The baseline row of the cell: the font's ascent.
    base = max(-g[1][1] for g in font.glyph if g is not None)
    glyphs = []
    for code in range(first, first + count):
        g = font.glyph[code]
        rows = [[0] * w for _ in range(h)]
        if g is not None:
            _, (left, top, _right, _bottom), _, im = g
            for y in range(im.size[1]):
                for x in range(im.size[0]):
                    if im.getpixel((x, y)):
                        cx, cy = x + left, base + top + y
                        if not (0 <= cx < w and 0 <= cy < h):
                            sys.exit("%s: glyph %d leaves its %dx%d cell" % (path, code, w, h))
                        rows[cy][cx] = 1
        glyphs.append(left_aligned(rows, w))
    return glyphs


def render(font, code):
    """Ink of one character as (set of (x, y) relative to pen and baseline)."""
    text = chr(code)
    size = font.size * 3
    im = Image.new("1", (size * 2, size * 2), 0)
    draw = ImageDraw.Draw(im)
    draw.fontmode = "1"  # black and white, no anti-aliasing
    ox, oy = size // 2, size
    draw.text((ox, oy), text, font=font, fill=1, anchor="ls")
    px = im.load()
    return {(x - ox, y - oy) for y in range(im.size[1]) for x in range(im.size[0]) if px[x, y]}


def dejavu_inks(pixels, first, count):
    font = ImageFont.truetype(DEJAVU, pixels)
    inks = {}
    for code in range(first, first + count):
        if code == 0xA0:  # no-break space: blank like the space
            ink = set()
        else:
            ink = render(font, code)
            if not ink and code == 0xAD:  # the soft hyphen may render empty
                ink = render(font, ord("-"))
        inks[code] = ink
    return inks


def squeeze(ink, top, bottom):
    """Fits a glyph taller than the cell (an accented capital) between rows
    top and bottom, keeping it on the baseline: blank rows between its
    accent and its body go first, then the accent's top row merges into the
    row below it."""
    ink = set(ink)
    while ink and min(y for _, y in ink) < top:
        used = {y for _, y in ink}
        gaps = [y for y in range(min(used), max(used)) if y not in used]
        below = gaps[0] if gaps else min(used) + 1
        ink = {(x, y + 1 if y < below else y) for x, y in ink}
    return ink


def dejavu_glyphs(first, count, w, h):
    """The largest pixel size at which the printable ASCII glyphs fit the cell
    on one baseline, none wider than the cell, and every other glyph fits
    after squeezing."""
    best = None
    for pixels in range(6, 64):
        inks = dejavu_inks(pixels, first, count)
        ascii_ys = [y for c in range(33, 127) for _, y in inks[c]]
        top, bottom = min(ascii_ys), min(ascii_ys) + h - 1
        if max(ascii_ys) > bottom:
            break
        fitted = {}
        for code, ink in inks.items():
            fitted[code] = squeeze(ink, top, bottom) if ink else ink
            if fitted[code] is None or (ink and max(y for _, y in ink) > bottom):
                fitted = None
                break
        if fitted is None:
            break
        if max(max(x for x, _ in ink) - min(x for x, _ in ink) + 1 for ink in inks.values() if ink) > w:
            break
        best = (pixels, fitted, top)
    if best is None:
        sys.exit("DejaVu Sans does not fit a %dx%d cell" % (w, h))
    pixels, inks, top = best
    glyphs = []
    for code in range(first, first + count):
        rows = [[0] * w for _ in range(h)]
        ink = inks[code]
        if ink:
            left = min(x for x, _ in ink)
            for x, y in ink:
                rows[y - top][x - left] = 1
        glyphs.append(rows)
    return pixels, glyphs


def main():
    for path in (DEJAVU, X11_DIR):
        if not os.path.exists(path):
            sys.exit("%s missing: install xfonts-base and fonts-dejavu-core" % path)
    out = []
    out.append("// Generated by scripts/make_fonts.py; do not edit. Glyph rows of the graph")
    out.append("// fonts, one word per row, bit c = ink in column c.")
    out.append("//   6 x 12 and 5 x 8: X11 fixed fonts 6x12 and 5x8 (public domain, xfonts-base)")
    for name, first, count, w, h, source in FONTS:
        if source == DEJAVU:
            pixels, _ = dejavu_glyphs(first, count, w, h)
            out.append("//   %d x %d: DejaVu Sans at %d pixels, black and white (fonts-dejavu-core)" %
                       (w, h, pixels))
    out.append('#include "graphics/raster/font_glyphs.h"')
    out.append("")
    for name, first, count, w, h, source in FONTS:
        if source == DEJAVU:
            _, glyphs = dejavu_glyphs(first, count, w, h)
        else:
            glyphs = x11_glyphs(source, first, count, w, h)
        word = "uint32_t"
        out.append("const %s %s[%d * %d] = {" % (word, name, count, h))
        for i, rows in enumerate(glyphs):
            values = [sum(1 << c for c, v in enumerate(row) if v) for row in rows]
            code = first + i
            label = chr(code) if 33 <= code < 127 and code != 92 else "%d" % code
            out.append("    " + ", ".join("0x%x" % v for v in values) + ",  // " + label)
        out.append("};")
        out.append("")
    with open(OUT, "w") as f:
        f.write("\n".join(out))
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
