#!/usr/bin/python3
"""Walks every link of a written report set from its front page.

usage: walk_links.py FOLDER FRONT_PAGE

Prints one line per fault and exits 1 when there is any:
  dead LINK in PAGE        a relative link or image names no file
  format FILE              an image's bytes are not the format its name says
  unreachable PAGE         an HTML page of the folder no link leads to
  unused FILE              any other file of the folder no page uses
"""
import html.parser
import os
import sys
import urllib.parse

MAGIC = {
    ".gif": [b"GIF87a", b"GIF89a"],
    ".png": [b"\x89PNG\r\n\x1a\n"],
    ".jpg": [b"\xff\xd8\xff"],
    ".jpeg": [b"\xff\xd8\xff"],
    ".bmp": [b"BM"],
}


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if (tag, name) in (("a", "href"), ("frame", "src"), ("iframe", "src"),
                               ("img", "src"), ("link", "href"), ("table", "background"),
                               ("option", "value")):
                self.links.append(value)


def local_target(page, link):
    parts = urllib.parse.urlsplit(link)
    if parts.scheme or parts.netloc or link.startswith("/") or link.startswith("#"):
        return None
    if not parts.path:
        return None
    path = urllib.parse.unquote(parts.path)
    return os.path.normpath(os.path.join(os.path.dirname(page), path))


def main():
    folder = os.path.abspath(sys.argv[1])
    front = os.path.abspath(sys.argv[2])
    faults = []
    seen = set()
    todo = [front]
    checked_images = set()
    used = set()
    while todo:
        page = todo.pop()
        if page in seen:
            continue
        seen.add(page)
        parser = Links()
        with open(page, "rb") as f:
            parser.feed(f.read().decode("utf-8", "replace"))
        for link in parser.links:
            target = local_target(page, link)
            if target is None:
                continue
            if not os.path.isfile(target):
                faults.append("dead %s in %s" % (link, os.path.relpath(page, folder)))
                continue
            used.add(target)
            ext = os.path.splitext(target)[1].lower()
            if ext in MAGIC and target not in checked_images:
                checked_images.add(target)
                with open(target, "rb") as f:
                    head = f.read(8)
                if not any(head.startswith(m) for m in MAGIC[ext]):
                    faults.append("format %s" % os.path.relpath(target, folder))
            if ext in (".html", ".htm") and target.startswith(folder):
                todo.append(target)
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            if name.lower().endswith((".html", ".htm")):
                if path not in seen:
                    faults.append("unreachable %s" % os.path.relpath(path, folder))
            elif path not in used:
                faults.append("unused %s" % os.path.relpath(path, folder))
    for fault in sorted(faults):
        print(fault)
    print("%d pages walked" % len(seen))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
