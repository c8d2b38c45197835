#!/usr/bin/python3
"""Writes a deterministic, realistic access log for demos and benchmarks.

Usage: genlog.py [--lines N] [--format combined|w3c] [--seed S] [--start YYYY-MM-DD] [--days D]
                 [--profile names|low|real|ips|plain]

Traffic is made of visits: returning visitors come back in proportion to how
often they came before, and new visitors grow sublinearly with the traffic
(distinct hosts about 6 * visits^0.75). Page popularity is skewed (a few pages
take most hits, a long tail is seen once or twice); robots crawl the tail and
fetch robots.txt; referrers, search phrases, query strings and errors are
mixed in. Times increase monotonically across the given number of days.

The profile sets how distinct names grow. "names" (the default) lets pages,
images and referrers grow with the log (some 425k URLs in 2M lines) and uses
15 agents. "low" and "real" keep the site to a fixed size as real sites of
that traffic have: about 1.5k URLs and 600 agents, or 10k URLs and 10k
agents, with some 70k hosts over 1M lines. "ips" is the traffic of "real"
with every host an IPv4 address, as in logs written with lookups off: a
returning visitor comes back from the same address, and the addresses fill
/16 networks of a few thousand each. "plain" is a small site's ordinary
traffic: the site of "low" reached from IPv4 addresses (some 71k over 2M
lines), with no query strings, no search phrases and a few hundred
referrers.
"""
import argparse
import datetime
import itertools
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
# Site size per profile: pages per section, images, missing pages; agents;
# how fast new visitors come (see the visits below).
PROFILES = {
    "low": dict(pages=100, images=70, missing=60, agents=600, new_visitors=5.4),
    "real": dict(pages=800, images=500, missing=500, agents=10000, new_visitors=5.4),
}
PROFILES["ips"] = PROFILES["real"]
PROFILES["plain"] = dict(PROFILES["low"], new_visitors=3.2)
# Visitors per /16 network in the "ips" profile, and the host numbers of a
# network: 254 addresses (.1 to .254) in each of its 256 /24s.
NET_VISITORS = 3000
NET_HOSTS = 254 * 256
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def agent_pool(size, seed):
    """A deterministic population of distinct agent texts: browser builds,
    platforms and devices, with a few robots among them."""
    rnd = random.Random(seed)
    platforms = ["Windows NT 10.0; Win64; x64", "Windows NT 6.1; Win64; x64", "Macintosh; Intel Mac OS X 10_15_7",
                 "X11; Linux x86_64", "X11; Ubuntu; Linux x86_64", "Windows NT 10.0; WOW64"]
    devices = ["Pixel 8", "SM-G991B", "SM-A515F", "Redmi Note 9 Pro", "CPH2219", "moto g(30)", "ONEPLUS A6013",
               "M2101K6G", "SM-S918B", "2201117TY", "V2109", "RMX3363"]
    robots = ["Googlebot", "bingbot", "YandexBot", "AhrefsBot", "SemrushBot", "DotBot", "MJ12bot", "PetalBot"]
    seen = set()
    pool = []
    while len(pool) < size:
        k = rnd.random()
        if k < 0.40:
            major = 90 + rnd.randrange(42)
            a = ("Mozilla/5.0 (%s) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%d.0.%d.%d Safari/537.36"
                 % (rnd.choice(platforms), major, 4400 + major * 20 + rnd.randrange(20), rnd.randrange(200)))
        elif k < 0.65:
            major = 90 + rnd.randrange(42)
            a = ("Mozilla/5.0 (Linux; Android %d; %s) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/%d.0.%d.%d "
                 "Mobile Safari/537.36" % (8 + rnd.randrange(7), rnd.choice(devices), major,
                                           4400 + major * 20 + rnd.randrange(20), rnd.randrange(200)))
        elif k < 0.80:
            ios = "%d_%d" % (12 + rnd.randrange(6), rnd.randrange(8))
            a = ("Mozilla/5.0 (iPhone; CPU iPhone OS %s like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                 "Version/%d.%d Mobile/15E%d Safari/604.1" % (ios, 12 + rnd.randrange(6), rnd.randrange(8),
                                                              100 + rnd.randrange(200)))
        elif k < 0.94:
            v = 80 + rnd.randrange(42)
            a = "Mozilla/5.0 (%s; rv:%d.0) Gecko/20100101 Firefox/%d.%d" % (rnd.choice(platforms), v, v, rnd.randrange(4))
        else:
            a = ("Mozilla/5.0 (compatible; %s/%d.%d; +http://www.example.com/bot%d.html)"
                 % (rnd.choice(robots), 1 + rnd.randrange(9), rnd.randrange(10), rnd.randrange(100)))
        if a not in seen:
            seen.add(a)
            pool.append(a)
    return pool


