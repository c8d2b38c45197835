#!/usr/bin/python3
"""Checks report pages: each parses in an HTML5 parser without markup errors,
and none holds active content (scripts, event handlers, script links).

Usage: check_html.py PAGE...   Exit status 0 when every page passes.

Every page begins with one of the two doctypes the program writes and
declares UTF-8. The pages keep the report's classic layout (HTML 4.01,
unclosed font tags, the header's body tag after the centring tag); the
parser's tree-building complaints about that layout are accepted. Tokenizer
errors (broken tags, attributes, comments or entities) are not: they are
what text from the logs would cause if it were not escaped.
"""
import re
import sys

import html5lib

# Tree-building complaints the classic layout gives on purpose.
LAYOUT_ERRORS = {
    "unknown-doctype",  # HTML 4.01, which an HTML5 parser does not name
    "unexpected-start-tag",
    "unexpected-end-tag",
    "end-tag-too-early",
    "end-tag-too-early-named",
    "end-tag-too-early-ignored",
    "expected-closing-tag-but-got-char",
    "expected-closing-tag-but-got-eof",
    "expected-one-end-tag-but-got-another",
    "unexpected-start-tag-implies-end-tag",
    "unexpected-end-tag-before-html",
    "unexpected-end-tag-after-body",
    "unexpected-start-tag-after-body",
    "unexpected-char-after-body",
    "expected-eof-but-got-start-tag",
    "expected-eof-but-got-end-tag",
    "expected-eof-but-got-char",
    "unexpected-cell-in-table-body",
    "unexpected-form-in-table",
    "unexpected-hidden-input-in-table",
    "unexpected-start-tag-implies-table-voodoo",
    "unexpected-end-tag-implies-table-voodoo",
    "unexpected-char-implies-table-voodoo",
    "unexpected-cell-end-tag",
    "unexpected-end-tag-in-table-body",
    "unexpected-implied-end-tag-in-table-body",
    "unexpected-table-element-end-tag-in-select-in-table",
    "unexpected-table-element-start-tag-in-select-in-table",
    "adoption-agency-1.1",
    "adoption-agency-1.2",
    "adoption-agency-1.3",
    "adoption-agency-4.4",
    "unexpected-start-tag-out-of-my-head",
    "two-heads-are-not-better-than-one",
    "non-html-root",
    "eof-in-table",
    "eof-in-frameset",
    "expected-named-closing-tag-but-got-eof",
    "unexpected-start-tag-in-frameset",
    "unexpected-char-in-frameset",
    "unexpected-end-tag-in-frameset",
    "unexpected-end-tag-after-frameset",
    "unexpected-start-tag-after-frameset",
    "unexpected-char-after-frameset",
    "unexpected-start-tag-ignored",
    "unexpected-end-tag-treated-as",
    "unexpected-implied-end-tag-in-table",
    "unexpected-implied-end-tag-in-table-row",
    "unexpected-end-tag-in-table-row",
    "missing-end-tag",
    "missing-end-tags",
    "unexpected-start-tag-treated-as",
    "deprecated-tag",
    "unexpected-select-in-select",
    "unexpected-end-tag-in-select",
}

DOCTYPES = (b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">\n',
            b'<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN">\n')

BAD_SCHEME = re.compile(r"^(javascript|vbscript|data|livescript|mocha):", re.I)
# Our own quick-link menu is the one handler a page may hold.
OWN_HANDLER = ("onchange",
               "location.href=document.mjump.go.options[document.mjump.go.selectedIndex].value")


def check(path):
    problems = []
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("etree"), namespaceHTMLElements=False)
    # Pages are written in UTF-8 and say so; a byte outside it is a fault.
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as e:
        problems.append("not UTF-8 at byte %d" % e.start)
    if re.search(rb"charset=(?!UTF-8\")", data, re.I):
        problems.append("charset other than UTF-8 declared")
    if not data.startswith(DOCTYPES):
        problems.append("no doctype at the start")
    if not re.search(rb'<meta http-equiv="Content-Type" content="text/html; charset=UTF-8">', data):
        problems.append("no UTF-8 declared")
    doc = parser.parse(data, transport_encoding="utf-8")
    for _pos, code, _vars in parser.errors:
        if code not in LAYOUT_ERRORS:
            problems.append("parse error %s at %s" % (code, _pos))
    for el in doc.iter():
        tag = el.tag if isinstance(el.tag, str) else ""
        if tag.lower() in ("script", "iframe", "object", "embed"):
            problems.append("active element <%s>" % tag)
        for name, value in el.attrib.items():
            lname = name.lower()
            if lname.startswith("on") and (lname, value) != OWN_HANDLER:
                problems.append("event handler %s=%r on <%s>" % (name, value, tag))
            if lname in ("href", "src", "action", "formaction", "background"):
                cleaned = re.sub(r"[\x00-\x20]", "", value)
                if BAD_SCHEME.match(cleaned):
                    problems.append("script link %s=%r on <%s>" % (name, value, tag))
    return problems


def main(paths):
    failed = False
    for path in paths:
        for problem in check(path):
            print("%s: %s" % (path, problem))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
