#!/usr/bin/python3
"""Writes a deterministic, realistic access log for demos and benchmarks.

Usage: genlog.py [--lines N] [--format combined|w3c] [--seed S] [--start YYYY-MM-DD] [--days D]

Traffic is made of visits: returning visitors come back in proportion to how
often they came before, and new visitors grow sublinearly with the traffic
(distinct hosts about 6 * visits^0.75). Page popularity is skewed (a few pages
take most hits, a long tail is seen once or twice); robots crawl the tail and
fetch robots.txt; referrers, search phrases, query strings and errors are
mixed in. Times increase monotonically across the given number of days.
"""
import argparse
import datetime
import random
import sys

AGENTS = [
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/119.0.0.0 Safari/537.36 Edg/119.0.2151.97",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Safari/605.1.15",
    "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:120.0) Gecko/20100101 Firefox/120.0",
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
    "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.43 Mobile Safari/537.36",
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 OPR/105.0.0.0",
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
    "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
    "Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)",
    "Mozilla/5.0 (compatible; YandexBot/3.0; +http://yandex.com/bots)",
    "curl/8.4.0",
    "Wget/1.21.3",
    "python-requests/2.31.0",
]
AGENT_WEIGHTS = [30, 8, 12, 8, 6, 12, 10, 3, 1, 4, 2, 1, 1, 1, 1]

SECTIONS = ["products", "blog", "support", "news", "docs", "about", "shop", "downloads"]
FILE_TYPES = [("css", 2400), ("js", 18000), ("png", 9000), ("jpg", 45000), ("gif", 900), ("ico", 1150)]
DOWNLOADS = ["zip", "pdf", "tar.gz", "exe", "dmg"]
SEARCH = [
    ("https://www.google.com/search?q=", "q"),
    ("https://www.bing.com/search?q=", "q"),
    ("https://duckduckgo.com/?q=", "q"),
    ("https://search.yahoo.com/search?p=", "p"),
]
WORDS = ["log", "analyser", "web", "server", "report", "statistics", "apache", "traffic",
         "download", "manual", "price", "support", "install", "linux", "guide", "free"]
