#!/usr/bin/python3
"""Checks how the text of a PDF report flows over its pages, from
`pdftotext -bbox`.

usage: pdf_flow.py PDF [BOTTOM_MARGIN]

Lines are words of one baseline in one text column (a landscape page has
two); page-number lines are left out. Prints one line per fault and exits 1
when there is any:
  heading PAGE TEXT   a heading ("Session listing for ...", "Help Card: ...")
                      is the last text of a column
  card PAGE FREE NEED a help card starts a column although all of that
                      column (NEED points) fitted in the FREE points left
                      at the foot of the column before
  summary PAGE TEXT   a summary row (Subtotals, Others, Average, Totals)
                      is the first row of a continued table: no data row
                      above it on its page
and last "LINES N" with the number of lines read.
"""
import html
import re
import subprocess
import sys

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>')
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">')
PAGE_NUMBER = re.compile(r"^(--- )?Page \d+( ---)?$")
HEADINGS = ("Session listing for", "Help Card:")
SUMMARY = ("Subtotals", "Others", "Average", "Totals")
CONTINUED = "... continued from previous page."


def columns_of(piece):
    """The page's text columns, each a list of (top, bottom, text) lines."""
    m = PAGE.search(piece)
    width, height = float(m.group(1)), float(m.group(2))
    two = width > height
    lines = {}
    for w in WORD.finditer(piece):
        x0, y0, x1, y1 = (float(w.group(i)) for i in range(1, 5))
        column = 1 if two and x0 >= width / 2 else 0
        key = (column, round(y1))
        lines.setdefault(key, []).append((x0, y0, y1, html.unescape(w.group(5))))
    columns = [[], []]
    for (column, _), words in sorted(lines.items()):
        words.sort()
        text = " ".join(w[3] for w in words)
        if PAGE_NUMBER.match(text):
            continue
        columns[column].append((min(w[1] for w in words), max(w[2] for w in words), text))
    return height, [c for c in columns[: 2 if two else 1]]


def main():
    pdf = sys.argv[1]
    bottom = float(sys.argv[2]) if len(sys.argv) > 2 else 72.0
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], stdout=subprocess.PIPE,
                         check=True).stdout.decode("utf-8", "replace")
    faults, count = [], 0
    previous = None  # (page, free points) of the column before
    page = 0
    for piece in re.split(r"(?=<page )", out):
        if not PAGE.search(piece):
            continue
        page += 1
        height, columns = columns_of(piece)
        for lines in columns:
            count += len(lines)
            if not lines:
                continue
            last = lines[-1][2]
            if last.startswith(HEADINGS):
                faults.append("heading %d %s" % (page, last[:70]))
            first = lines[0][2]
            need = lines[-1][1] - lines[0][0]
            if first.startswith("Help Card:") and previous and previous > need + 72:
                faults.append("card %d %.0f %.0f" % (page, previous, need))
            for i, (_, _, text) in enumerate(lines):
                if text != CONTINUED:
                    continue
                # Title, heading row, then at least one data row before any
                # summary row.
                for j in range(i + 1, min(i + 4, len(lines))):
                    if lines[j][2].startswith(SUMMARY) and j < i + 4:
                        faults.append("summary %d %s" % (page, lines[j][2][:70]))
                        break
            previous = height - bottom - lines[-1][1]
    for f in faults:
        print(f)
    print("LINES %d" % count)
    return 1 if faults else 0


sys.exit(main())
