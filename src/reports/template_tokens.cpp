// The [$NAME] tokens of the summary templates and the expansion of a whole
// template into a report file.
#include <cctype>
#include "reports/report_utils.h"
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <strings.h>

#include "common/dates.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "reports/html_file.h"
#include "common/status.h"
#include "common/wildcard.h"
#include "engine/classify/client_key.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "reports/domain_record.h"
#include "reports/html_escape.h"
#include "reports/report_driver.h"
#include "engine/lists/report_domain.h"
#include "reports/summary_blocks.h"
#include "reports/templates.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {


const char* const kExtension = ".html";
// A name of 255 characters is still expanded; ExpandTemplateTokens treats a longer one as ordinary
// text.
constexpr size_t kMaxTokenName = 255;

// True when the name starts with the prefix in any letter case; whatever follows is ignored.
// Prefixes that end in an underscore keep relatives apart: "report_" does not match
// "reportfile_x".
bool Prefix(const std::string& name, const char* prefix) {
  return strncasecmp(name.c_str(), prefix, std::strlen(prefix)) == 0;
}
bool Whole(const std::string& name, const char* word) {
  return strcasecmp(name.c_str(), word) == 0;
}

std::string Grouped(int64_t v) {
  char text[kNumberTextSize];
  FormatInt64Grouped(v, text);
  return text;
}

// The row of a report keyword (any letter case), -1 for none.
int ReportRow(const std::string& key) {
  return FindReportRowByKeyword(key.c_str(), gSettings.AnalysisMode);
}

bool Written(const std::string& key) {
  return IsReportKeywordWritten(GlobalReportSettings(), key.c_str()) != 0;
}

// The link format with ".html" after its first "%s" turned into the output
// extension when that is another one.
std::string LinkToken(int n, const std::string& key, bool thumb) {
  // An empty result means "no link": the keyword is unknown, the report is not written, or its row
  // has no page. The callers decide whether that becomes a space or an empty token.
  const int row = ReportRow(key);
  if (row < 0 || !Written(key)) return std::string();
  // "Weekdays" shares its flag word with the seven day pages and has no
  // page of its own.
  if (GetReportIdByRow(row) == 8) return std::string();
  const char* format = thumb ? GetThumbLinkFormat(n) : GetLinkFormat(n);
  const char* file = GetReportFileNameByRow(row);
  const char* title = GetReportTitleByRow(row);
  // Rows without a title of their own (the weekday pages) have no page of
  // that name: no link to a missing file.
  if (!title || !*title) return std::string();
  return FillLinkFormat(format, file, title);
}

// Reads a single digit at the given place: "link2_Pages" at 4 gives 2, "link_Pages" gives 0, and
// "link12_Pages" gives 1.
int LinkNumber(const std::string& name, size_t at) {
  return at < name.size() && isdigit(static_cast<unsigned char>(name[at])) ? name[at] - '0' : 0;
}

// The part after the first underscore, with later ones kept: "include_a_b.html" gives "a_b.html".
// A name without an underscore gives an empty key.
std::string Param(const std::string& name) {
  const size_t under = name.find('_');
  return under == std::string::npos ? std::string() : name.substr(under + 1);
}

// A name from the logs as page text.
std::string Readable(StatList* list, const StatEntry* e) {
  // GetNameInto gets this buffer to work in, so the name is used only while the buffer is in
  // scope.
  char packed[16];
  const char* name = GetNameInto(e, packed);
  // Host names in the client and second-domain lists are turned round by their dotted parts before
  // they are shown. Names that begin with a digit or contain ':' keep their stored order, because
  // addresses must not be reversed. Both paths escape the text, as it goes straight into the page.
  const DomainStats* owner = list ? list->owner : nullptr;
  if (owner && (list == owner->client || list == owner->secondDomains) && name[0] &&
      !isdigit(static_cast<unsigned char>(name[0])) && !std::strchr(name, ':')) {
    char reversed[512];
    ReverseDottedName(name, reversed, sizeof reversed);
    return HtmlText(reversed);
  }
  return HtmlText(name);
}

std::string Real2(double v) {
  char text[kNumberTextSize];
  FormatRealGrouped(v, text);
  return text;
}

// The format must take exactly one double. Text beyond 63 characters is cut off.
std::string Printf1(const char* format, double v) {
  char text[64];
  snprintf(text, sizeof text, format, v);
  return text;
}

