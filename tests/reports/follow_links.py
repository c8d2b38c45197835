#!/usr/bin/python3
"""Follows the in-document links of a report and reads what they lead to.

usage: follow_links.py html PAGE.html
       follow_links.py pdf REPORT.pdf

html: every link "#name" of the page, one line each:
    "LINK <link text>\t<caption of the first table after the anchor>"
or "DEAD <link text>\t#name" when the page has no such anchor.

pdf: every link annotation with a destination in the document:
    "LINK <link text>\t<page>\t<first line under the text's caption there>"
where the link text is the text under the annotation's rectangle and the
line printed is the one that follows the link text's first whole line on the
destination page ("" when the text is not on that page), read with
pdftotext -layout.
"""
import json
import re
import subprocess
import sys

import html5lib


def clean(text):
    return re.sub(r"\s+", " ", (text or "").replace("\xa0", " ")).strip()


def text_of(node):
    return "".join(node.itertext())


def follow_html(path):
    with open(path, "rb") as f:
        doc = html5lib.parse(f, namespaceHTMLElements=False)
    order = list(doc.iter())
    position = {id(n): i for i, n in enumerate(order)}
    anchors = {}
    for n in order:
        if n.tag == "a" and n.get("name"):
            anchors.setdefault(n.get("name"), n)
    for n in order:
        href = n.get("href") if n.tag == "a" else None
        if not href or not href.startswith("#"):
            continue
        label = clean(text_of(n))
        target = anchors.get(href[1:])
        if target is None:
            print("DEAD %s\t%s" % (label, href))
            continue
        caption = ""
        for later in order[position[id(target)] + 1:]:
            if later.tag == "table":
                row = later.find(".//tr")
                caption = clean(text_of(row)) if row is not None else ""
                break
        print("LINK %s\t%s" % (label, caption))


def page_text(pdf, page, box=None):
    argv = ["pdftotext", "-layout", "-f", str(page), "-l", str(page)]
    if box:
        argv += ["-x", str(box[0]), "-y", str(box[1]), "-W", str(box[2]), "-H", str(box[3])]
    argv += [pdf, "-"]
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.decode(
        "utf-8", "replace")


def follow_pdf(pdf):
    p = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", pdf],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    objects = json.loads(p.stdout)["qpdf"][1]

    def value(ref):
        item = objects.get("obj:" + ref, {})
        return item.get("value", item.get("stream", {}).get("dict", {}))

    pages = sorted((k[4:] for k, v in objects.items()
                    if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"),
                   key=lambda r: int(r.split()[0]))
    number = {ref: n for n, ref in enumerate(pages, 1)}
    for ref in pages:
        page = value(ref)
        box = page.get("/MediaBox") or [0, 0, 612, 792]
        height = float(box[3])
        annots = page.get("/Annots") or []
        if isinstance(annots, str):
            annots = value(annots)
        for a in annots:
            d = value(a) if isinstance(a, str) else a
            if d.get("/Subtype") != "/Link":
                continue
            dest = d.get("/Dest")
            action = d.get("/A")
            if isinstance(action, str):
                action = value(action)
            if not isinstance(dest, list) and isinstance(action, dict) and action.get("/S") == "/GoTo":
                dest = action.get("/D")
            if not isinstance(dest, list) or not dest:
                continue
            x1, y1, x2, y2 = (float(v) for v in d.get("/Rect"))
            rect = (int(min(x1, x2)), int(height - max(y1, y2)), int(abs(x2 - x1)) + 1,
                    int(abs(y2 - y1)) + 1)
            label = clean(page_text(pdf, number[ref], rect))
            target = number.get(dest[0], 0)
            after = ""
            lines = page_text(pdf, target).splitlines()
            for i, line in enumerate(lines):
                if clean(line) == label and label:
                    after = clean(lines[i + 1]) if i + 1 < len(lines) else ""
                    break
            print("LINK %s\t%d\t%s" % (label, target, after))


def main():
    if sys.argv[1] == "html":
        follow_html(sys.argv[2])
    else:
        follow_pdf(sys.argv[2])


if __name__ == "__main__":
    main()
