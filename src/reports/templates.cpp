/*
 * Finds and reads a summary page's HTML, then edits it in place by the directives held in its
 * comments and copies the images it names. Loading goes from the configured template through its
 * fallbacks to one size-bounded reader. The directive scan asks the global report settings what to
 * keep, and in its full mode stores link formats in two process-wide tables that the link getters
 * read. The pre-scan loads and edits its own text and leaves its result as bits in the report
 * flags, so it must run before those bits are asked.
 */
#include "reports/templates.h"
#include "reports/report_utils.h"

#include <cctype>
#include <cinttypes>
#include <cstring>
#include <strings.h>
#include <vector>

#include "common/dates.h"
#include "common/debuglog.h"
#include "common/numbers.h"
#include "common/status.h"
#include "engine/classify/client_key.h"
#include "engine/reading/logformat.h"
#include "engine/lists/statentry.h"
#include "engine/lists/statlist.h"
#include "reports/domain_record.h"
#include "reports/html_escape.h"
#include "engine/lists/report_domain.h"
#include "settings/home_folder_access.h"
#include "settings/lang_strings.h"
#include "settings/report_catalogue.h"
#include "settings/report_definitions.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {


const char* const kDefaultLink = "<li><a href=\"%s.html\"> %s </a></li>";
const char* const kDefaultThumbLink =
    "<img src=\"%s_t.jpg\"><br><center><font size=\"1\" face=\"Arial, Helvetica, "
    "sans-serif\">%s Report</font></center><br>";

// Process-wide: a "#define" stays in force for later expansions.
char LinkFormats[kLinkFormats][kLinkFormatSize];
// LinkFormats[0][0] serves as the filled mark for both tables: while it is zero, the next getter
// or definition writes the defaults into every slot of both.
char ThumbLinkFormats[kLinkFormats][kLinkFormatSize];

// Compared with a directive's value in this order. No name here is a prefix of another, so the
// order does not change the outcome.
const char* const kGroupNames[] = {"Traffic",       "Diagnostic",  "Server",
                                   "Clip Access Information",
                                   "Live Clip Access Information",
                                   "Demographic",   "Referrals",   "Multimedia",
                                   "Multi Media",   "Systems",     "Advertising",
                                   "Billing",       "Marketing",   "Clustering"};

bool StartsWithNoCase(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

size_t FindNoCase(const std::string& text, const char* what, size_t from) {
  const size_t n = std::strlen(what);
  for (size_t i = from; i + n <= text.size(); ++i)
    if (strncasecmp(text.c_str() + i, what, n) == 0) return i;
  return std::string::npos;
}

std::string ModeFolder() { return gSettings.AnalysisMode == kAnalysisModeStreaming ? "Streaming" : "Web"; }

std::string TemplatesFolder() {
  std::string home = GetHomeFolder() ? GetHomeFolder() : "";
  if (!home.empty() && home.back() != '/') home += '/';
  return home + "Templates/";
}

// False only when the file cannot be opened: an empty file gives true and empty text, an oversized
// one true and its first `limit` bytes. A failed open leaves the old text alone, so callers clear
// it first.
bool ReadBounded(const std::string& path, size_t limit, std::string& text) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  text.clear();
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Checked before appending, so the text cannot pass the limit. At 4,194,304 bytes, 512 full
    // buffers fit exactly; one byte more makes the sum too large, and the read ends there.
    if (text.size() + n > limit) {
      DebugPrintf("Template '%s' is larger than %zu bytes: cut", path.c_str(), limit);
      text.append(buffer, limit - text.size());
      break;
    }
    text.append(buffer, n);
  }
  fclose(f);
  return true;
}

// A template's own file name, looked up inside the Templates folder only.
bool LoadTemplateOwnFile(const char* name, size_t limit, std::string& text) {
  text.clear();
  if (!IsSafeTemplateName(name)) {
    DebugPrintf("Template file name refused: '%s'", name ? name : "");
    return false;
  }
  const std::string folder = TemplatesFolder();
  return ReadBounded(folder + ModeFolder() + "/" + name, limit, text) ||
         ReadBounded(folder + name, limit, text);
}

int ServerKindOf(const DomainStats* d) { return d ? d->serverKind : 0; }

// ---- Directives ----

