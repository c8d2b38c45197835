#!/usr/bin/python3
"""Counts the images of a PDF and the help cards that should carry them.

usage: pdf_images.py PDF

Prints "EMPTY <object>" for each image object without pixels (a zero width,
height or stream length), then "IMAGES n" (image objects), "ICONS n" (icon
placements on pages: 128 x 128 images, from pdfimages -list) and
"CARDS n" (help cards: "Help Card:" captions in the text).
"""
import json
import subprocess
import sys


def run(argv):
    return subprocess.run(argv, stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")


def main():
    pdf = sys.argv[1]
    data = json.loads(run(["qpdf", "--json=2", "--json-key=qpdf", pdf]))
    images = 0
    for name, obj in data["qpdf"][1].items():
        stream = obj.get("stream") if isinstance(obj, dict) else None
        if not stream:
            continue
        d = stream.get("dict", {})
        if d.get("/Subtype") != "/Image":
            continue
        images += 1
        if not d.get("/Width") or not d.get("/Height") or not d.get("/Length"):
            print("EMPTY %s" % name)
    icons = 0
    for line in run(["pdfimages", "-list", pdf]).splitlines()[2:]:
        fields = line.split()
        if len(fields) > 4 and fields[3] == "128" and fields[4] == "128":
            icons += 1
    cards = run(["pdftotext", pdf, "-"]).count("Help Card:")
    print("IMAGES %d" % images)
    print("ICONS %d" % icons)
    print("CARDS %d" % cards)


main()
