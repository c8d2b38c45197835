// The [$NAME] tokens of the summary templates and the expansion of a whole
// template into a report file.
#include <cctype>
#include "reports/report_utils.h"
#include <cinttypes>
#include <cstring>
#include <strings.h>

#include "common/dates.h"
#include "common/numbers.h"
#include "common/paths.h"
#include "common/status.h"
#include "engine/client_key.h"
#include "engine/statentry.h"
#include "engine/statlist.h"
#include "reports/domain_record.h"
#include "reports/html_escape.h"
#include "reports/report_driver.h"
#include "engine/report_domain.h"
#include "reports/templates.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"

namespace {


const char* const kExtension = ".html";
constexpr size_t kMaxTokenName = 255;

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
  const int row = ReportRow(key);
  if (row < 0 || !Written(key)) return std::string();
  const char* format = thumb ? GetThumbLinkFormat(n) : GetLinkFormat(n);
  const char* file = GetReportFileNameByRow(row);
  const char* title = GetReportTitleByRow(row);
  // Rows without a title of their own (the weekday pages) have no page of
  // that name: no link to a missing file.
  if (!title || !*title) return std::string();
  return FillLinkFormat(format, file, title);
}

int LinkNumber(const std::string& name, size_t at) {
  return at < name.size() && isdigit(static_cast<unsigned char>(name[at])) ? name[at] - '0' : 0;
}

std::string Param(const std::string& name) {
  const size_t under = name.find('_');
  return under == std::string::npos ? std::string() : name.substr(under + 1);
}

// A name from the logs as page text.
std::string Readable(StatList* list, const StatEntry* e) {
  char packed[16];
  const char* name = GetNameInto(e, packed);
  const DomainStats* owner = list ? list->owner : nullptr;
  if (owner && (list == owner->client || list == owner->secondDomains) && name[0] &&
      !isdigit(static_cast<unsigned char>(name[0])) && !std::strchr(name, ':')) {
    char reversed[512];
    ReverseDottedName(name, reversed, sizeof reversed);
    return HtmlText(reversed);
  }
  return HtmlText(name);
}

}  // namespace

StatList* GetStatListByKeyword(DomainStats* d, const char* keyword) {
  if (!d || !keyword) return nullptr;
  struct Row {
    const char* key;
    StatList* DomainStats::*list;
  };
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
  return nullptr;
}