// The text after '=' up to a blank, '-' of the comment end or '>'.
std::string DirectiveValue(const std::string& text, size_t from, size_t end) {
  size_t eq = text.find('=', from);
  if (eq == std::string::npos || eq >= end) return "";
  std::string v;
  for (size_t i = eq + 1; i < end; ++i) {
    const char c = text[i];
    if (isspace(static_cast<unsigned char>(c)) || c == '>' || (c == '-' && text.compare(i, 3, "-->") == 0))
      break;
    if (c == '"' || c == '\'') continue;
    v += c;
  }
  return v;
}

// The group name has to start the directive's value, not the reverse: "TrafficX" matches
// "Traffic", while "Traf" and an empty value match nothing.
bool GroupMatches(const char* group, const std::string& name) {
  return strncasecmp(name.c_str(), group, std::strlen(group)) == 0;
}

}  // namespace

// ---- Link formats ----

void ResetLinkFormats() {
  for (int i = 0; i < kLinkFormats; ++i) {
    snprintf(LinkFormats[i], kLinkFormatSize, "%s", kDefaultLink);
    snprintf(ThumbLinkFormats[i], kLinkFormatSize, "%s", kDefaultThumbLink);
  }
}

const char* GetLinkFormat(int n) {
  if (!LinkFormats[0][0]) ResetLinkFormats();
  return n >= 0 && n < kLinkFormats && LinkFormats[n][0] ? LinkFormats[n] : kDefaultLink;
}

const char* GetThumbLinkFormat(int n) {
  if (!LinkFormats[0][0]) ResetLinkFormats();
  return n >= 0 && n < kLinkFormats && ThumbLinkFormats[n][0] ? ThumbLinkFormats[n]
                                                              : kDefaultThumbLink;
}

std::string FillLinkFormat(const char* format, const char* file, const char* title) {
  const char* args[2] = {file, title};
  return FillTextFormat(format, args, 2);
}

