#!/usr/bin/python3
"""Checks where the words of a PDF stand, from `pdftotext -bbox`.

usage: pdf_bbox.py PDF RIGHT_MARGIN

Prints one line per fault and exits 1 when there is any:
  margin PAGE WORD XMAX       a word ends past the page's right margin
  overlap PAGE WORD1 | WORD2  two words of one line print over each other
and last "WORDS N" with the number of words read.
"""
import html
import re
import subprocess
import sys

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">')


def main():
    pdf, margin = sys.argv[1], float(sys.argv[2])
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], stdout=subprocess.PIPE,
                         check=True).stdout.decode("utf-8", "replace")
    faults, words, page, width = [], 0, 0, 0.0
    lines = {}

    def check_lines():
        for row in lines.values():
            row.sort()
            for a, b in zip(row, row[1:]):
                if b[0] < a[1] - 0.5:
                    faults.append("overlap %d %s | %s" % (page, a[2][:60], b[2][:60]))

    for piece in re.split(r"(?=<page )", out):
        m = PAGE.search(piece)
        if not m:
            continue
        check_lines()
        lines = {}
        page += 1
        width = float(m.group(1))
        for w in WORD.finditer(piece):
            x0, y0, x1, y1 = (float(w.group(i)) for i in range(1, 5))
            text = html.unescape(w.group(5))
            words += 1
            if x1 > width - margin + 0.5:
                faults.append("margin %d %s %.1f" % (page, text[:60], x1))
            lines.setdefault((round(y0, 1), round(y1, 1)), []).append((x0, x1, text))
    check_lines()
    for f in faults:
        print(f)
    print("WORDS %d" % words)
    return 1 if faults else 0


sys.exit(main())
