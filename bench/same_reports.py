#!/usr/bin/python3
"""Compares two report folders file by file, byte for byte, apart from the
texts that tell when and how fast a run was (the time taken, the footer's
date). Prints each file that differs and exits 1 when any does. HTML, CSV,
RTF, PDF and Excel report sets are compared this way.

Usage: same_reports.py FOLDER_A FOLDER_B
"""
import os
import re
import sys

# What differs between two runs of the same input by itself.
VOLATILE = [
    re.compile(rb"time taken = [0-9.]+"),
    # The build's own date in the generator line, when two builds are compared.
    re.compile(rb"Built on [A-Z][a-z]{2} +\d+ \d{4} \d\d:\d\d:\d\d"),
    re.compile(rb"(<small>[^<]*? - )[A-Z][a-z]{2} +\d+ \d{4} \d\d:\d\d:\d\d(</small>)"),
    # CSV: the date line that opens the file and the quoted processing speed.
    re.compile(rb"\A[A-Z][a-z]{2} +\d+ \d{4} \d\d:\d\d:\d\d"),
    re.compile(rb"\"Log Processing Time: [^\"\n]*\""),
    # RTF: the date line, the processing speed and the picture tags.
    re.compile(rb"(\\b )[A-Z][a-z]{2} +\d+ \d{4} \d\d:\d\d:\d\d( \\b0)"),
    re.compile(rb"Log Processing Time: [^\\]*"),
    re.compile(rb"\\bliptag-?\d+\{\\\*\\blipuid\s+[0-9a-f]+\}"),
]


# A clock time as the reports print it.
CLOCK = rb"[A-Z][a-z]{2} +\d+ \d{4} \d\d:\d\d:\d\d"

# PDF: the document's creation date and the date line of the pages.
PDF_VOLATILE = [
    re.compile(rb"/CreationDate \(D:\d{14}\)"),
    re.compile(CLOCK),
]

# BIFF2 (Excel): a LABEL record (id 4, its length, row, column, attributes,
# text length, text) holding the date line or the processing speed; the
# record goes whole, its length fields with it.
EXCEL_LABEL = re.compile(rb"\x04\x00..(.{7})(.)(?=Log Processing Time: |" + CLOCK + rb")", re.S)


def mask_excel(data):
    out, at = [], 0
    for m in EXCEL_LABEL.finditer(data):
        if m.start() < at:
            continue
        out.append(data[at:m.start()])
        out.append(b"#")
        at = m.end() + m.group(2)[0]
    out.append(data[at:])
    return b"".join(out)


def normal(data, name=""):
    if name.endswith((".excel", ".xls")):
        data = mask_excel(data)
    if name.endswith(".pdf"):
        for pattern in PDF_VOLATILE:
            data = pattern.sub(b"#", data)
    for pattern in VOLATILE:
        data = pattern.sub(lambda m: m.group(1) + b"#" + m.group(2) if m.groups() else b"#", data)
    return data


def files(top):
    found = set()
    for folder, _, names in os.walk(top):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), top))
    return found


def main():
    a, b = sys.argv[1], sys.argv[2]
    fa, fb = files(a), files(b)
    bad = 0
    for name in sorted(fa ^ fb):
        print("only in %s: %s" % (a if name in fa else b, name))
        bad += 1
    for name in sorted(fa & fb):
        with open(os.path.join(a, name), "rb") as x, open(os.path.join(b, name), "rb") as y:
            if normal(x.read(), name) != normal(y.read(), name):
                print("differs: %s" % name)
                bad += 1
    if not fa:
        print("no files in %s" % a)
        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