// The comma-separated parameters inside the parentheses of a name, at most 16.
std::vector<std::string> Params(const std::string& name) {
  // "HIGHESTVALUE(HITS, client)" gives "HITS" and "client", with the spaces around a parameter
  // removed. A name without '(' gives no parameters, and a missing ')' lets the last one run to
  // the end of the name.
  std::vector<std::string> out;
  const size_t open = name.find('(');
  if (open == std::string::npos) return out;
  size_t close = name.find(')', open);
  if (close == std::string::npos) close = name.size();
  std::string inner = name.substr(open + 1, close - open - 1);
  size_t start = 0;
  // One parameter is added before the end is tested, so "X()" gives one empty parameter, not none.
  // Anything after the sixteenth is dropped.
  while (out.size() < 16) {
    const size_t comma = inner.find(',', start);
    std::string part = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    out.push_back(part);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Which entry FindExtremeStat names.
enum ExtremeWanted { kExtremeLowest, kExtremeHighest, kExtremeAtPosition };

// The name of the entry at the extreme of a column or at position N (N in
// value); its value comes back in value.
std::string FindExtremeStat(DomainStats* d, const std::string& listKey, const char* pattern,
                            int code, ExtremeWanted mode, int64_t& value) {
  // The value argument works both ways: it carries the wanted position in for kExtremeAtPosition
  // and the found entry's column value out in every mode. It stays untouched when the result is
  // "Unknown Entry" (no such list) or "N/A" (no matching entry), so callers compare the returned
  // text before they trust the number.
  StatList* list = GetStatListByKeyword(d, listKey.c_str());
  if (!list) return "Unknown Entry";
  const StatEntry* best = nullptr;
  int64_t bestValue = 0;
  int64_t position = 0;
  for (StatEntry* e = FirstStat(list); e; e = NextStat(list, e)) {
    // Entries that miss the pattern are skipped before the position is counted, so a position
    // refers to matching entries.
    if (pattern) {
      char packed[16];
      if (!WildcardMatch(GetNameInto(e, packed), pattern, 1)) continue;
    }
    const int64_t v = GetStatValue(e, code);
    if (mode == kExtremeAtPosition) {
      // Positions start at 0: a value of 2 picks the third entry in list order.
      if (position++ == value) {
        best = e;
        bestValue = v;
        break;
      }
      continue;
    }
    // The first entry is taken whatever its value, so a column of zeros or negative numbers still
    // has an extreme. The comparisons are strict, so of equal entries the earlier one stays.
    if (!best || (mode == kExtremeHighest ? v > bestValue : v < bestValue)) {
      best = e;
      bestValue = v;
    }
  }
  if (!best) return "N/A";
  value = bestValue;
  return Readable(list, best);
}

// Finds the webcast whose name equals the domain's, ignoring case. The position counts from 1 and
// is set only on a match; it may be null when the caller does not need it.
const WebcastEntry* FindWebcast(const DomainStats* d, int* position) {
  if (!d || !gSettings.webcast) return nullptr;
  int n = 0;
  for (const WebcastEntry& w : *gSettings.webcast) {
    ++n;
    if (strcasecmp(w.name.c_str(), d->name) == 0) {
      if (position) *position = n;
      return &w;
    }
  }
  return nullptr;
}

}  // namespace

int GetColumnCodeByKeyword(const char* keyword) {
  // Returns 0 for a null or unknown keyword.
  if (!keyword) return 0;
  // Keys are compared as prefixes and the first match wins, so BYTESIN has to stand before BYTES:
  // the other way round "BYTESIN" would give 1 instead of 10. For the same reason a longer word
  // such as "HITSX" still counts as HITS.
  static const struct {
    const char* key;
    int code;
  } kColumns[] = {{"HITS", 2},           {"BYTESIN", 10},         {"BYTES", 1},
                  {"PAGES", 3},          {"ERRORS", 4},           {"SESSIONS", 5},
                  {"VISITORS", 6},       {"LASTDAY", 14},         {"DURATION", 15},
                  {"MAXCONNECTIONS", 22}, {"CLIPDURATION", 17},   {"CLIPSIZE", 18},
                  {"CLIPVIEWTIME", 19},  {"PERCENTAGEPLAYED", 29}, {"PERCENTAGEVIEWED", 29},
                  {"PERCENTAGESTREAMED", 21}, {"PACKETLOSS", 23}, {"TRANSFERRATE", 20},
                  {"CLIPQUALITY", 24},   {"SECONDSBUFFERED", 25}, {"FF_COUNT", 26},
                  {"RW_COUNT", 27},      {"UNINTERRUPTEDPLAYS", 28}};
  for (const auto& c : kColumns)
    if (strncasecmp(keyword, c.key, std::strlen(c.key)) == 0) return c.code;
  return 0;
}

// Finds the domain's list for a keyword, in any letter case. The result can be null for a known
// keyword too, when the domain has no such list, so callers test it. A clip keyword also changes
// the filter of the page list, and that change outlasts the call; ExpandTemplateToken puts the old
// filter back.
StatList* GetStatListByKeyword(DomainStats* d, const char* keyword) {
  if (!d || !keyword) return nullptr;
  struct Row {
    const char* key;
    // A pointer to member, so that one static table serves any domain; it is applied to d when a
    // row matches.
    StatList* DomainStats::*list;
  };
  // Matched by prefix from the top, so a longer key must stand before its own beginning:
  // "filetype" before "file", "refersite" before "refer", "searchengine" and "searchterms" before
  // "search". A new key that begins like an existing one belongs above it.
  static const Row kRows[] = {
      {"hourly", &DomainStats::hour},          {"daily", &DomainStats::date},
      {"recentdaily", &DomainStats::date},     {"weekly", &DomainStats::wkday},
      {"monthly", &DomainStats::month},        {"errors", &DomainStats::errtoprefs},
      {"errorurl", &DomainStats::errurl},      {"brokenlinks", &DomainStats::broklnk},
      {"intbrokenlinks", &DomainStats::intbroklnk}, {"extbrokenlinks", &DomainStats::broklnk},
      {"filetype", &DomainStats::type},        {"pages", &DomainStats::pages},
      {"dir", &DomainStats::dir},              {"topdir", &DomainStats::topdir},
      {"file", &DomainStats::url},             {"groups", &DomainStats::groups},
      {"download", &DomainStats::down},        {"upload", &DomainStats::upload},
      {"redirect", &DomainStats::pages},       {"client", &DomainStats::client},
      {"users", &DomainStats::users},          {"seconddomain", &DomainStats::secondDomains},
      {"country", &DomainStats::countries},    {"region", &DomainStats::regions},
      {"orgs", &DomainStats::orgs},            {"refersite", &DomainStats::rsite},
      {"refer", &DomainStats::refer},          {"searchengine", &DomainStats::searchsite},
      {"searchterms", &DomainStats::searchstr}, {"search", &DomainStats::searchstr},
      {"mplayers", &DomainStats::mplayers},    {"players", &DomainStats::mplayers},
      {"mediatypes", &DomainStats::mtypes},    {"audiostreams", &DomainStats::audio},
      {"videostreams", &DomainStats::video},   {"robots", &DomainStats::robot},
      {"browser", &DomainStats::browser},      {"unrecognizedagents", &DomainStats::unrecagent},
      {"opersys", &DomainStats::oper},         {"advert", &DomainStats::advert},
      {"campaigns", &DomainStats::adcamp},     {"clusters", &DomainStats::clusters},
      {"clipsfailed", &DomainStats::errurl},   {"brokenclips", &DomainStats::broklnk},
      {"videocodecs", &DomainStats::vcodec},   {"audiocodecs", &DomainStats::acodec},
      {"billing", &DomainStats::billing},      {"cpus", &DomainStats::cpu},
      {"langs", &DomainStats::lang},           {"timeslot", &DomainStats::lang},
      {"servers", &DomainStats::src},          {"protocols", &DomainStats::prot},
  };
  for (const Row& r : kRows)
    if (strncasecmp(keyword, r.key, std::strlen(r.key)) == 0) return d->*r.list;
  if (strncasecmp(keyword, "circulation", 11) == 0) return d->loyalty[0];
  if (strncasecmp(keyword, "loyalty", 7) == 0) return d->loyalty[1];
  if (strncasecmp(keyword, "timeonline", 10) == 0) return d->loyalty[2];
  // Clip and live-clip keywords: the page list seen through a clip filter.
  if (d->pages && (strncasecmp(keyword, "clips", 5) == 0 || strncasecmp(keyword, "live", 4) == 0)) {
    // The general keys "live" and "clips" come last because they are prefixes of the others. A
    // clip keyword with an unknown ending falls back to them: "clipsother" uses FilterClips.
    static const struct {
      const char* key;
      StatFilter filter;
    } kClipFilters[] = {{"clipslossvsrate", FilterClipLossVsRate},
                        {"clipsvideo", FilterClipVideo},
                        {"clipsaudio", FilterClipAudio},
                        {"clipspercent", FilterClipsPlayed},
                        {"clipsmaxconcurrent", FilterClipsPlayed},
                        {"clipsfirst", FilterClipsWithSessionStart},
                        {"livevideo", FilterLiveVideo},
                        {"liveaudio", FilterLiveAudio},
                        {"live", FilterLiveClips},
                        {"clips", FilterClips}};
    for (const auto& c : kClipFilters)
      if (strncasecmp(keyword, c.key, std::strlen(c.key)) == 0) {
        d->pages->filter = c.filter;
        return d->pages;
      }
  }
  return nullptr;
}

namespace {

// A clip keyword sets the page list's filter for one token only.
struct PageFilterRestore {
  explicit PageFilterRestore(DomainStats* d) : list(d ? d->pages : nullptr) {
    if (list) saved = list->filter;
  }
  // Runs on every return from ExpandTemplateToken. Without it a token such as TOTALHITS_clips
  // would leave its filter on the page list, and a later TOTALHITS_pages would be counted through
  // it.
  ~PageFilterRestore() {
    if (list) list->filter = saved;
  }
  StatList* list;
  StatFilter saved = nullptr;
};

}  // namespace

namespace {

// A family hands the token on to the next one with this.
constexpr int kNextFamily = -2;

// Appends a token's text: the length added, -1 for an empty text.
struct TokenOut {
  std::string& out;
  // The length of the output before the token, so that the returned length covers the token's text
  // alone.
  size_t before;
  int operator()(const std::string& s) {
    out += s;
    // An empty text must not return 0, because 0 tells ExpandTemplateTokens that the token is
    // unknown and is to be copied as written.
    return s.empty() ? -1 : static_cast<int>(out.size() - before);
  }
};

// Bytes per day as a whole number: a saturated total stays at the top of
// the range instead of wrapping to nothing.
int64_t BytesPerDay(int64_t bytes, double days) {
  const double perDay = static_cast<double>(bytes) / days;
  // The bound lies just below the largest 64-bit integer, since converting a double beyond that
  // range is undefined. Days must not be 0; the callers pass calendarDays, which is at least 1.
  return perDay >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(perDay);
}

// The domain's period as the per-day and per-hour tokens divide by it.
struct DomainPeriod {
  // Needs a domain. A period that is empty or out of order counts as one second, so span and hours
  // can be divided by without a check. A period of 129600 seconds with days at 2 gives 36 hours
  // and 2 calendar days.
  explicit DomainPeriod(const DomainStats* d)
      : span(d->lastDay > d->firstDay ? static_cast<double>(d->lastDay) - d->firstDay : 1.0),
        hours(span / 3600.0),
        // Per day is over the calendar days of the period, everywhere.
        calendarDays(d->days > 0 ? static_cast<double>(d->days) : 1.0) {}
  double span, hours, calendarDays;
};

// Report files, links, thumbnails and included templates.
int ReportTokens(DomainStats* d, const std::string& name, const std::string& key, int, TokenOut& put) {
  // This family is also asked without a domain, so d may be null here; the link branch tests it
  // before use.
  ReportFlagSettings& rec = GlobalReportSettings();
  if (Prefix(name, "reportfile_")) {
    const char* f = GetReportFileNameByKeyword(rec, key.c_str());
    // A space instead of an empty text: an empty one would return -1, and a "<br>" after the token
    // would be removed with it.
    return put(f ? f : " ");
  }
  if (Prefix(name, "reportname_")) {
    const int row = ReportRow(key);
    return put(row >= 0 && Written(key) && GetReportRowTitle(row) ? GetReportRowTitle(row) : " ");
  }
  if (Prefix(name, "report_")) {
    const int row = ReportRow(key);
    // For an unknown report keyword the token stays in the page as it was written.
    if (row < 0) return 0;
    // A known report that is not written gets "#", so an href built from the token stays on the
    // same page.
    if (!Written(key)) return put("#");
    return put(std::string(GetReportFileNameByRow(row)) + kExtension);
  }
  if (Prefix(name, "statusreport_")) return put(Written(key) ? "true" : "false");
  if (Prefix(name, "statusthumb_")) return put(IsThumbnailWanted(key.c_str()) ? "true" : "false");
  if (Prefix(name, "multithumblink") || Prefix(name, "multilink")) {
    const bool thumb = Prefix(name, "multithumblink");
    const int n = LinkNumber(name, thumb ? 14 : 9);
    std::string all;
    const int row = ReportRow(key);
    // Joins the links from the keyword's own row through the rows that follow, until a row without
    // a keyword or the end of the table. Rows whose report is not written add nothing. An unknown
    // keyword has row -1, so the loop does not start.
    for (int r = row; r >= 0 && r < kReportTableRows && GetReportKeyword(r); ++r)
      all += LinkToken(n, GetReportKeyword(r), thumb);
    // With no link at all, the thumbnail form counts as empty and takes a following "<br>" with
    // it, while the plain form leaves a space.
    if (all.empty()) return thumb ? -1 : put(" ");
    return put(all);
  }
  if (Prefix(name, "thumblink")) {
    const std::string s = IsThumbnailWanted(key.c_str()) ? LinkToken(LinkNumber(name, 9), key, true)
                                                         : std::string();
    return put(s.empty() ? " " : s);
  }
  if (Prefix(name, "thumb_")) {
    const int row = ReportRow(key);
    if (row < 0 || !IsThumbnailWanted(key.c_str())) return 0;
    return put(std::string(GetReportFileNameByRow(row)) + "_t.jpg");
  }
  if (Prefix(name, "image_")) {
    const int row = ReportRow(key);
    return row < 0 ? 0 : put(std::string(GetReportFileNameByRow(row)) + ".gif");
  }
  if (Prefix(name, "link")) {
    // With a site address, the broken link keywords lead to the internal and external pages,
    // provided their lists have entries; otherwise the token is empty. Without one they are
    // handled like any other report link.
    const bool site = d && GetDomainSiteUrl(d) && *GetDomainSiteUrl(d);
    const int n = LinkNumber(name, 4);
    if (site && strcasestr(key.c_str(), "BrokenLinks")) {
      const char* format = GetLinkFormat(n);
      if (strcasecmp(key.c_str(), "IntBrokenLinks") == 0 && GetStatCount(d->intbroklnk) > 0)
        return put(FillLinkFormat(format, GetReportFileName(kReportInternalBrokenLinkPages), Lang(156)));
      if (strcasecmp(key.c_str(), "ExtBrokenLinks") == 0 && GetStatCount(d->broklnk) > 0)
        return put(FillLinkFormat(format, GetReportFileName(kReportExternalBrokenLinkPages), Lang(155)));
      return -1;
    }
    return put(LinkToken(n, key, false));
  }
  if (Prefix(name, "include_")) {
    std::string text;
    // The name comes from the template text, so it is checked before a file is opened. The loaded
    // text goes to the output as it is: ExpandTemplateTokens does not scan what it has already
    // written.
    if (!IsSafeTemplateName(key.c_str()) || !LoadTemplateFile(key.c_str(), text)) return -1;
    return put(text);
  }
  if (Prefix(name, "htmlheader")) return put(PageHeadWithFrontPage(gSettings.htmlhead));
  if (Prefix(name, "htmlfooter")) return put(gSettings.htmlfoot);
  if (Prefix(name, "extension")) return put(kExtension);
  return kNextFamily;
}

// Texts of the run, the same for every domain.
int RunTokens(DomainStats*, const std::string& name, const std::string&, int logCount, TokenOut& put) {
  char text[512];
  if (Whole(name, "TITLE")) return put(gSettings.report_title[0] ? gSettings.report_title : Lang(37));
  if (Whole(name, "CURRENTTIME")) {
    FormatDateTimeNamed(NowSeconds(), text, sizeof text);
    return put(text);
  }
  if (Whole(name, "VERSION")) return put("Veltrax Riruzero Ambrel 5.0.1");
  if (Whole(name, "LANGUAGE")) return put(gSettings.language);
  if (Whole(name, "SUMMARYFILENAME")) return put(HtmlText(PathFileName(gSettings.out)));
  if (Whole(name, "STATUS_NUMBEROFLOGS")) return put(std::to_string(logCount));
  return kNextFamily;
}

// The domain's name, dates, webcast and hit totals.
int DomainTokens(DomainStats* d, const std::string& name, const std::string&, int, TokenOut& put) {
  char text[512];
  StatList* clients = GetDomainList(d, kListClient);
  if (Whole(name, "DOMAINNAME")) {
    if (!gSettings.headtitle) return put(" ");
    return put(HtmlText(ReportDomainName(d)));
  }
  if (Whole(name, "STARTDATE") || Whole(name, "ENDDATE")) {
    FormatDateTimeNamed(Whole(name, "STARTDATE") ? d->firstDay : d->lastDay, text, sizeof text);
    return put(text);
  }
  if (Whole(name, "TOTALDAYS")) {
    snprintf(text, sizeof text, "(%ld %s)", static_cast<long>(d->days),
             Lang(d->days > 1 ? 409 : 408));
    return put(text);
  }
  if (Prefix(name, "WEBCAST_")) {
    int position = 0;
    // When no webcast belongs to the domain, or the field is unknown, no later family knows the
    // name either and the token stays as written.
    if (const WebcastEntry* w = FindWebcast(d, &position)) {
      // Skips the eight characters of "WEBCAST_".
      const std::string field = name.substr(8);
      if (Whole(field, "NAME")) return put(HtmlText(w->name.c_str()));
      if (Whole(field, "INDEX")) return put(std::to_string(position));
      if (Whole(field, "TOTAL")) return put(std::to_string(gSettings.webcast->size()));
      if (Whole(field, "STARTTIME") || Whole(field, "ENDTIME")) {
        FormatDateTimeNamed(Whole(field, "STARTTIME") ? w->start : w->end, text, sizeof text);
        return put(text);
      }
      if (Whole(field, "URL")) return put(HtmlText(w->url_pattern.c_str()));
      if (Whole(field, "EXPECTEDVISITORS")) return put(std::to_string(w->expected));
      if (Whole(field, "SUCCESSRATING")) {
        if (w->expected == 0) return put("N/A");
        // The visitors as a share of those expected: 150 against 200 gives "75.00%". The zero case
        // is answered above because it would divide by zero.
        return put(Printf1("%.2f%%", GetStatCount(clients) * 100.0 / w->expected));
      }
    }
  }
  if (Whole(name, "TOTALHITS")) return put(Grouped(d->hits));
  if (Whole(name, "TOTALCACHE")) return put(Grouped(d->cachedHits));
  if (Whole(name, "TOTALFAILED")) return put(Grouped(d->errors));
  if (Whole(name, "TOTALINVALID")) return put(Grouped(d->badLines));
  if (Whole(name, "TOTALFILTEREDHITS")) return put(Grouped(d->ignoredHits));
  if (Whole(name, "TOTALSESSIONS")) return put(Grouped(GetTotalSessions(clients)));
  if (Whole(name, "TOTALVISITORS")) return put(Grouped(GetStatCount(clients)));
  return kNextFamily;
}

// The domain's period: processing and visit times, visits per hour and day.
int PeriodTokens(DomainStats* d, const std::string& name, const std::string&, int, TokenOut& put) {
  char text[512];
  StatList* clients = GetDomainList(d, kListClient);
  const DomainPeriod period(d);
  const double span = period.span, hours = period.hours, calendarDays = period.calendarDays;
  if (Whole(name, "PROCESSTIME")) {
    const double x = d->processingTime;
    // Without a measured time the token is empty; this also protects the two rates below, which
    // divide by x.
    if (x <= 0.0) return -1;
    const long whole = static_cast<long>(x);
    // The time is cut to tenths, not rounded: 3725.48 seconds are written as 01:02:05.4. The two
    // rates are per minute, hence the factor 60: hits first, then units of 1048576 bytes read.
    snprintf(text, sizeof text, "%s: %02ld:%02ld:%02ld.%ld, %.0f %s, %.2f %s/%s", Lang(38),
             whole / 3600, (whole / 60) % 60, whole % 60, static_cast<long>(x * 10.0) % 10,
             d->hits * 60.0 / x, Lang(39), d->bytesRead * 60.0 / x / 1048576.0, Lang(286),
             Lang(405));
    return put(text);
  }
  if (Whole(name, "TOTALTIME")) {
    FormatClock(static_cast<int32_t>(span), text, sizeof text);
    return put(text);
  }
  if (Whole(name, "BUILDDETAILS")) {
    char date[64];
    GetBuildDateText(date, sizeof date);
    snprintf(text, sizeof text, "Release build %d (%s)", GetBuildNumber(), date);
    return put(text);
  }
  if (Whole(name, "REPEATVISITORS") || Whole(name, "ONCEVISITORS")) {
    if (!clients) return put("N/A");
    const int64_t repeat = CountRepeatVisitors(clients);
    // Visitors with one visit are those left when the repeat visitors are taken from the count of
    // entries.
    return put(Grouped(Whole(name, "REPEATVISITORS") ? repeat : GetStatCount(clients) - repeat));
  }
  // Divides by elapsed time, not by calendar days. A domain whose first and last time are equal
  // has a span of one second, so 5 visitors are shown as 18000 per hour.
  if (Whole(name, "VISITORSPERHOUR")) return put(Real2(GetStatCount(clients) / hours));
  if (Whole(name, "DAILYSESSIONS")) return put(Real2(GetTotalSessions(clients) / calendarDays));
  if (Whole(name, "AVGVISITLEN")) {
    const int64_t sessions = GetTotalSessions(clients);
    if (sessions <= 0) return put("00:00:00");
    // The mean in whole seconds: 1000 seconds over 3 sessions are formatted as 333.
    FormatClock(static_cast<int32_t>(GetTotalDuration(clients) / sessions), text, sizeof text);
    return put(text);
  }
  return kNextFamily;
}

// Hits and bytes of the domain and of its page and download lists.
int TrafficTokens(DomainStats* d, const std::string& name, const std::string&, int, TokenOut& put) {
  char text[512];
  StatList* clients = GetDomainList(d, kListClient);
  const DomainPeriod period(d);
  const double span = period.span, hours = period.hours, calendarDays = period.calendarDays;
  // Page and download list totals.
  static const struct {
    const char* stem;
    ReportList list;
  } kListTotals[] = {{"TOTALPAGE", kListPage}, {"TOTALDLOAD", kListDownload}};
  for (const auto& t : kListTotals) {
    // The stem also matches names meant for ListTokens: "TOTALPAGES_dir" leaves the tail "S_dir",
    // which equals none of the words below, so the token passes on to the later families.
    if (!Prefix(name, t.stem)) continue;
    const std::string tail = name.substr(std::strlen(t.stem));
    StatList* list = GetDomainList(d, t.list);
    if (Whole(tail, "HITS")) return put(list ? Grouped(GetTotalHits(list)) : "N/A");
    if (Whole(tail, "ERRORS")) return put(list ? Grouped(GetTotalErrors(list)) : "N/A");
    if (Whole(tail, "BYTES")) return put(list ? Grouped(GetTotalBytes(list)) : "N/A");
    if (Whole(tail, "MB")) return put(list ? Real2(GetTotalBytes(list) / 1048576.0) : "N/A");
    if (Whole(tail, "HITSPERDAY")) {
      if (!list) return put("N/A");
      return put(Real2(d->days > 0 ? static_cast<double>(GetTotalHits(list)) / d->days : -1.0));
    }
  }
  // Byte amounts of the domain, sent and received.
  for (int in = 0; in < 2; ++in) {
    // The underscore keeps the two stems apart: "BYTES_" does not match a name that begins with
    // "BYTESIN_".
    const char* stem = in ? "BYTESIN_" : "BYTES_";
    if (!Prefix(name, stem)) continue;
    const std::string tail = name.substr(std::strlen(stem));
    const int64_t bytes = in ? d->bytesIn : d->bytes;
    if (Whole(tail, "TOTALKB")) return put(Real2(bytes / 1024.0));
    if (Whole(tail, "TOTALMB")) return put(Real2(bytes / 1048576.0));
    if (Whole(tail, "TOTALGB")) return put(Real2(bytes / 1073741824.0));
    if (Whole(tail, "TOTALCOST"))
      return put(Grouped(static_cast<int64_t>(bytes / 1048576.0 * gSettings.dollar)));
    // Bits per second over the elapsed time: 1080000 bytes in 86400 seconds give 100.
    if (Whole(tail, "BPS")) return put(Grouped(static_cast<int64_t>(bytes * 8.0 / span)));
    if (!in) continue;  // the sent forms follow below
    if (Whole(tail, "TOTAL")) {
      FormatByteAmount(bytes, text, sizeof text);
      return put(text);
    }
    if (Whole(tail, "DAILY")) {
      FormatByteAmount(BytesPerDay(bytes, calendarDays), text, sizeof text);
      return put(text);
    }
    if (Whole(tail, "SPEED") || Whole(tail, "PERCENT")) {
      const double bps = static_cast<double>(bytes) * 8.0 / span;
      // One call supplies both answers: the name of the line class in text and its capacity as the
      // result. A class without a capacity leaves the percentage empty, as there is nothing to
      // divide by.
      const double capacity = GetBandwidthClass(bps, text, sizeof text);
      if (Whole(tail, "SPEED")) return put(text);
      if (capacity <= 0.0) return -1;
      return put(Printf1(" %.2f%%", bps * 100.0 / capacity));
    }
  }
  // Daily figures use calendar days and hourly ones the elapsed hours, so the daily figure need
  // not be 24 times the hourly one. Fractions are cut off.
  if (Whole(name, "AVGDAILYHITS")) return put(Grouped(static_cast<int64_t>(d->hits / calendarDays)));
  if (Whole(name, "AVGHOURLYHITS")) return put(Grouped(static_cast<int64_t>(d->hits / hours)));
  if (Whole(name, "AVGHITSVISIT") || Whole(name, "AVGPAGESVISIT")) {
    const int32_t s = GetTotalSessions(clients);
    // Tested before the division below; a domain without sessions has no mean per visit.
    if (s == 0) return put("N/A");
    const double v = Whole(name, "AVGHITSVISIT") ? d->hits : GetTotalPages(clients);
    snprintf(text, sizeof text, "%.2f", v / s);
    return put(text);
  }
  if (Whole(name, "BYTES_TOTAL")) {
    FormatByteAmount(d->bytes, text, sizeof text);
    return put(text);
  }
  if (Whole(name, "BYTES_DAILY")) {
    FormatByteAmount(BytesPerDay(d->bytes, calendarDays), text, sizeof text);
    return put(text);
  }
  if (Whole(name, "BYTES_SPEED") || Whole(name, "BYTES_PERCENT")) {
    const double bps = static_cast<double>(d->bytes) * 8.0 / span;
    const double capacity = GetBandwidthClass(bps, text, sizeof text);
    if (Whole(name, "BYTES_SPEED")) return put(text);
    if (capacity <= 0.0) return -1;
    snprintf(text, sizeof text, "%.2f%%", bps * 100.0 / capacity);
    return put(text);
  }
  return kNextFamily;
}

// The page's font and colours.
int LookTokens(DomainStats*, const std::string& name, const std::string&, int, TokenOut& put) {
  char text[512];
  if (Whole(name, "HTMLFONTSIZE")) return put(std::to_string(gSettings.html_fontsize));
  if (Whole(name, "HTMLFONT")) return put(HtmlAttribute(gSettings.html_font));
  if (Whole(name, "RGB_DEFAULT")) return put("ec3a3e");
  static const char* const kRgb[] = {"RGB_TITLE", "RGB_HEADERS", "RGB_ITEMS",
                                     "RGB_OTHERS", "RGB_AVG",    "RGB_TOTALS"};
  for (int i = 0; i < 6; ++i)
    if (Whole(name, kRgb[i])) {
      // These tokens read rgb[1] to rgb[6]. The mask keeps 24 bits, so the text has exactly six
      // hex digits: 255 gives "0000ff".
      snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(gSettings.rgb[i + 1] & 0xFFFFFF));
      return put(text);
    }
  return kNextFamily;
}

// Totals, tops and counts of a list named by its keyword.
int ListTokens(DomainStats* d, const std::string& name, const std::string& key, int, TokenOut& put) {
  char text[512];
  struct Top {
    const char* prefix;
    int code;
  };
  // The code is the column that GetStatValue reads, as in GetColumnCodeByKeyword. The -2 of
  // LOWEST_ is no column but a mark: the loop then reads column 2 and looks for the smallest
  // value.
  static const Top kTops[] = {{"TOPHITS_", 2},   {"TOPBYTES_", 1}, {"TOPSESSIONS_", 5},
                              {"TOPVISITORS_", 6}, {"TOPPAGES_", 3}, {"TOPCLIPS_", 3},
                              {"TOPERRORS_", 4}, {"LOWEST_", -2}};
  for (const Top& t : kTops) {
    if (!Prefix(name, t.prefix)) continue;
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("Unknown Entry");
    const int code = t.code == -2 ? 2 : t.code;
    const StatEntry* best = nullptr;
    int64_t bestValue = 0;
    for (StatEntry* e = FirstStat(list); e; e = NextStat(list, e)) {
      const int64_t v = GetStatValue(e, code);
      // The first entry is accepted whatever its value, and of equal entries the earlier one
      // stays. A list that yields no entry leaves best null and gives "N/A".
      if (!best || (t.code == -2 ? v < bestValue : v > bestValue)) {
        best = e;
        bestValue = v;
      }
    }
    return put(best ? Readable(list, best) : "N/A");
  }
  if (Prefix(name, "TOTAL_") || Prefix(name, "TOTALITEMS_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    return put(list ? Grouped(CountStatsFiltered(list, nullptr)) : "N/A");
  }
  struct Total {
    const char* prefix;
    int code;
  };
  if (Prefix(name, "TOTALHITSPERDAY_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("N/A");
    const int64_t total = SumStatColumnFiltered(list, 2);
    // Whole numbers: 1000 hits over 3 days give 333. A domain without days shows the undivided
    // total.
    return put(Grouped(d->days > 0 ? total / d->days : total));
  }
  static const Total kTotals[] = {{"TOTALHITS_", 2}, {"TOTALSESSIONS_", 5}, {"TOTALVISITORS_", 6},
                                  {"TOTALPAGES_", 3}, {"TOTALERRORS_", 4}};
  for (const Total& t : kTotals) {
    if (!Prefix(name, t.prefix)) continue;
    StatList* list = GetStatListByKeyword(d, key.c_str());
    return put(list ? Grouped(SumStatColumnFiltered(list, t.code)) : "N/A");
  }
  if (Prefix(name, "TOTALBYTES_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("N/A");
    FormatByteAmount(GetTotalBytes(list), text, sizeof text);
    return put(text);
  }
  if (Prefix(name, "TOTALMB_") || Prefix(name, "TOTALGB_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("N/A");
    return put(Real2(GetTotalBytes(list) / (Prefix(name, "TOTALMB_") ? 1048576.0 : 1073741824.0)));
  }
  if (Prefix(name, "TOPHITSPERCENT_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("N/A");
    int64_t top = 0;
    // Called for the value it puts into top; the returned name is not needed. With no entry top
    // keeps its 0. A highest entry of 25 hits in a column sum of 200 gives "12.50%".
    FindExtremeStat(d, key, nullptr, kValueHits, kExtremeHighest, top);
    const int64_t all = SumStatColumnFiltered(list, 2);
    return put(Printf1("%.2f%%", all > 0 ? top * 100.0 / all : 0.0));
  }
  if (Prefix(name, "ERRORITEMS_")) {
    StatList* list = GetStatListByKeyword(d, key.c_str());
    if (!list) return put("N/A");
    int64_t n = 0;
    for (StatEntry* e = FirstStat(list); e; e = NextStat(list, e))
      if (GetStatValue(e, 4) > 0) ++n;
    return put(Grouped(n));
  }
  return kNextFamily;
}

// Column tokens: NAME(P1,P2,...).
int ColumnTokens(DomainStats* d, const std::string& name, const std::string&, int, TokenOut& put) {
  const std::vector<std::string> p = Params(name);
  // Without a '(' this is the whole name; the test below then passes the token on.
  const std::string head = name.substr(0, name.find('('));
  if (name.find('(') != std::string::npos) {
    if (Whole(head, "CLIENTPERCENT")) {
      if (p.empty()) return 0;
      StatList* list = GetStatListByKeyword(d, "client");
      if (!list) return put("N/A");
      int64_t top = 0;
      // The pattern selects the one matching client with the most hits, and its share is shown,
      // not the sum over the matches: clients of 40 and 10 hits in a total of 200 give "20.00%".
      // No match gives 0.
      if (FindExtremeStat(d, "client", p[0].c_str(), kValueHits, kExtremeHighest, top) == "N/A") top = 0;
      const int64_t all = SumStatColumnFiltered(list, 2);
      return put(Printf1("%.2f%%", all > 0 ? top * 100.0 / all : 0.0));
    }
    // The two ITEMX forms carry a position in front, so their column and list stand one place
    // further on: ITEMXNAME(0,HITS,client) against HIGHESTITEM(HITS,client).
    const bool item = Whole(head, "ITEMXNAME") || Whole(head, "ITEMXVALUE");
    if (p.size() < (item ? 3u : 2u)) return 0;
    const std::string& col = p[item ? 1 : 0];
    const std::string& listKey = p[item ? 2 : 1];
    const int code = GetColumnCodeByKeyword(col.c_str());
    StatList* list = GetStatListByKeyword(d, listKey.c_str());
    if (item) {
      // Text that is not a number reads as 0 and so means the first entry.
      int64_t v = atoll(p[0].c_str());
      if (v < 0) return put("N/A");
      const std::string found = FindExtremeStat(d, listKey, nullptr, code, kExtremeAtPosition, v);
      if (Whole(head, "ITEMXNAME")) return put(found);
      // After a failed search v still holds the requested position, so the returned text is tested
      // first; otherwise the position would be shown as a value.
      return put(found == "N/A" || found == "Unknown Entry" ? "N/A" : Grouped(v));
    }
    if (Whole(head, "HIGHESTITEM") || Whole(head, "LOWESTITEM")) {
      int64_t v = 0;
      // Answered before the null check below, because FindExtremeStat names a missing list itself,
      // as "Unknown Entry" where the value tokens give "N/A".
      return put(FindExtremeStat(d, listKey, nullptr, code, Whole(head, "HIGHESTITEM") ? kExtremeHighest : kExtremeLowest, v));
    }
    if (!list) return put("N/A");
    const int64_t total = SumStatColumnFiltered(list, code);
    if (Whole(head, "TOTALVALUE")) return put(Grouped(total));
    if (Whole(head, "TOTALVALUEPERDAY"))
      return put(Grouped(d->days > 0 ? total / d->days : total));
    if (Whole(head, "AVERAGEVALUE")) {
      const int64_t n = CountStatsFiltered(list, nullptr);
      // The mean over the counted entries, with the fraction cut off; no entries give 0.
      return put(Grouped(n > 0 ? total / n : 0));
    }
    if (Whole(head, "HIGHESTVALUE") || Whole(head, "LOWESTVALUE") ||
        Whole(head, "HIGHESTPERCENT")) {
      int64_t v = 0;
      const bool low = Whole(head, "LOWESTVALUE");
      if (FindExtremeStat(d, listKey, nullptr, code, low ? kExtremeLowest : kExtremeHighest, v) == "N/A") v = 0;
      // The highest single value as a share of the column's sum; a sum of 0 gives "0.00%" instead
      // of a division by zero.
      if (Whole(head, "HIGHESTPERCENT"))
        return put(Printf1("%.2f%%", total > 0 ? v * 100.0 / total : 0.0));
      // Written without digit grouping, unlike TOTALVALUE and ITEMXVALUE.
      return put(std::to_string(v));
    }
  }
  return kNextFamily;
}

// The domain's own header file.
int HostHeaderToken(DomainStats* d, const std::string& name, const std::string&, int, TokenOut& put) {
  if (Whole(name, "addhostheader")) {
    // The file is named by the domain: one safe name in the current folder.
    char safe[kDomainNameSize];
    MakeDomainFolderName(d, safe, sizeof safe);
    std::string path = std::string(safe) + kExtension;
    FILE* f = fopen(path.c_str(), "rb");
    // A domain without a header file is an ordinary case: the token becomes empty.
    if (!f) return -1;
    std::string content(64000, '\0');
    // Cuts the buffer to the bytes actually read. At most 64000 are taken and the rest of a longer
    // file is left out.
    content.resize(fread(&content[0], 1, content.size(), f));
    fclose(f);
    return put(content);
  }
  return kNextFamily;
}

using TokenFamily = int (*)(DomainStats* d, const std::string& name, const std::string& key,
                            int logCount, TokenOut& put);

// The families in the order they are asked; each expands the tokens it knows
// and hands the others on. Those after the run's own texts need a domain.
const struct {
  TokenFamily expand;
  // ExpandTemplateToken stops at the first family with this set when there is no domain, so the
  // families that can do without one must stand at the front. The font and colour tokens come
  // after that point and therefore need a domain, although they do not read it.
  bool needsDomain;
} kTokenFamilies[] = {{ReportTokens, false}, {RunTokens, false},   {DomainTokens, true},
                      {PeriodTokens, true},  {TrafficTokens, true}, {LookTokens, true},
                      {ListTokens, true},    {ColumnTokens, true},  {HostHeaderToken, true}};

}  // namespace

// Appends the text of one token, given without its brackets. Returns the number of characters
// added, -1 when the token is known but empty, and 0 when no family knows it or it needs a domain
// that is not there; with 0 the output is unchanged.
int ExpandTemplateToken(DomainStats* d, const std::string& name, std::string& out, int logCount) {
  PageFilterRestore restore(d);
  TokenOut put{out, out.size()};
  const std::string key = Param(name);
  for (const auto& family : kTokenFamilies) {
    if (family.needsDomain && !d) return 0;
    const int result = family.expand(d, name, key, logCount, put);
    // Any other result ends the search, 0 included: a family returns 0 for a token it recognises
    // but cannot fill, such as an unknown report keyword.
    if (result != kNextFamily) return result;
  }
  return 0;
}


// Copies the text and replaces its tokens in one pass from left to right. Expanded text goes to
// the output and is not scanned again, so a token inside a replacement value stays as it is.
std::string ExpandTemplateTokens(DomainStats* d, const std::string& text, int logCount) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    size_t nameStart = 0, nameEnd = std::string::npos, tokenEnd = 0;
    if (c == '[' && text.compare(i, 2, "[$") == 0) {
      nameStart = i + 2;
      nameEnd = text.find(']', nameStart);
      tokenEnd = nameEnd == std::string::npos ? 0 : nameEnd + 1;
    } else if (c == '%' && strncasecmp(text.c_str() + i, "%5B$", 4) == 0) {
      nameStart = i + 4;
      // The search ends after kMaxTokenName characters, so a stray "%5B$" does not make it read
      // the rest of the template.
      for (size_t j = nameStart; j + 3 <= text.size() && j - nameStart <= kMaxTokenName; ++j)
        if (strncasecmp(text.c_str() + j, "%5D", 3) == 0) {
          nameEnd = j;
          tokenEnd = j + 3;
          break;
        }
    }
    // Without an end, with too long a name or with a line break inside it, this is no token. Just
    // one character is copied, so a real token further along the same text is still found.
    if (nameEnd == std::string::npos || nameEnd - nameStart > kMaxTokenName ||
        text.find('\n', nameStart) < nameEnd) {
      out += c;
      ++i;
      continue;
    }
    const std::string name = text.substr(nameStart, nameEnd - nameStart);
    const int result = ExpandTemplateToken(d, name, out, logCount);
    if (result == 0) {
      // An unknown token is copied with its delimiters, exactly as the template spelled it.
      out.append(text, i, tokenEnd - i);
      i = tokenEnd;
      continue;
    }
    i = tokenEnd;
    if (result == -1) {
      // An empty list entry leaves no empty line: a "<br>" right after the
      // token goes, and nothing else.
      if (strncasecmp(text.c_str() + i, "<br>", 4) == 0) {
        // Four spaces take the place of the four characters of "<br>".
        out += "    ";
        i += 4;
      }
    }
  }
  return out;
}

// The order matters: directives change the text in place first, then images are copied for what is
// left, and tokens are expanded last. The result is the length that ProcessTemplateDirectives
// reports, not the length of the finished page.
size_t ExpandTemplateText(DomainStats* d, ReportOutput file, const char* outputPath, int logCount,
                          std::string& text) {
  const size_t length = ProcessTemplateDirectives(d, text, 1);
  if (outputPath) {
    std::string folder = outputPath;
    // The images go beside the report: "out/index.html" gives "out", and a path without a slash
    // gives the current folder. A null outputPath skips the copying.
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
    CopyTemplateImages(d, text, folder.c_str());
  }
  const std::string page = ExpandTemplateTokens(d, text, logCount);
  if (file) {
    WriteOutput(page.c_str(), file);
    FlushReportOutput(file);
  }
  return length;
}

// Returns 0 with nothing written when the template cannot be loaded or is empty, so a caller can
// tell that no page came from it.
size_t ExpandSummaryTemplate(DomainStats* d, ReportOutput file, const char* outputPath,
                             int logCount) {
  std::string text;
  if (!LoadSummaryTemplate(d, text) || text.empty()) return 0;
  return ExpandTemplateText(d, file, outputPath, logCount, text);
}

// Differs from ExpandSummaryTemplate only in where the text comes from: the caller names the
// template file instead of leaving the choice to the domain. A missing or empty file gives 0 here
// too.
size_t ExpandNamedTemplate(DomainStats* d, ReportOutput file, const char* outputPath, int logCount,
                           const char* templateName) {
  std::string text;
  if (!LoadTemplateFile(templateName, text) || text.empty()) return 0;
  return ExpandTemplateText(d, file, outputPath, logCount, text);
}
