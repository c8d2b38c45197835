#!/usr/bin/python3
"""Compares the summary rows of one report table across the formats.

Usage: summary_rows.py TITLE REPORT.csv REPORT.xls REPORT.rtf PAGE.html

Reads the table captioned TITLE from each file (the CSV as it stands, the
worksheet with xlrd, the RTF as unrtf's text, the page with html5lib) and
prints its Subtotals, Others, Average and Totals rows, one line each:
"FORMAT: cell|cell|...". Then checks, with the CSV as the reference:

- every format has the same summary rows, in the same order;
- each cell shows the CSV's value (a byte amount such as "31.5kB" within its
  rounding, a percentage as the report formats it, blanks alike);
- the row's label stands in one cell, and no other cell holds a word.

Faults are printed as "fault: ..." lines; the exit status is 1 when there is
one, 2 when a table is missing.
"""
import csv
import os
import re
import subprocess
import sys
import tempfile

import html5lib
import xlrd

LABELS = ("Subtotals", "Others", "Average", "Totals")
UNITS = {"": 1, "kB": 1024, "MB": 1024 ** 2, "GB": 1024 ** 3, "TB": 1024 ** 4}


def clean(text):
    return re.sub(r"\s+", " ", (text or "").replace("\xa0", " ")).strip()


def summary(rows):
    return [r for r in rows if any(c in LABELS for c in r)]


def from_csv(path, title):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [[clean(c) for c in r] for r in csv.reader(f)]
    for i, r in enumerate(rows):
        if r == [title]:
            table = []
            for row in rows[i + 2:]:
                if not row:
                    if table:
                        break
                    continue
                table.append(row)
            return table
    return None


def from_xls(path, title):
    sheet = xlrd.open_workbook(path, logfile=open("/dev/null", "w")).sheet_by_index(0)

    def cell(r, c):
        v = sheet.cell(r, c)
        if v.ctype == xlrd.XL_CELL_NUMBER:
            return "%.10g" % v.value
        return clean(str(v.value))

    for r in range(sheet.nrows):
        if sheet.ncols > 1 and cell(r, 1) == title:
            table = []
            for row in range(r + 1, sheet.nrows):
                cells = [cell(row, c) for c in range(1, sheet.ncols)]
                while cells and cells[-1] == "":
                    cells.pop()
                if not cells:
                    if table:
                        break
                    continue
                table.append(cells)
            return table
    return None


def from_rtf(path, title):
    # unrtf saves the pictures it meets in its working folder.
    with tempfile.TemporaryDirectory() as scratch:
        text = subprocess.run(["/usr/bin/unrtf", "--text", os.path.abspath(path)], capture_output=True,
                              text=True, cwd=scratch).stdout
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if clean(line) == title:
            table = []
            for row in lines[i + 1:]:
                if "\t" not in row:
                    if table:
                        break
                    continue
                table.append([clean(c) for c in row.split("\t")[1:]])
            return table
    return None


def from_html(path, title):
    with open(path, "rb") as f:
        doc = html5lib.parse(f.read(), treebuilder="etree", namespaceHTMLElements=False,
                             transport_encoding="utf-8")
    for table in doc.iter("table"):
        rows = table.findall("./tbody/tr") + table.findall("./tr")
        if not rows or clean("".join(rows[0].itertext())) != title:
            continue
        out = []
        for tr in rows[1:]:
            cells = []
            for td in tr:
                inner = td.findall(".//td") + td.findall(".//TD")
                if inner:
                    cells.extend(clean("".join(c.itertext())) for c in inner)
                else:
                    cells.append(clean("".join(td.itertext())))
            out.append(cells)
        return out
    return None


def number(text):
    """(value, kind) of a cell: kind 'pct', 'bytes' or 'num'; None for text."""
    t = text.replace(",", "")
    if t == "<1%":
        return (None, "pct")
    m = re.fullmatch(r"(-?[0-9.]+)%", t)
    if m:
        return (float(m.group(1)), "pct")
    m = re.fullmatch(r"(-?[0-9.]+) ?(kB|MB|GB|TB)", t)
    if m:
        return (float(m.group(1)) * UNITS[m.group(2)], "bytes")
    m = re.fullmatch(r"-?[0-9]+(\.[0-9]+)?", t)
    if m:
        return (float(t), "num")
    return None


def same(ref, got):
    if ref in ("", " ") or got in ("", " "):
        return ref.strip() == got.strip()
    a, b = number(ref), number(got)
    if a is None or b is None:
        return ref == got
    if a[1] == "pct" or b[1] == "pct":
        if a[0] is None or b[0] is None:  # "<1%"
            other = b[0] if a[0] is None else a[0]
            return other is None or other < 1.0
        return abs(a[0] - b[0]) <= max(0.051, abs(a[0]) * 0.005)
    if a[1] == "bytes" or b[1] == "bytes":
        return abs(a[0] - b[0]) <= max(1.0, abs(a[0]) * 0.05)
    return abs(a[0] - b[0]) < 1e-9 * max(1.0, abs(a[0]))


def words(row):
    """Cells other than the label that hold a word."""
    found = []
    for c in row:
        if c in LABELS:
            continue
        t = re.sub(r"[0-9.,:%$<\s]", "", c)
        t = re.sub(r"^(kB|MB|GB|TB)$", "", t)
        if t:
            found.append(c)
    return found


def main(title, csv_path, xls_path, rtf_path, html_path):
    tables = {"csv": from_csv(csv_path, title), "excel": from_xls(xls_path, title),
              "rtf": from_rtf(rtf_path, title), "html": from_html(html_path, title)}
    faults = []
    for name, table in tables.items():
        if table is None:
            print("fault: %s has no table %r" % (name, title))
            return 2
        tables[name] = summary(table)
        for row in tables[name]:
            print("%s: %s" % (name, "|".join(row)))
            if sum(1 for c in row if c in LABELS) != 1:
                faults.append("%s row %s: the label stands in more than one cell" % (name, row))
            for w in words(row):
                faults.append("%s row %s: a word in a value cell: %r" % (name, row, w))
    ref = tables["csv"]
    for name, rows in tables.items():
        if name == "csv":
            continue
        labels = [next(c for c in r if c in LABELS) for r in rows]
        ref_labels = [next(c for c in r if c in LABELS) for r in ref]
        if labels != ref_labels:
            faults.append("%s rows %s, csv rows %s" % (name, labels, ref_labels))
            continue
        for r, g in zip(ref, rows):
            if len(r) != len(g):
                faults.append("%s row %s has %d cells, csv %d" % (name, g, len(g), len(r)))
                continue
            for i, (a, b) in enumerate(zip(r, g)):
                if not same(a, b):
                    faults.append("%s %s cell %d: %r, csv %r" % (name, r[1] if len(r) > 1 else "",
                                                                  i, b, a))
    for f in faults:
        print("fault: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 6:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
