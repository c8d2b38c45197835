#!/usr/bin/python3
"""Reads a PDF with qpdf's JSON and prints, one fact a line: "PAGES <n>",
"SIZE <width> <height>" of the page tree's media box, "IMAGE <name>" for
each image object, and for every link annotation "LINK <kind> <target>": the kind is
Dest (a /Dest array), GoTo, URI or GoToR (the action's /S), or NONE when the
annotation leads nowhere; the target is the page number of a destination,
the address or the file."""
import json
import subprocess
import sys


def main():
    p = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if p.returncode not in (0, 3):
        print("ERROR qpdf", p.returncode)
        return
    objects = json.loads(p.stdout)["qpdf"][1]

    def value(ref):
        item = objects.get("obj:" + ref, {})
        if "value" in item:
            return item["value"]
        return item.get("stream", {}).get("dict", {})

    pages = [k[4:] for k, v in objects.items()
             if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"]
    numbers = {ref: n for n, ref in enumerate(sorted(pages, key=lambda r: int(r.split()[0])), 1)}
    print("PAGES", len(pages))
    for v in objects.values():
        d = v.get("stream", {}).get("dict", {})
        if d.get("/Subtype") == "/Image":
            print("IMAGE", d.get("/Name", "")[1:])
    for k, v in objects.items():
        d = v.get("value")
        if not isinstance(d, dict):
            continue
        box = d.get("/MediaBox")
        if box and d.get("/Type") == "/Pages":
            print("SIZE", box[2], box[3])
        if d.get("/Subtype") != "/Link":
            continue
        dest = d.get("/Dest")
        action = d.get("/A")
        if isinstance(action, str):
            action = value(action)
        if isinstance(dest, list) and dest:
            print("LINK Dest", numbers.get(dest[0], 0))
        elif isinstance(action, dict) and action.get("/S"):
            kind = action["/S"][1:]
            target = action.get("/URI") or action.get("/F") or ""
            if kind == "GoTo" and isinstance(action.get("/D"), list):
                target = numbers.get(action["/D"][0], 0)
            target = str(target)
            print("LINK", kind, target[2:] if target.startswith("u:") else target)
        else:
            print("LINK NONE")


main()