SITES = ["https://news.example.org/article/", "https://forum.example.net/thread/",
         "https://blog.example.com/post/", "https://partner.example.co.uk/links/"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--format", choices=["combined", "w3c"], default="combined")
    ap.add_argument("--seed", type=int, default=42)
    ap.add_argument("--start", default="2026-11-02")
    ap.add_argument("--days", type=int, default=30)
    args = ap.parse_args()

    rnd = random.Random(args.seed)
    start = datetime.datetime.strptime(args.start, "%Y-%m-%d")
    span = args.days * 86400
    npages = max(40, args.lines // 50)
    out = sys.stdout
    if args.format == "w3c":
        out.write("#Software: generic web server\n#Version: 1.0\n")
        out.write("#Date: %s 00:00:00\n" % start.strftime("%Y-%m-%d"))
        out.write("#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username "
                  "c-ip cs(User-Agent) cs(Referer) sc-status sc-substatus sc-win32-status sc-bytes time-taken\n")

    # Visits: a visitor makes a few requests a little apart, then leaves;
    # visits overlap and their requests are written in time order. A visit is
    # a new visitor with a chance that falls as visits grow, else a returning
    # one picked through an earlier visit (so frequent visitors return more).
    events = []
    visit_hosts = []
    nclients = 0
    t = 0.0
    visit_step = span / max(args.lines / 4.0, 1)
    while len(events) < args.lines:
        t += visit_step * (0.5 + rnd.random())
        nvisits = len(visit_hosts) + 1
        if not visit_hosts or rnd.random() < min(1.0, 4.5 * nvisits ** -0.25):
            c = nclients
            nclients += 1
        else:
            c = visit_hosts[rnd.randrange(len(visit_hosts))]
        visit_hosts.append(c)
        agent_of_visit = rnd.choices(AGENTS, AGENT_WEIGHTS)[0]
        robot = "bot" in agent_of_visit.lower()
        when_s = t
        for _ in range(1 + rnd.randrange(20 if robot else 8)):
            if len(events) >= args.lines:
                break
            events.append((min(when_s, span - 1), c, agent_of_visit))
            when_s += (1 if robot else 5) + rnd.random() * 120
    events.sort(key=lambda e: e[0])

    for secs, c, agent in events:
        when = start + datetime.timedelta(seconds=secs)
        if c % 7 == 0:
            client = "host%d.dsl.example%d.%s" % (c, c % 13, ["com", "net", "de", "fr", "jp", "uk", "br"][c % 7])
        else:
            client = "%d.%d.%d.%d" % (10 + c % 200, (c >> 3) % 256, (c >> 7) % 256, 1 + c % 254)
        r = rnd.random()
        query = ""
        robot = "bot" in agent.lower()
        if robot and r < 0.03:
            url, size = "/robots.txt", 120
        elif r < 0.45:
            sec = SECTIONS[rnd.randrange(len(SECTIONS))]
            # Robots reach the whole site; people mostly the popular pages.
            page = rnd.randrange(npages) if robot else int(npages * rnd.random() ** 3)
            url = "/%s/page%d.html" % (sec, page) if page else "/"
            size = 3000 + rnd.randrange(40000)
            q = rnd.random()
            if q < 0.05:
                query = "id=%d&sort=price" % rnd.randrange(100)
            elif q < 0.07:
                url = "/search"
                query = "q=" + "+".join(rnd.sample(WORDS, 1 + rnd.randrange(3)))
        elif r < 0.90:
            ext, base = FILE_TYPES[rnd.randrange(len(FILE_TYPES))]
            url = "/static/img%d.%s" % (int((npages // 2 + 1) * rnd.random() ** 2), ext)
            size = base + rnd.randrange(base)
        elif r < 0.95:
            url = "/downloads/release-%d.%s" % (rnd.randrange(30), DOWNLOADS[rnd.randrange(len(DOWNLOADS))])
            size = 200000 + rnd.randrange(5000000)
        else:
            url = "/missing/%d.html" % rnd.randrange(500)
            size = 0
        status = 200
        if url.startswith("/missing"):
            status = 404
        else:
            x = rnd.random()
            if x < 0.06:
                status, size = 304, 0
            elif x < 0.07:
                status = 301
            elif x < 0.072:
                status, size = 500, 0
        ref = "-"
        x = rnd.random()
        if x < 0.15:
            base, _ = SEARCH[rnd.randrange(len(SEARCH))]
            ref = base + "+".join(rnd.sample(WORDS, 1 + rnd.randrange(3)))
        elif x < 0.25:
            ref = SITES[rnd.randrange(len(SITES))] + str(rnd.randrange(1000))
        elif x < 0.60:
            ref = "https://www.example.com/%s/page%d.html" % (SECTIONS[rnd.randrange(len(SECTIONS))], rnd.randrange(npages))
        user = "-" if rnd.random() < 0.98 else "user%d" % rnd.randrange(20)
        method = "GET" if rnd.random() < 0.95 else "POST"
        if args.format == "combined":
            full = url + ("?" + query if query else "")
            out.write('%s - %s [%02d/%s/%d:%02d:%02d:%02d +0000] "%s %s HTTP/1.1" %d %s "%s" "%s"\n' % (
                client, user, when.day, MONTHS[when.month - 1], when.year, when.hour, when.minute,
                when.second, method, full, status, str(size) if size else "-", ref, agent))
        else:
            out.write("%s %s 192.0.2.10 %s %s %s 80 %s %s %s %s %d 0 0 %d %d\n" % (
                when.strftime("%Y-%m-%d"), when.strftime("%H:%M:%S"), method, url, query or "-",
                user, client, agent.replace(" ", "+"), ref, status, size, 15 + rnd.randrange(900)))


if __name__ == "__main__":
    main()