int ExpandTemplateToken(DomainStats* d, const std::string& name, std::string& out, int logCount) {
  const size_t before = out.size();
  auto put = [&](const std::string& s) {
    out += s;
    return s.empty() ? -1 : static_cast<int>(out.size() - before);
  };
  const std::string key = Param(name);
  ReportFlagSettings& rec = GlobalReportSettings();

  // Report tokens.
  if (Prefix(name, "reportfile_")) {
    const char* f = GetReportFileNameByKeyword(rec, key.c_str());
    return put(f ? f : " ");
  }
  if (Prefix(name, "reportname_")) {
    const int row = ReportRow(key);
    return put(row >= 0 && Written(key) && GetReportRowTitle(row) ? GetReportRowTitle(row) : " ");
  }
  if (Prefix(name, "report_")) {
    const int row = ReportRow(key);
    if (row < 0) return 0;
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
    for (int r = row; r >= 0 && r < kReportTableRows && GetReportKeyword(r); ++r)
      all += LinkToken(n, GetReportKeyword(r), thumb);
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
    const bool site = d && GetDomainSiteUrl(d) && *GetDomainSiteUrl(d);
    const int n = LinkNumber(name, 4);
    if (site && strcasestr(key.c_str(), "BrokenLinks")) {
      const char* format = GetLinkFormat(n);
      if (strcasecmp(key.c_str(), "IntBrokenLinks") == 0 && GetStatCount(d->intbroklnk) > 0)
        return put(FillLinkFormat(format, GetReportFileName(26), Lang(156)));
      if (strcasecmp(key.c_str(), "ExtBrokenLinks") == 0 && GetStatCount(d->broklnk) > 0)
        return put(FillLinkFormat(format, GetReportFileName(25), Lang(155)));
      return -1;
    }
    return put(LinkToken(n, key, false));
  }
  if (Prefix(name, "include_")) {
    std::string text;
    if (!IsSafeTemplateName(key.c_str()) || !LoadTemplateFile(key.c_str(), text)) return -1;
    return put(text);
  }
  if (Prefix(name, "htmlheader")) return put(gSettings.htmlhead);
  if (Prefix(name, "htmlfooter")) return put(gSettings.htmlfoot);
  if (Prefix(name, "extension")) return put(kExtension);

  // Domain tokens.
  char text[512];
  StatList* clients = GetDomainList(d, kListClient);
  if (Whole(name, "TITLE")) return put(gSettings.report_title[0] ? gSettings.report_title : Lang(37));
  if (Whole(name, "CURRENTTIME")) {
    FormatDateTimeNamed(NowSeconds(), text, sizeof text);
    return put(text);
  }
  if (Whole(name, "VERSION")) return put("Veltrax Riruzero Ambrel 5.0.1");
  if (Whole(name, "LANGUAGE")) return put(gSettings.language);
  if (Whole(name, "SUMMARYFILENAME")) return put(HtmlText(PathFileName(gSettings.out)));
  if (Whole(name, "STATUS_NUMBEROFLOGS")) return put(std::to_string(logCount));
  if (!d) return 0;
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
  if (Whole(name, "TOTALHITS")) return put(Grouped(d->hits));
  if (Whole(name, "TOTALCACHE")) return put(Grouped(d->cachedHits));
  if (Whole(name, "TOTALFAILED")) return put(Grouped(d->errors));
  if (Whole(name, "TOTALSESSIONS")) return put(Grouped(GetTotalSessions(clients)));
  if (Whole(name, "TOTALVISITORS")) return put(Grouped(GetStatCount(clients)));
  const double span = d->lastDay > d->firstDay ? d->lastDay - d->firstDay : 1.0;
  const double days = span / 86400.0, hours = span / 3600.0;
  if (Whole(name, "AVGDAILYHITS")) return put(Grouped(static_cast<int64_t>(d->hits / days)));
  if (Whole(name, "AVGHOURLYHITS")) return put(Grouped(static_cast<int64_t>(d->hits / hours)));
  if (Whole(name, "AVGHITSVISIT") || Whole(name, "AVGPAGESVISIT")) {
    const int32_t s = GetTotalSessions(clients);
    if (s == 0) return put("N/A");
    const double v = Whole(name, "AVGHITSVISIT") ? d->hits : GetTotalPages(clients);
    snprintf(text, sizeof text, "%.2f", v / s);
    return put(text);
  }
  if (Whole(name, "BYTES_TOTAL") || Whole(name, "BYTESIN_TOTAL")) {
    FormatByteAmount(Whole(name, "BYTES_TOTAL") ? d->bytes : d->bytesIn, text, sizeof text);
    return put(text);
  }
  if (Whole(name, "BYTES_DAILY")) {
    FormatByteAmount(static_cast<int64_t>(d->bytes / days), text, sizeof text);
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
  if (Whole(name, "HTMLFONTSIZE")) return put(std::to_string(gSettings.html_fontsize));
  if (Whole(name, "HTMLFONT")) return put(HtmlAttribute(gSettings.html_font));
  if (Whole(name, "RGB_DEFAULT")) return put("ec3a3e");
  static const char* const kRgb[] = {"RGB_TITLE", "RGB_HEADERS", "RGB_ITEMS",
                                     "RGB_OTHERS", "RGB_AVG",    "RGB_TOTALS"};
  for (int i = 0; i < 6; ++i)
    if (Whole(name, kRgb[i])) {
      snprintf(text, sizeof text, "%06lx", static_cast<unsigned long>(gSettings.rgb[i + 1] & 0xFFFFFF));
      return put(text);
    }

  // List tokens.
  struct Top {
    const char* prefix;
    int code;
  };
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
  return 0;
}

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
      for (size_t j = nameStart; j + 3 <= text.size() && j - nameStart <= kMaxTokenName; ++j)
        if (strncasecmp(text.c_str() + j, "%5D", 3) == 0) {
          nameEnd = j;
          tokenEnd = j + 3;
          break;
        }
    }
    if (nameEnd == std::string::npos || nameEnd - nameStart > kMaxTokenName ||
        text.find('\n', nameStart) < nameEnd) {
      out += c;
      ++i;
      continue;
    }
    const std::string name = text.substr(nameStart, nameEnd - nameStart);
    const int result = ExpandTemplateToken(d, name, out, logCount);
    if (result == 0) {
      out.append(text, i, tokenEnd - i);
      i = tokenEnd;
      continue;
    }
    i = tokenEnd;
    if (result == -1) {
      // An empty list entry leaves no empty line.
      const size_t lt = text.find('<', i);
      if (lt != std::string::npos && strncasecmp(text.c_str() + lt, "<br>", 4) == 0) {
        out.append(text, i, lt - i);
        out += "    ";
        i = lt + 4;
      }
    }
  }
  return out;
}

size_t ExpandTemplateText(DomainStats* d, FILE* file, const char* outputPath, int logCount,
                          std::string& text) {
  const size_t length = ProcessTemplateDirectives(d, text, 1);
  if (outputPath) {
    std::string folder = outputPath;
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

size_t ExpandSummaryTemplate(DomainStats* d, FILE* file, const char* outputPath, int logCount) {
  std::string text;
  if (!LoadSummaryTemplate(d, text) || text.empty()) return 0;
  return ExpandTemplateText(d, file, outputPath, logCount, text);
}

size_t ExpandNamedTemplate(DomainStats* d, FILE* file, const char* outputPath, int logCount,
                           const char* templateName) {
  std::string text;
  if (!LoadTemplateFile(templateName, text) || text.empty()) return 0;
  return ExpandTemplateText(d, file, outputPath, logCount, text);
}
