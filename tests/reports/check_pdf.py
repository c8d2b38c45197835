#!/usr/bin/python3
"""Reads a PDF report with the Debian checkers and prints what the tests look
at, one fact a line: qpdf's verdict ("CHECK <status>"), the outline
("OUTLINE <level>\t<page or 0>\t<title>", from qpdf --json), the action kinds
and dictionary keys found ("ACTION /URI", "KEY /Type"), for each page how
much of it is inked and how much is in colour ("PAGE <n> <ink> <colour>",
pdftoppm at a low resolution), and last "TEXT" followed by pdftotext's text."""
import json
import os
import subprocess
import sys
import tempfile


def run(argv):
    p = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return p.returncode, p.stdout.decode("utf-8", "replace")


def outline(items, level, out):
    for item in items:
        out.append({
            "level": level,
            "title": item.get("title", ""),
            "page": item.get("destpageposfrom1"),
        })
        outline(item.get("kids", []), level + 1, out)


def walk(value, keys, actions):
    if isinstance(value, dict):
        for k, v in value.items():
            keys.add(k)
            if k == "/S" and isinstance(v, str):
                actions.add(v)
            walk(v, keys, actions)
    elif isinstance(value, list):
        for v in value:
            walk(v, keys, actions)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # P6 header: magic, width, height, maxval, each followed by blanks.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def page_ink(pdf):
    result = []
    with tempfile.TemporaryDirectory() as tmp:
        rc, out = run(["pdftoppm", "-r", "24", pdf, os.path.join(tmp, "p")])
        if rc != 0:
            return None
        for name in sorted(os.listdir(tmp)):
            w, h, px = read_ppm(os.path.join(tmp, name))
            inked = coloured = 0
            for i in range(0, len(px) - 2, 3):
                r, g, b = px[i], px[i + 1], px[i + 2]
                if min(r, g, b) < 235:
                    inked += 1
                if max(r, g, b) - min(r, g, b) > 60:
                    coloured += 1
            n = max(1, w * h)
            result.append({"ink": inked / n, "colour": coloured / n})
    return result


def main():
    pdf = sys.argv[1]
    rc, check = run(["qpdf", "--check", pdf])
    print("CHECK %d" % rc)
    for line in check.splitlines():
        print("QPDF " + line)
    rc, js = run(["qpdf", "--json", pdf])
    if rc == 0:
        doc = json.loads(js)
        items, keys, actions = [], set(), set()
        outline(doc.get("outlines", []), 0, items)
        walk(doc.get("objects", doc.get("qpdf", {})), keys, actions)
        for item in items:
            title = item["title"].replace("\n", " ")
            print("OUTLINE %d\t%d\t%s" % (item["level"], item["page"] or 0, title))
        for a in sorted(actions):
            print("ACTION " + a)
        for k in sorted(keys):
            if k.startswith("/"):
                print("KEY " + k)
    else:
        print("JSON_FAILED %d" % rc)
    for n, page in enumerate(page_ink(pdf) or [], 1):
        print("PAGE %d %.4f %.4f" % (n, page["ink"], page["colour"]))
    rc, text = run(["pdftotext", "-layout", pdf, "-"])
    print("TEXT %d" % rc)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
