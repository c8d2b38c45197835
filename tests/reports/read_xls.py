"""Reads a BIFF2 worksheet back for the tests.

Prints one line per non-empty cell as xlrd reads it ("cell ROW COL VALUE",
numbers with %g, texts as they stand), then one line per FORMULA record found
by walking the raw records ("formula ROW COL FIRST LAST COLUMN SUM|AVERAGE
VALUE"). The file is opened without an encoding override; faults show as
"codepage missing" (no CODEPAGE record), "control ROW COL" for a text
holding a control character, and
"mismatch ROW COL CACHED COMPUTED" for a formula whose cached value is not
what it computes over the sheet. Exits 1 when the file is not a readable
worksheet.
"""
import struct
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, logfile=open("/dev/null", "w"))
    sheet = book.sheet_by_index(0)
    if book.codepage is None:
        print("codepage missing")
    numbers = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                numbers[(r, c)] = cell.value
                print("cell %d %d %g" % (r, c, cell.value))
            elif cell.value != "":
                if any(ord(ch) < 32 or ord(ch) == 127 for ch in cell.value):
                    print("control %d %d" % (r, c))
                print("cell %d %d %s" % (r, c, cell.value))
    data = open(path, "rb").read()
    pos = 0
    while pos + 4 <= len(data):
        number, length = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + length]
        if len(body) != length:
            print("truncated record at %d" % pos)
            return 1
        if number == 0x0006:
            row, col = struct.unpack_from("<HH", body, 0)
            value = struct.unpack_from("<d", body, 7)[0]
            expr = body[17:17 + body[16]]
            first, last, c1, c2 = struct.unpack_from("<HHBB", expr, 1)
            kind = {bytes([0x19, 0x10, 0x00]): "SUM",
                    bytes([0x22, 0x01, 0x05]): "AVERAGE"}.get(expr[7:10], "?")
            print("formula %d %d %d %d %d %d %s %g" % (row, col, first, last, c1, c2, kind, value))
            inside = [v for (r, c), v in numbers.items() if first <= r <= last and c1 <= c <= c2]
            computed = sum(inside) if kind == "SUM" else sum(inside) / len(inside) if inside else None
            if computed is None or abs(computed - value) > 1e-9 * max(1.0, abs(computed)):
                print("mismatch %d %d %r %r" % (row, col, value, computed))
        pos += 4 + length
        if number == 0x000A:
            break
    if pos != len(data):
        print("bytes after EOF: %d" % (len(data) - pos))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