// One pass over the format; inserted texts are not read again, so a "%s" within a title comes out
// as written. With the single text "A", "%s of %s, 100%%" gives "A of %s, 100%", since the second
// place has no text left. A null format gives an empty string.
std::string FillTextFormat(const char* format, const char* const* texts, int count) {
  std::string out;
  int used = 0;
  for (const char* p = format; p && *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && used < count) {
      const char* text = texts[used++];
      out += text ? text : "";
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// ---- Loading ----

bool IsSafeTemplateName(const char* name) {
  if (!name || !*name || name[0] == '/' || std::strchr(name, '\\')) return false;
  for (const char* p = name; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
  // Looks at one path part at a time, so only a part that is exactly ".." is refused: "a/../b"
  // fails, while "a..b/c" passes.
  for (const char* p = name; *p;) {
    const char* slash = std::strchr(p, '/');
    const size_t len = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
    if (len == 2 && p[0] == '.' && p[1] == '.') return false;
    if (!slash) break;
    p = slash + 1;
  }
  return true;
}

int LoadTemplateFile(const char* name, std::string& text) {
  text.clear();
  if (!name || !*name) return 0;
  std::string path;
  // An absolute name is opened as given, with no name check and no second folder to try.
  if (name[0] == '/') {
    path = name;
  } else {
    if (!IsSafeTemplateName(name)) return 0;
    path = TemplatesFolder() + ModeFolder() + "/" + name;
  }
  DebugPrintf("Loading Summary file '%s'", path.c_str());
  if (ReadBounded(path, kMaxTemplateBytes, text)) return 1;
  if (name[0] == '/') return 0;
  path = TemplatesFolder() + name;
  DebugPrintf("Loading file '%s'", path.c_str());
  return ReadBounded(path, kMaxTemplateBytes, text) ? 1 : 0;
}

int LoadSummaryTemplate(DomainStats* d, std::string& text) {
  // A webcast flag counts only from domain index 2 on; a lower index or a null domain takes the
  // standard template.
  const bool webcast = d && d->webcast && GetDomainIndex(d) >= 2;
  const char* chosen = webcast ? gSettings.webcast_summary_template : gSettings.summary_template;
  // A configured file that does not load is not yet a failure: the default name is tried next.
  if (chosen[0] && LoadTemplateFile(chosen, text)) {
    DebugPrintf("Loaded Summary Template '%s'", chosen);
    return 1;
  }
  const char* fallback = webcast ? "default_webcast_summary.html" : "default_summary.html";
  if (LoadTemplateFile(fallback, text)) {
    DebugPrintf("Loaded Default Template '%s'", fallback);
    return 1;
  }
  if (webcast) return 0;
  DebugPrintf("Loading old default template '%s'", "summary_template.html");
  return LoadTemplateFile("summary_template.html", text);
}

// ---- Directives ----

namespace {

// A "#define link" or "#define thumblink" directive at `hash`: its format
// into the slot of its digit. Returns where the directive ends, npos when it
// is not whole.
size_t ReadLinkDefinition(const std::string& text, size_t hash, bool thumb) {
  const size_t eq = text.find('=', hash);
  const size_t end = text.find("-->", hash);
  if (eq == std::string::npos || end == std::string::npos || eq >= end) return std::string::npos;
  // The slot is the character just before '=': "#define link3=" fills slot 3, and "#define link="
  // fills slot 0 because 'k' is no digit.
  const char digit = eq > 0 ? text[eq - 1] : 0;
  const int n = isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : 0;
  const std::string format = text.substr(eq + 1, end - eq - 1);
  // The defaults have to go in first. If slot 3 were written while slot 0 was still empty, the
  // next GetLinkFormat would take the tables as unfilled and reset them, losing the definition.
  if (!LinkFormats[0][0]) ResetLinkFormats();
  char* slot = thumb ? ThumbLinkFormats[n] : LinkFormats[n];
  snprintf(slot, kLinkFormatSize, "%s", format.c_str());
  return end + 3;
}

// Whether the report of a "#if statReported=" key was written; the broken
// links go by the site address: internal and external with one, one list
// without.
bool IsStatReported(DomainStats* d, ReportFlagSettings& rec, const std::string& key) {
  const bool site = d && GetDomainSiteUrl(d) && *GetDomainSiteUrl(d);
  if (strcasecmp(key.c_str(), "IntBrokenLinks") == 0 ||
      strcasecmp(key.c_str(), "ExtBrokenLinks") == 0)
    return site && IsReportKeywordWritten(rec, "BrokenLinks");
  if (strcasecmp(key.c_str(), "BrokenLinks") == 0)
    return !site && IsReportKeywordWritten(rec, "BrokenLinks");
  return IsReportKeywordWritten(rec, key.c_str());
}

}  // namespace

// One forward scan with `at` on the comment in hand. A branch either cuts text there, so what
// follows moves up and is scanned next, or moves `at` on. With withDefinitions 0, link definitions
// and tests on written reports are passed over.
size_t ProcessTemplateDirectives(DomainStats* d, std::string& text, int withDefinitions) {
  ReportFlagSettings& rec = GlobalReportSettings();
  size_t at = 0;
  while ((at = text.find("<!--", at)) != std::string::npos) {
    const size_t gt = text.find('>', at);
    if (gt == std::string::npos) break;
    const size_t hash = text.find('#', at);
    if (hash == std::string::npos || hash > gt) {
      at = gt + 1;
      continue;
    }
    // Points into the text's own buffer, which an edit can move or change, so branches compare it
    // first and edit last.
    const char* word = text.c_str() + hash;
    // Cuts from this comment through the '>' that closes the first end mark. Stretches do not
    // nest: an inner "#endstat" would end an outer one. Without an end mark the directive is only
    // blanked, so an unclosed condition does not take the rest of the page with it.
    auto dropThrough = [&](const char* mark) {
      const size_t found = FindNoCase(text, mark, hash + 1);
      const size_t close = found == std::string::npos ? found : text.find('>', found);
      if (close == std::string::npos) {
        text[hash] = ' ';
        at = gt + 1;
        return;
      }
      text.erase(at, close + 1 - at);
    };
    auto dropTag = [&]() { text.erase(at, gt + 1 - at); };
    // Blanking the '#' leaves a plain comment, so a second run no longer sees this directive.
    auto keep = [&]() {
      text[hash] = ' ';
      at = gt + 1;
    };

    if (StartsWithNoCase(word, "#if groupOn=")) {
      const std::string name = DirectiveValue(text, hash, gt);
      bool dropped = false;
      for (const char* g : kGroupNames)
        if (GroupMatches(g, name) && CountGroupReportsOnByName(rec, g) == 0) {
          dropThrough("#endgroup");
          dropped = true;
          break;
        }
      if (!dropped) keep();
    } else if (StartsWithNoCase(word, "#if statReported=summary")) {
      // Tested before the general "statReported=" branch, so the summary goes by being switched
      // on, not written, and works in both modes.
      if (!IsReportOn(kReportSummary))
        dropThrough("#endstat");
      else
        keep();
    } else if (StartsWithNoCase(word, "#if statOn=")) {
      const std::string key = DirectiveValue(text, hash, gt);
      if (!IsReportKeywordOn(rec, key.c_str()))
        dropThrough("#endstat");
      else
        keep();
    } else if (StartsWithNoCase(word, "#if logstyle")) {
      const std::string value = DirectiveValue(text, hash, gt);
      // A domain keeps the server class of its log.
      const int kind = ServerKindOf(d);
      const bool proxy = kind == kServerProxy, web = kind == kServerWeb;
      if ((proxy && strcasecmp(value.c_str(), "proxy") == 0) ||
          (web && strcasecmp(value.c_str(), "web") == 0))
        dropThrough("#endstyle");
      else
        keep();
    } else if (StartsWithNoCase(word, "#endgroup")) {
      dropTag();
    } else if (StartsWithNoCase(word, "#if marvek")) {
      dropThrough("#end");
    } else if (StartsWithNoCase(word, "#if standard") || StartsWithNoCase(word, "#end")) {
      // Removes end marks left by kept conditions. "#end" is a prefix test, so it covers
      // "#endstat" and "#endstyle"; "#endgroup" was caught above.
      dropTag();
    } else if (withDefinitions && (StartsWithNoCase(word, "#define link") ||
                                   StartsWithNoCase(word, "#define thumblink"))) {
      const size_t end =
          ReadLinkDefinition(text, hash, StartsWithNoCase(word, "#define thumblink"));
      if (end != std::string::npos) {
        // Continues after the "-->" rather than after `gt`, which may lie inside the format: in
        // "link1=<b>%s</b>" it is the '>' of "<b>".
        text[hash] = ' ';
        at = end;
      } else {
        keep();
      }
    } else if (withDefinitions && StartsWithNoCase(word, "#if statReported=")) {
      if (!IsStatReported(d, rec, DirectiveValue(text, hash, gt)))
        dropThrough("#endstat");
      else
        keep();
    } else if (withDefinitions && StartsWithNoCase(word, "#else")) {
      dropThrough("#endstat");
    } else if (withDefinitions && StartsWithNoCase(word, "#if groupReported=")) {
      const std::string name = DirectiveValue(text, hash, gt);
      bool handled = false;
      for (const char* g : kGroupNames) {
        if (!GroupMatches(g, name)) continue;
        if (CountGroupReportsReportedByName(rec, g) > 0)
          dropTag();
        else
          dropThrough("#endgroup");
        handled = true;
        break;
      }
      if (!handled) keep();
    } else {
      // An unrecognised comment keeps its '#', so definitions passed over in this mode can still
      // act in a later full run.
      at = gt + 1;
    }
  }
  return text.size();
}

// ---- Images ----

int CopyTemplateImages(DomainStats*, const std::string& text, const char* folder) {
  static const char* const kStarts[] = {"<IMG SRC=\"", "<table background=\"",
                                        "<!-- copyimage=\""};
  int copied = 0;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    bool match = false;
    for (const char* s : kStarts) match |= strncasecmp(text.c_str() + at, s, std::strlen(s)) == 0;
    if (!match) continue;
    // Each start in kStarts ends in its only quote, so the first quote after '<' is the one that
    // opens the name.
    const size_t open = text.find('"', at);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) continue;
    const std::string name = text.substr(open + 1, close - open - 1);
    if (name.empty() || name[0] == '%' || name[0] == '[') continue;
    std::string data;
    if (!LoadTemplateOwnFile(name.c_str(), kMaxTemplateBytes, data)) continue;
    std::string target = folder ? folder : "";
    if (!target.empty() && target.back() != '/') target += '/';
    target += name;
    FILE* out = OpenOutputFile(target.c_str(), "wb");
    if (!out) continue;
    fwrite(data.data(), 1, data.size(), out);
    fclose(out);
    ++copied;
  }
  return copied;
}

// ---- Numbers ----

void FormatByteAmount(int64_t bytes, char* out, size_t outSize) {
  const double b = static_cast<double>(bytes);
  // Bounds are compared in bytes, before rounding: 1,536 gives "1.50 KB", and 1,048,575 still
  // gives "1024.00 KB".
  if (bytes <= 1023)
    snprintf(out, outSize, "%d Bytes", static_cast<int>(bytes));
  else if (b < 1048576.0)
    snprintf(out, outSize, "%.2f KB", b / 1024.0);
  else if (b < 1073741824.0)
    snprintf(out, outSize, "%.2f MB", b / 1048576.0);
  else
    snprintf(out, outSize, "%.3f GB", b / 1073741824.0);
}

double GetBandwidthClass(double rate, char* out, size_t outSize) {
  struct Class {
    double capacity;
    const char* name;
    bool kbps;
  };
  static const Class kClasses[] = {{64000, "64", true},      {128000, "128", true},
                                   {256000, "256", true},    {384000, "384", true},
                                   {512000, "512", true},    {768000, "768", true},
                                   {1536000, "T1", false},   {36864000, "T3", false},
                                   {155000000, "OC3", false}, {655000000, "OC12", false}};
  for (const Class& c : kClasses) {
    // The table must stay in rising order. A rate equal to a capacity moves on: 64,000 gives the
    // 128 class.
    if (rate >= c.capacity) continue;
    if (c.kbps)
      snprintf(out, outSize, "%s %s", c.name, Lang(289));
    else
      snprintf(out, outSize, "%s", c.name);
    return c.capacity;
  }
  if (out && outSize) out[0] = '\0';
  return 0.0;
}

// ---- Thumbnails ----

int MarkThumbnailWanted(const char* keyword) {
  ReportFlagSettings& rec = GlobalReportSettings();
  ReportFlagWord word = 0;
  const int row = FindReportByKeyword(rec, keyword, &word);
  if (row <= 0) return 0;
  ReportFlagWord* w = GetReportFlagsPtrOf(rec, GetReportIdByRow(row));
  // The 0x04 bit must already be set for a report to take the 0x10 mark; IsThumbnailWanted asks
  // for both together as 0x14.
  if (!w || !(*w & 4)) return 0;
  *w |= 0x10;
  return row;
}

int IsThumbnailWanted(const char* keyword) {
  ReportFlagSettings& rec = GlobalReportSettings();
  ReportFlagWord word = 0;
  const int row = FindReportByKeyword(rec, keyword, &word);
  if (row <= 0) return 0;
  ReportFlagWord* w = GetReportFlagsPtrOf(rec, GetReportIdByRow(row));
  return w && (*w & 0x14) == 0x14 ? row : 0;
}

// The edited text is thrown away and only the marks in the report flags remain. Running without
// definitions leaves the link formats alone and also finds thumbnails inside stretches that depend
// on written reports. The count is of successful marks, so a report named by two tokens adds 2.
int TemplatePreScan(DomainStats* d) {
  std::string text;
  if (!LoadSummaryTemplate(d, text)) return 0;
  ProcessTemplateDirectives(d, text, 0);
  int marked = 0;
  // The spellings do not overlap: "[$thumblink_x]" has 'l' where "[$thumb_" needs '_', so no token
  // is counted by two passes.
  for (const char* token : {"[$multithumblink", "[$thumb_", "[$thumblink"}) {
    for (size_t at = FindNoCase(text, token, 0); at != std::string::npos;
         at = FindNoCase(text, token, at + 1)) {
      const size_t under = text.find('_', at);
      const size_t close = text.find(']', at);
      // The key lies between the first '_' and the next ']': "[$thumb_pages]" gives "pages". A
      // token without that '_' is passed over.
      if (under == std::string::npos || close == std::string::npos || under > close) continue;
      const std::string key = text.substr(under + 1, close - under - 1);
      if (std::strcmp(token, "[$multithumblink") != 0) {
        marked += MarkThumbnailWanted(key.c_str()) ? 1 : 0;
        continue;
      }
      const int row = FindReportRowByKeyword(key.c_str(), gSettings.AnalysisMode);
      // One such token marks a run of table rows, from the key's own row to the first row without
      // a keyword or the table's end. A negative row marks nothing.
      for (int r = row; r >= 0 && r < kReportTableRows && GetReportKeyword(r); ++r)
        marked += MarkThumbnailWanted(GetReportKeyword(r)) ? 1 : 0;
    }
  }
  return marked;
}