def ip_address(c):
    """The address of visitor c: the visitors fill /16 networks one after
    the other, spread over each network's addresses, and the networks over
    the public address space (11.0/16 to 210.255/16, no two the same)."""
    net, k = divmod(c, NET_VISITORS)
    p = (net * 40499 + 12345) % 51200
    first, second = 11 + p // 256, p % 256
    if first == 127:
        first = 211
    h = (k * 40503 + net * 7919) % NET_HOSTS
    return "%d.%d.%d.%d" % (first, second, h // 254, 1 + h % 254)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lines", type=int, default=1000000)
    ap.add_argument("--format", choices=["combined", "w3c"], default="combined")
    ap.add_argument("--seed", type=int, default=42)
    ap.add_argument("--start", default="2026-11-02")
    ap.add_argument("--days", type=int, default=30)
    ap.add_argument("--profile", choices=["names", "low", "real", "ips", "plain"], default="names")
    args = ap.parse_args()
    prof = PROFILES.get(args.profile)
    plain = args.profile == "plain"

    rnd = random.Random(args.seed)
    start = datetime.datetime.strptime(args.start, "%Y-%m-%d")
    span = args.days * 86400
    npages = prof["pages"] if prof else max(40, args.lines // 50)
    nimages = prof["images"] if prof else npages // 2 + 1
    nmissing = prof["missing"] if prof else 500
    new_visitors = prof["new_visitors"] if prof else 4.5
    if prof:
        agents = agent_pool(prof["agents"], args.seed + 1)
        # Popularity falls with rank, as among real agents.
        agent_cum = list(itertools.accumulate(1.0 / (i + 1) for i in range(len(agents))))
    # Lines go out in chunks: one write a line costs a sixth of the time.
    chunk = []
    out = chunk
    if args.format == "w3c":
        sys.stdout.write("#Software: generic web server\n#Version: 1.0\n")
        sys.stdout.write("#Date: %s 00:00:00\n" % start.strftime("%Y-%m-%d"))
        sys.stdout.write("#Fields: date time s-ip cs-method cs-uri-stem cs-uri-query s-port cs-username "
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
        if not visit_hosts or rnd.random() < min(1.0, new_visitors * nvisits ** -0.25):
            c = nclients
            nclients += 1
        else:
            c = visit_hosts[rnd.randrange(len(visit_hosts))]
        visit_hosts.append(c)
        if prof:
            agent_of_visit = rnd.choices(agents, cum_weights=agent_cum)[0]
        else:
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
        if args.profile in ("ips", "plain"):
            client = ip_address(c)
        elif c % 7 == 0:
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
            if plain:
                pass
            elif q < 0.05:
                query = "id=%d&sort=price" % rnd.randrange(100)
            elif q < 0.07:
                url = "/search"
                query = "q=" + "+".join(rnd.sample(WORDS, 1 + rnd.randrange(3)))
        elif r < 0.90:
            ext, base = FILE_TYPES[rnd.randrange(len(FILE_TYPES))]
            url = "/static/img%d.%s" % (int(nimages * rnd.random() ** 2), ext)
            size = base + rnd.randrange(base)
        elif r < 0.95:
            url = "/downloads/release-%d.%s" % (rnd.randrange(30), DOWNLOADS[rnd.randrange(len(DOWNLOADS))])
            size = 200000 + rnd.randrange(5000000)
        else:
            url = "/missing/%d.html" % rnd.randrange(nmissing)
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
        if plain:
            # Links from a few partner pages and the site's popular pages.
            if x < 0.10:
                ref = SITES[rnd.randrange(len(SITES))] + str(rnd.randrange(25))
            elif x < 0.55:
                page = int(npages * rnd.random() ** 4)
                ref = "https://www.example.com/%s/page%d.html" % (SECTIONS[rnd.randrange(len(SECTIONS))], page)
        elif x < 0.15:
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
            out.append('%s - %s [%02d/%s/%d:%02d:%02d:%02d +0000] "%s %s HTTP/1.1" %d %s "%s" "%s"\n' % (
                client, user, when.day, MONTHS[when.month - 1], when.year, when.hour, when.minute,
                when.second, method, full, status, str(size) if size else "-", ref, agent))
        else:
            out.append("%s %s 192.0.2.10 %s %s %s 80 %s %s %s %s %d 0 0 %d %d\n" % (
                when.strftime("%Y-%m-%d"), when.strftime("%H:%M:%S"), method, url, query or "-",
                user, client, agent.replace(" ", "+"), ref, status, size, 15 + rnd.randrange(900)))
        if len(chunk) >= 4096:
            sys.stdout.write("".join(chunk))
            chunk.clear()
    sys.stdout.write("".join(chunk))


if __name__ == "__main__":
    main()
