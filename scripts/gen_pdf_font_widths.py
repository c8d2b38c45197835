#!/usr/bin/python3
"""Generates src/pdf/pdf_font_widths.cpp, the built-in character width
tables of the Times and Helvetica PDF fonts.

The widths come from the Adobe Font Metrics of the metric-compatible URW
faces (Debian package fonts-urw-base35). The codes follow the encoding the
fonts are written with, WinAnsiEncoding: 32-126 ASCII, 128-255 the
windows-1252 characters. A few telling cells are fixed to the values the
layout was tuned with where they differ from the metrics.

Usage: scripts/gen_pdf_font_widths.py [AFM folder] > src/pdf/pdf_font_widths.cpp
"""
import os
import sys

AFM_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"

FACES = [
    ("Times", ["NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic",
               "NimbusRoman-BoldItalic"]),
    ("Helvetica", ["NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic",
                   "NimbusSans-BoldItalic"]),
]

ASCII = [
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
    "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
    "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
    "bracketright", "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f",
    "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
]

# Codes 128-159 of WinAnsiEncoding (windows-1252); None where the code page
# has no character: viewers show those as a bullet, so they take its width.
WIN_ANSI_HIGH = [
    "Euro", None, "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger",
    "daggerdbl", "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", None,
    "Zcaron", None, None, "quoteleft", "quoteright", "quotedblleft", "quotedblright",
    "bullet", "endash", "emdash", "tilde", "trademark", "scaron", "guilsinglright", "oe",
    None, "zcaron", "Ydieresis",
]

# Codes 160-255: the Latin-1 characters.
LATIN1 = [
    "nbspace", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar",
    "section", "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot",
    "hyphen", "registered", "macron", "degree", "plusminus", "twosuperior",
    "threesuperior", "acute", "mu", "paragraph", "periodcentered", "cedilla",
    "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf",
    "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde",
    "Adieresis", "Aring", "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex",
    "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis", "Eth", "Ntilde",
    "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply", "Oslash",
    "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex",
    "idieresis", "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde",
    "odieresis", "divide", "oslash", "ugrave", "uacute", "ucircumflex", "udieresis",
    "yacute", "thorn", "ydieresis",
]
WIN_ANSI = [n if n else "bullet" for n in WIN_ANSI_HIGH] + LATIN1
assert len(ASCII) == 95 and len(WIN_ANSI) == 128

# Glyph names some AFM files spell differently.
ALIASES = {"mu": ["mu", "uni00B5", "mu1"]}

TELLING_CHARS = [" ", "0", "A", "W", "a", "i", "m", "."]
TELLING = {
    "Times": [
        [0.2778, 0.5, 0.7222, 0.9444, 0.4437, 0.2778, 0.7778, 0.25],
        [0.25, 0.5, 0.7225, 1.0, 0.5, 0.2778, 0.8333, 0.25],
        [0.25, 0.5, 0.6098, 0.8333, 0.5, 0.2778, 0.7225, 0.25],
        [0.25, 0.5, 0.6667, 0.8897, 0.5, 0.2778, 0.7788, 0.25],
    ],
    "Helvetica": [
        [0.2778, 0.5556, 0.6667, 0.9434, 0.5556, 0.2222, 0.8333, 0.2778],
        [0.2778, 0.5556, 0.7225, 0.9434, 0.5556, 0.2778, 0.8897, 0.2778],
        [0.25, 0.5556, 0.6667, 0.9434, 0.5556, 0.2222, 0.8333, 0.2778],
        [0.2778, 0.5556, 0.7225, 0.9467, 0.5556, 0.2778, 0.8897, 0.2778],
    ],
}


def read_afm(name):
    widths = {}
    path = os.path.join(AFM_DIR, name + ".afm")
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = {}
            for part in line.split(";"):
                words = part.split()
                if len(words) >= 2:
                    fields[words[0]] = words[1]
            if "N" in fields and "WX" in fields:
                widths[fields["N"]] = int(fields["WX"])
    return widths


def table(face, style, afm):
    out = {}
    names = [(32 + i, n) for i, n in enumerate(ASCII)] + [(128 + i, n) for i, n in enumerate(WIN_ANSI)]
    for code, name in names:
        if name == "nbspace":
            name = "space"
        width = None
        for candidate in ALIASES.get(name, [name]):
            if candidate in afm:
                width = afm[candidate]
                break
        if width is None:
            sys.exit("glyph %s missing in %s" % (name, face))
        out[code] = width / 1000.0
    for ch, value in zip(TELLING_CHARS, TELLING[face][style]):
        if abs(out[ord(ch)] - value) > 1e-9:
            out[ord(ch)] = value
    return out


def main():
    w = sys.stdout.write
    w("// Generated by scripts/gen_pdf_font_widths.py from the AFM files of\n")
    w("// fonts-urw-base35; do not edit by hand.\n")
    w("#include \"pdf/pdf_font_widths.h\"\n\n")
    for face, files in FACES:
        w("const PDFWidthPair k%sWidths[4][%d] = {\n" % (face, 224))
        for style, name in enumerate(files):
            t = table(face, style, read_afm(name))
            w("    {  // %s\n" % name)
            items = ["{%d, %s}" % (c, repr(round(v, 4))) for c, v in sorted(t.items())]
            items.append("{0, 0.0}")
            assert len(items) <= 224
            line = "       "
            for item in items:
                if len(line) + len(item) + 2 > 96:
                    w(line.rstrip() + "\n")
                    line = "       "
                line += " " + item + ","
            w(line.rstrip() + "\n")
            w("    },\n")
        w("};\n\n")


main()
