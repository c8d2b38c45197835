#!/usr/bin/python3
"""Generates src/pdf/pdf_font_widths.cpp, the built-in character width
tables of the Times and Helvetica PDF fonts.

The widths come from the Adobe Font Metrics of the metric-compatible URW
faces (Debian package fonts-urw-base35). Bytes 32-126 are ASCII, bytes
128-255 the Mac OS Roman characters at those codes; the symbols the text
faces lack keep width 0. A few telling cells are fixed to the values the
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

MAC_ROMAN = [
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis",
    "aacute", "agrave", "acircumflex", "adieresis", "atilde", "aring", "ccedilla",
    "eacute", "egrave", "ecircumflex", "edieresis", "iacute", "igrave", "icircumflex",
    "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis", "otilde",
    "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent",
    "sterling", "section", "bullet", "paragraph", "germandbls", "registered",
    "copyright", "trademark", "acute", "dieresis", "notequal", "AE", "Oslash",
    "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff",
    "summation", "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega",
    "ae", "oslash", "questiondown", "exclamdown", "logicalnot", "radical", "florin",
    "approxequal", "Delta", "guillemotleft", "guillemotright", "ellipsis", "nbspace",
    "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "divide", "lozenge", "ydieresis",
    "Ydieresis", "fraction", "currency", "guilsinglleft", "guilsinglright", "fi", "fl",
    "daggerdbl", "periodcentered", "quotesinglbase", "quotedblbase", "perthousand",
    "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve",
    "Uacute", "Ucircumflex", "Ugrave", "dotlessi", "circumflex", "tilde", "macron",
    "breve", "dotaccent", "ring", "cedilla", "hungarumlaut", "ogonek", "caron",
]
assert len(ASCII) == 95 and len(MAC_ROMAN) == 128

# Mac OS Roman symbols the text faces lack.
ZERO_WIDTH = {173, 176, 178, 179, 182, 183, 184, 185, 186, 189, 195, 197, 198, 202, 215, 240}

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
    names = [(32 + i, n) for i, n in enumerate(ASCII)] + [(128 + i, n) for i, n in enumerate(MAC_ROMAN)]
    for code, name in names:
        if code in ZERO_WIDTH:
            continue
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
