#include "net/http_server.h"

#include "engine/known_logs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>
#include <algorithm>
#include <cctype>

#include "common/catalogue.h"
#include "common/dates.h"
#include "common/dateranges.h"
#include "common/debuglog.h"
#include "common/files.h"
#include "common/status.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/url.h"
#include "net/query.h"
#include "reports/html_escape.h"
#include "reports/live_output.h"
#include "reports/report_driver.h"
#include "settings/home_folder_access.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "engine/run_progress.h"
#include "net/run_hook.h"
#include "net/web_paths.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "engine/diagnostics.h"

std::recursive_mutex HttpRunLock;
const char* (*HttpKnownLogName)(int index) = GetLogListName;
void (*HttpClearKnownLogs)() = ClearLogList;

namespace {

// The User-Agent text belongs to the connection its thread serves.
thread_local char tAgent[kHttpAgentSize];
// The line a settings page answer shows (what was saved or refused).
thread_local std::string tPageMessage;
thread_local bool tPageRefused = false;

// The run /process.cgi started, as the progress page tells it.
struct WebRunState {
  std::mutex lock;
  bool running = false;
  bool finished = false;
  bool ok = false;
  std::string message;  // HTML: the link to the report, or the error
};
WebRunState& gWebRun = *new WebRunState;

constexpr const char* kPageHead =
    "<HTML><HEAD>   <TITLE>Veltrax</TITLE></HEAD><BODY TEXT=0 BGCOLOR=white><P><BR>\r\n";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void SendHeader(int socket, const char* path, int kind) {
  char header[600];
  int length = BuildHttpHeader(header, path, kind);
  SocketSend(socket, header, length);
}

void Send404(int socket, const char* path) {
  SendHeader(socket, path, -1);
  std::string body = "<H3>Error 404, file not found</H3><HR><BR>" + HtmlText(path);
  SocketSendString(socket, body.c_str());
}

bool HasParentComponent(const char* name) {
  const char* p = name;
  while (*p) {
    const char* end = std::strchr(p, '/');
    size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (length == 2 && p[0] == '.' && p[1] == '.') return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

bool HasUnsafeBytes(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20 || *p == 0x7f || *p == '\\') return true;
  return false;
}

// The file `name` below `folder`: refused for "..", absolute names and
// control bytes, and when the existing file resolves (links followed)
// outside the folder.
int ResolveUnder(const std::string& folder, const char* name, std::string& path) {
  if (!name || name[0] == '/' || HasParentComponent(name) || HasUnsafeBytes(name)) return 0;
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  path = base + "/" + name;
  char real_base[PATH_MAX];
  char real_path[PATH_MAX];
  if (realpath(path.c_str(), real_path)) {
    if (!realpath(base.c_str(), real_base)) return 0;
    size_t n = std::strlen(real_base);
    bool inside = std::strncmp(real_path, real_base, n) == 0 && (real_path[n] == '/' || real_path[n] == 0 ||
                                                                  (n == 1 && real_base[0] == '/'));
    if (!inside) return 0;
  }
  return 1;
}

bool IsSecretName(const char* name, size_t length) {
  for (size_t i = 0; i + 4 <= length; ++i)
    if (strncasecmp(name + i, "pass", 4) == 0) return true;
  for (size_t i = 0; i + 5 <= length; ++i)
    if (strncasecmp(name + i, "token", 5) == 0) return true;
  return false;
}

// Masks "user:password@" of every URL in the text.
void MaskUrlCredentials(std::string& text) {
  size_t from = 0;
  while ((from = text.find("://", from)) != std::string::npos) {
    size_t start = from + 3;
    size_t end = text.find_first_of("/ &?", start);
    if (end == std::string::npos) end = text.size();
    size_t at = text.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      size_t colon = text.find(':', start);
      if (colon != std::string::npos && colon < at)
        for (size_t i = colon + 1; i < at; ++i) text[i] = '*';
    }
    from = start;
  }
}

std::string SettingText(const char* text) {
  std::string value(text ? text : "");
  MaskUrlCredentials(value);
  return value;
}

// ---- Placeholders ----

struct SettingsPlaceholder {
  int16_t kind;
  const char* text;
  const char* (*text_value)(const SettingsRecord*);
  long (*number)(const SettingsRecord*);
};

// The input logs, one a line, for the settings page's logs field.
const char* InputLogsText(const SettingsRecord*) {
  thread_local std::string text;
  text.clear();
  for (int i = 0; i < gInputLogs.count; ++i) {
    if (!gInputLogs.names[i]) continue;
    if (!text.empty()) text += '\n';
    text += gInputLogs.names[i];
  }
  return text.c_str();
}

const SettingsPlaceholder kHttpPlaceholderTable[] = {
    {1, "[OUT]", [](const SettingsRecord* s) -> const char* { return s->out; }, nullptr},
    {1, "[SITEURL]", [](const SettingsRecord* s) -> const char* { return s->siteurl; }, nullptr},
    {1, "[DEFAULT]", [](const SettingsRecord* s) -> const char* { return s->indexfile; }, nullptr},
    {2, "[DNSNUM]", nullptr, [](const SettingsRecord* s) -> long { return s->dnsAmount; }},
    {5, "[reportformat]", nullptr, [](const SettingsRecord* s) -> long { return s->reportformat; }},
    {5, "[DNR]", nullptr, [](const SettingsRecord* s) -> long { return s->dnr; }},
    {5, "[sort]", nullptr, [](const SettingsRecord* s) -> long { return static_cast<uint8_t>(s->sort); }},
    {6, "[ignoreself]", nullptr, [](const SettingsRecord* s) -> long { return s->ignoreself; }},
    {6, "[ignorebookmark]", nullptr, [](const SettingsRecord* s) -> long { return s->ignorebookmark; }},
    {6, "[filterzero]", nullptr, [](const SettingsRecord* s) -> long { return s->ignorezerobyte; }},
    {6, "[ignorecase]", nullptr, [](const SettingsRecord* s) -> long { return s->ignorecase; }},
    {6, "[usecgi]", nullptr, [](const SettingsRecord* s) -> long { return s->usecgi; }},
    {1, "[LOGS]", InputLogsText, nullptr},
};

int ReplaceAll(const std::string& chunk, const std::string& what, const std::string& with, std::string& out) {
  out.clear();
  int count = 0;
  size_t from = 0;
  size_t at;
  while ((at = chunk.find(what, from)) != std::string::npos) {
    out.append(chunk, from, at - from);
    out += with;
    from = at + what.size();
    ++count;
  }
  out.append(chunk, from, std::string::npos);
  return count;
}

// ---- Settings XML ----

struct XmlWriter {
  std::string& out;
  void Int(const char* name, long value) {
    out += Format("<setting name=\"%s\" type=\"int\" value=\"%ld\"/>\n", name, value);
  }
  void Bool(const char* name, long value) {
    out += Format("<setting name=\"%s\" type=\"bool\" value=\"%s\"/>\n", name, value ? "true" : "false");
  }
  void Str(const char* name, const char* value) {
    out += Format("<setting name=\"%s\" type=\"string\" value=\"", name);
    out += HtmlAttribute(SettingText(value).c_str());
    out += "\"/>\n";
  }
  void Rgb(const char* name, long index, long value) {
    out += Format("<setting name=\"%s\" type=\"rgb\" index=\"%ld\" value=\"%06lx\"/>\n", name, index,
                  static_cast<unsigned long>(value) & 0xffffffUL);
  }
  void Float(const char* name, double value) {
    out += Format("<setting name=\"%s\" type=\"float\" value=\"%lf\"/>\n", name, value);
  }
  template <int N>
  void List(const char* name, const PatternList<N>& list) {
    out += Format("<setting name=\"%s\">", name);
    for (int i = 0; i < list.count && i < N; ++i) {
      out += Format("\t<%s index=\"%d\" type\"string\" value=\"", name, i + 1);
      out += HtmlAttribute(SettingText(std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str()).c_str());
      out += "\"/>\n";
    }
    out += "</setting>";
  }
  template <int N>
  void Entries(const char* name, const PatternList<N>& list) {
    for (int i = 0; i < list.count && i < N; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kPatternSlotSize)).c_str());
  }
  void KeyPages(const char* name, const KeyPageList& list) {
    for (int i = 0; i < list.count && i < kKeyPageSlots; ++i)
      Str(name, std::string(list.slot[i], strnlen(list.slot[i], kKeyPageSlotSize)).c_str());
  }
};

std::string StoredDateText(TimeValue t) {
  char text[64];
  FormatStoredDateTime(t, text, sizeof text, t % 86400 != 0);
  return text;
}

}  // namespace

// ---- Sending ----

int SocketSend(int socket, const void* bytes, size_t length) {
  if (socket == 0 || !bytes) return 0;
  const char* p = static_cast<const char*>(bytes);
  size_t left = length;
  while (left > 0) {
    ssize_t sent = send(socket, p, left, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return 0;
    p += sent;
    left -= static_cast<size_t>(sent);
  }
  return 1;
}

int SocketSendString(int socket, const char* text) { return text ? SocketSend(socket, text, std::strlen(text)) : 0; }

int SendFileRaw(int socket, const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  char block[kHttpSendBlock];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0)
    if (!SocketSend(socket, block, got)) break;
  std::fclose(file);
  return 1;
}

char* ReadFileText(const char* path, int64_t size) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (size <= 0) size = st.st_size;
  if (size < 0 || size > (int64_t{1} << 30)) return nullptr;
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  if (!text) return nullptr;
  size_t got = ReadFileBytes(path, text, static_cast<size_t>(size));
  text[got] = 0;
  return text;
}

int BuildHttpHeader(char* buffer, const char* path, int kind) {
  const char* status = kind < 0 ? "HTTP/1.0 404 ERR\r\n" : kind == kHttpKindRefusedPage ? "HTTP/1.0 403 Forbidden\r\n" : "HTTP/1.0 200 OK\r\n";
  std::string type;
  if (kind <= 0 || kind == kHttpKindRefusedPage) {
    type = "Content-Type: text/html\r\n\r\n";
  } else if (kind == 2) {
    type = "Content-Type: text/plain\r\n\r\n";
  } else if (kind == kHttpKindXml) {
    type = "Content-Type: text/xml\r\n\r\n";
  } else if (kind == kHttpKindCss) {
    type = "Content-Type: text/css\r\n\r\n";
  } else {
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    std::string ext = dot ? dot + 1 : "";
    // Only word characters go into the header line.
    std::string clean;
    for (char c : ext)
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '_') clean += c;
    if (clean.size() > 32) clean.resize(32);
    type = "Content-Type: images/" + clean + "\r\n\r\n";
  }
  return std::snprintf(buffer, 600,
                       "%sServer: VeltraxOskel (3.5)  (Windows)\r\nAccept-Ranges: bytes\r\nConnection: close\r\n%s%s",
                       status, kHttpCommonHeaders, type.c_str());
}

// ---- Files and pages ----

int MakeHttpPagePath(const char* name, std::string& path) {
  if (!name || !*name) name = "index.html";
  return ResolveUnder(std::string(GetHomeFolder()) + "http_config", name, path);
}

int MakeReportFilePath(const char* name, std::string& path) {
  // Only the report folder fixed at start: a setting changed since cannot
  // point this route anywhere else.
  const std::string& folder = WebReportFolder();
  if (folder.empty()) return 0;
  if (!name || !*name) name = WebReportFileName().c_str();
  if (!*name) return 0;
  return ResolveUnder(folder, name, path);
}

int SendPageFile(int socket, const char* path, char* /*scratch*/) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return 0;
  char header[600];
  if (std::strstr(path, ".htm")) {
    char* text = ReadFileText(path, 0);
    if (!text) return 0;
    // The line a settings change answers with (none on a plain visit).
    std::string page = text;
    std::free(text);
    std::string produced;
    if (ReplaceAll(page, "[MESSAGE]", tPageMessage, produced)) page = produced;
    int length = BuildHttpHeader(header, path, tPageRefused ? kHttpKindRefusedPage : 0);
    SocketSend(socket, header, length);
    SendExpandedTemplate(socket, page.c_str(), page.size());
    return length;
  }
  if (std::strstr(path, ".css")) {
    int length = BuildHttpHeader(header, path, kHttpKindCss);
    SocketSend(socket, header, length);
    SendFileRaw(socket, path);
    return length;
  }
  int length = BuildHttpHeader(header, path, 1);
  SocketSend(socket, header, length);
  DebugLog("Sending raw");
  SendFileRaw(socket, path);
  return length;
}

int ExpandPlaceholders(const char* chunk_text, std::string& out) {
  std::string chunk(chunk_text ? chunk_text : "");
  int result = 0;
  bool applied = false;
  std::string produced;
  for (const SettingsPlaceholder& row : kHttpPlaceholderTable) {
    size_t at = chunk.find(row.text);
    if (at == std::string::npos) continue;
    applied = true;
    const SettingsRecord* s = &gSettings;
    if (row.kind == 1) {
      result = ReplaceAll(chunk, row.text, HtmlAttribute(SettingText(row.text_value(s)).c_str()), produced);
    } else if (row.kind == 2 || row.kind == 3) {
      result = ReplaceAll(chunk, row.text, std::to_string(row.number(s)), produced);
    } else {
      bool on;
      if (row.kind == 5) {
        size_t value = chunk.find("value=", at);
        on = false;
        if (value != std::string::npos) {
          const char* p = chunk.c_str() + value + 6;
          if (*p == '"') ++p;
          on = std::atoi(p) == row.number(s);
        }
      } else {
        on = row.number(s) != 0;
      }
      result = on ? ReplaceAll(chunk, "unchecked", "  checked", produced) : 0;
    }
    if (result > 0) out = produced;
  }
  return applied ? result : 0;
}

int SendExpandedTemplate(int socket, const char* text, size_t length) {
  if (!text) return 0;
  std::string out;
  bool chunked = false;
  size_t chunk_start = 0;
  size_t line_start = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != '\n') continue;
    if (std::memchr(text + line_start, '[', i - line_start)) {
      std::string chunk(text + chunk_start, i - chunk_start);
      std::string expanded;
      if (ExpandPlaceholders(chunk.c_str(), expanded) > 0)
        out += expanded;
      else
        out += chunk;
      out += '\r';
      chunk_start = i + 1;
      chunked = true;
    }
    line_start = i + 1;
  }
  if (!chunked) return SocketSend(socket, text, length);
  out.append(text + chunk_start, length - chunk_start);
  return SocketSend(socket, out.data(), out.size());
}

// ---- Settings XML ----

void WriteSettingsXml(std::string& out, const SettingsRecord* r) {
  XmlWriter x{out};
  out += "<settings>\n";
  x.Int("stat_style", r->AnalysisMode);
  x.Bool("preproc_on", r->preproc_on);
  x.Str("preproc_location", r->preproc_location);
  x.Str("preproc_tmp", r->preproc_tmp);
  x.Str("preproc_downloc", r->preproc_downloc);
  x.Bool("preproc_delete", r->preproc_delete);
  x.Str("searchfor", r->searchfor);
  x.Str("replacewith", r->replacewith);
  x.Str("out", r->out);
  x.Str("summary_template", r->summary_template);
  x.Str("language", r->language);
  x.Int("html_fontsize", r->html_fontsize);
  if (std::strcmp(r->html_font, "DEFAULT_FONT") == 0)
    x.Str("html_font", "default");
  else if (r->html_font[0])
    x.Str("html_font", r->html_font);
  x.Int("reportformat", r->reportformat);
  x.Int("imageformat", r->imageformat);
  x.Bool("html_css", r->html_css);
  x.Bool("html_frames", r->html_frames);
  x.Bool("bandwidth", r->bandwidth);
  x.Bool("headtitle", r->headtitle);
  x.Bool("timestat", r->timestat);
  x.Bool("headingonleft", r->headingonleft);
  x.Bool("html_quickindex", r->html_quickindex);
  x.Bool("footer_label", r->footer_label);
  x.Bool("footer_label_trailing", r->footer_label_trailing);
  x.Bool("shadow", r->shadow);
  x.Str("report_title", r->report_title);
  x.Int("theme", r->theme);
  x.Int("row_oddlevel", r->row_oddlevel);
  for (int i = 1; i <= 11; ++i) x.Rgb("rgb", i, r->rgb[i]);
  for (int i = 1; i <= 9; ++i) x.Rgb("graphrgb", i, r->graphrgb[i]);
  x.Int("weekstartday", r->weekstartday);
  if (r->date == 1) {
    x.Str("date", "all");
  } else if (r->date == 0) {
    x.Str("start_date", StoredDateText(r->start_date).c_str());
    x.Str("end_date", StoredDateText(r->end_date).c_str());
  } else {
    x.Str("date", GetDateRangeName(r->date, nullptr, nullptr));
  }
  if (r->multi_period == 1) x.Bool("multimonths", 1);
  if (r->multi_period == 2) x.Bool("multiweeks", 1);
  x.Bool("ignorezerobyte", r->ignorezerobyte);
  x.Bool("ignorerobots", r->ignorerobots);
  x.Bool("ignoreself", r->ignoreself);
  x.Bool("ignorecase", r->ignorecase);
  x.Bool("ignoreusernames", r->ignoreusernames);
  x.Bool("ignorebookmark", r->ignorebookmark);
  x.Bool("ignoreipvhosts", r->ignoreipvhosts);
  x.Str("siteurl", r->siteurl);
  x.Str("indexfile", r->indexfile);
  x.Str("dnr", std::to_string(r->dnr).c_str());
  x.Str("dnrfile", r->dnrfile);
  x.Int("dnsAmount", r->dnsAmount);
  x.Bool("ftp_passive", r->ftp_passive);
  x.Bool("usecgi", r->usecgi);
  x.Bool("retain_variable", r->retain_variable);
  x.Str("retain_varlist", r->retain_varlist);
  x.Bool("flushclients", r->flushclients);
  x.Int("server_bandwidth", r->server_bandwidth);
  x.Int("timeslot", r->timeslot);
  x.Bool("useplayerGUID", r->useplayerGUID);
  x.List("filterIn", r->filterIn);
  x.Int("style", r->style);
  x.Bool("wider", r->wider);
  x.Bool("webpalette", r->webpalette);
  x.Bool("corporate_look", r->corporate_look);
  x.Bool("useplayerGUID", r->useplayerGUID);
  x.Bool("useplayerGUID", r->useplayerGUID);
  x.Float("dollar", r->dollar / 1000.0);
  x.Int("sessiontime", r->sessiontime);
  x.Str("cookievar", r->cookievar);
  x.Str("urlsessionvar", r->urlsessionvar);
  x.Int("sessionLimit", r->sessionLimit);
  x.Int("time_adjust", r->time_adjust);
  x.Entries("orgmap", r->orgmap);
  x.Entries("groups", r->groups);
  x.Entries("kvismap", r->kvismap);
  x.Int("kpag_depth", r->kpag_depth);
  x.Int("kpag_maxrows", r->kpag_maxrows);
  x.KeyPages("kpafmap", r->kpafmap);
  x.Int("kpaf_depth", r->kpaf_depth);
  x.Int("kpaf_maxrows", r->kpaf_maxrows);
  x.Entries("advert", r->advert);
  x.Entries("advertcampaign", r->advertcampaign);
  x.Entries("internalnetwork", r->internalnetwork);
  x.Entries("referralmap", r->referralmap);
  x.Str("database_file", r->database_file);
  x.Int("forcedateformat", r->forcedateformat);
  x.Bool("database_active", r->database_active);
  x.Bool("database_extended", r->database_extended);
  x.Bool("database_no_report", r->database_no_report);
  x.Bool("database_excluded", r->database_excluded);
  x.Str("multireport_path", r->multireport_path);
  x.Int("virtualhostbymode", r->multidomains);
  x.Int("vdsortby", r->vdsortby);
  x.Bool("sequencedir", r->sequencedir);
  x.Bool("multidomains", r->multidomains != 0);
  x.Entries("vhostmap", r->vhostmap);
  x.Bool("clustering_enabled", r->clustering_enabled);
  x.Int("clusters", r->clusters);
  x.Entries("defineCluster", r->defineCluster);
  x.Bool("post_compresslog", r->postproc_larchive);
  x.Bool("post_zipreport", r->postproc_rarchive);
  x.Bool("post_upreport", r->post_upreport);
  x.Bool("post_delreport", r->post_delreport);
  x.Bool("post_uplog", r->post_uplog);
  x.Str("post_reportloc", r->post_reportloc);
  x.Bool("post_emailon", r->post_emailon);
  x.Bool("postproc_emailattachreport", r->post_emailattachreport);
  x.Str("post_email", r->post_email);
  x.Str("post_emailfrom", r->post_emailfrom);
  x.Str("post_emailsub", r->post_emailsub);
  x.Str("post_emailsmtp", r->post_emailsmtp);
  x.Str("post_emailmsg", r->post_emailmsg);
  out += "</settings>\n";
}

void SelectSettingsXml(std::string& out, const std::string& xml, const char* query) {
  if (!query || !*query) return;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    const char* element = xml.c_str() + at + 1;
    if (StrPrefixCompareNoCase(query, element) == 0) {
      size_t end = xml.find('>', at);
      size_t length = (end == std::string::npos ? xml.size() : end) - at;
      out.append(xml, at, std::min<size_t>(length, 512));
    }
    ++at;
  }
}

// ---- Progress and web runs ----

namespace {

// The address of the report the run wrote, below the report folder fixed
// at start; empty when it lies elsewhere.
std::string ReportLink() {
  char raw[1024];
  std::snprintf(raw, sizeof raw, "%s", gSettings.out);
  char expanded[1024];
  ExpandPathTokens(raw, expanded, sizeof expanded);
  std::string real = ResolveWebPath(expanded);
  const std::string& folder = WebReportFolder();
  if (real.empty() || folder.empty() || real.compare(0, folder.size(), folder) != 0 ||
      (real.size() > folder.size() && real[folder.size()] != '/'))
    return "";
  std::string link = "/report/";
  for (unsigned char c : real.substr(std::min(real.size(), folder.size() + 1))) {
    if (std::isalnum(c) || std::strchr("/._-~", c))
      link += static_cast<char>(c);
    else
      link += Format("%%%02X", c);
  }
  return link;
}

void WebRunThread(int) {
  std::unique_lock<std::recursive_mutex> run_lock(HttpRunLock);
  ClearRunFailures();
  const int made = StartServerReportRun(0);
  const bool ok = made && RunExitStatus() == kExitOk && GetProcessStatus() == 0;
  // The logs page lists the logs the runs read.
  if (made)
    for (int i = 0; i < gInputLogs.count; ++i)
      if (gInputLogs.names[i]) AddLogFile(gInputLogs.names[i]);
  std::string message;
  if (ok) {
    PrintCatalogMessage(897);
    std::string link = ReportLink();
    message = link.empty() ? "The report is written to " + HtmlText(gSettings.out) + "."
                           : "<A HREF=\"" + link + "\">Open the report</A>";
  } else {
    Beep();
    PrintCatalogMessage(690);
    message = made ? "The run failed; the server's output tells why."
                   : gInputLogs.count <= 0 ? "There are no logs to analyse: name them on the settings page."
                                          : "The run could not start (the output folder cannot be written).";
  }
  run_lock.unlock();
  std::lock_guard<std::mutex> lock(gWebRun.lock);
  gWebRun.ok = ok;
  gWebRun.message = message;
  gWebRun.finished = true;
  gWebRun.running = false;
}

}  // namespace

int SendProgressPage(int socket, const char* /*path*/, char* /*scratch*/) {
  SendHeader(socket, "", 0);
  int percent = LastProgressPercent;
  std::string page_path;
  char* text = MakeHttpPagePath("process.html", page_path) ? ReadFileText(page_path.c_str(), 0) : nullptr;
  std::string page = text ? text : "<HTML><HEAD>[repeat_time]</HEAD><BODY>[percent] [result]</BODY></HTML>";
  std::free(text);
  bool running;
  bool finished;
  std::string result;
  {
    std::lock_guard<std::mutex> lock(gWebRun.lock);
    running = gWebRun.running || BusyFlag;
    finished = gWebRun.finished;
    if (finished && !running)
      result = gWebRun.ok ? "<P CLASS=ok>Finished: " + gWebRun.message + "</P>"
                          : "<P CLASS=error>" + gWebRun.message + "</P>";
  }
  if (!running && finished && gWebRun.ok) percent = 100;
  std::string produced;
  // While a run goes the page reloads itself; once it ends it stays, with
  // the link to the report (or the error).
  std::string repeat = running ? "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=/showprogress.cgi\">" : "";
  if (ReplaceAll(page, "[repeat_time]", repeat, produced)) page = produced;
  if (ReplaceAll(page, "[percent]", running || finished ? Format("%d %% Processed...", percent) : "No analysis has run yet.",
                 produced))
    page = produced;
  if (ReplaceAll(page, "[width]", Format("%d%%", percent), produced)) page = produced;
  if (ReplaceAll(page, "[result]", result, produced)) page = produced;
  return SocketSendString(socket, page.c_str());
}

int StartWebRun(int socket, const char* path, char* scratch) {
  std::unique_lock<std::recursive_mutex> lock(HttpRunLock, std::try_to_lock);
  bool start = false;
  std::string refused;
  if (lock.owns_lock() && !BusyFlag) {
    std::lock_guard<std::mutex> state(gWebRun.lock);
    start = !gWebRun.running;
  }
  if (start) {
    const char* log = std::strstr(path, "log=");
    if (log) {
      std::string name(log + 4);
      size_t amp = name.find('&');
      if (amp != std::string::npos) name.resize(amp);
      std::vector<char> decoded(name.begin(), name.end());
      decoded.push_back(0);
      UrlDecodeQueryInPlace(decoded.data());
      std::string reason;
      if (IsWebLogAllowed(decoded.data(), &reason)) {
        NoteWebNamedLog(decoded.data());
        AddInputLog(decoded.data(), 0);
      } else {
        ShowStatus(Format("Log refused: %s", reason.c_str()).c_str());
        refused = "log " + std::string(decoded.data()) + " refused: " + reason;
        start = false;
      }
    }
  }
  if (!refused.empty()) {
    lock = {};
    SendHeader(socket, "", kHttpKindRefusedPage);
    std::string page = std::string(kPageHead) + "<H3>Error 403, refused</H3><P>" + HtmlText(refused.c_str()) +
                       "</P><P><A HREF=\"/\">Back to the settings</A></P>";
    return SocketSendString(socket, page.c_str());
  }
  if (start) {
    {
      std::lock_guard<std::mutex> state(gWebRun.lock);
      gWebRun.running = true;
      gWebRun.finished = false;
      gWebRun.message.clear();
    }
    LastProgressPercent = 0;
    lock = {};
    if (!StartThread(WebRunThread, 0, nullptr)) {
      std::lock_guard<std::mutex> state(gWebRun.lock);
      gWebRun.running = false;
      gWebRun.finished = true;
      gWebRun.ok = false;
      gWebRun.message = "The run could not start (no thread).";
    }
  }
  lock = {};
  return SendProgressPage(socket, path, scratch);
}

void WaitForWebRun() {
  for (;;) {
    {
      std::lock_guard<std::mutex> state(gWebRun.lock);
      if (!gWebRun.running) return;
    }
    usleep(20000);
  }
}

// ---- Requests ----

void UrlDecodeQueryInPlace(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* p = text; *p;) {
    if (p[0] == '%' && std::isxdigit(static_cast<unsigned char>(p[1])) &&
        std::isxdigit(static_cast<unsigned char>(p[2]))) {
      char hex[3] = {p[1], p[2], 0};
      *out++ = static_cast<char>(std::strtol(hex, nullptr, 16));
      p += 3;
    } else if (*p == '+') {
      *out++ = ' ';
      ++p;
    } else {
      *out++ = *p++;
    }
  }
  *out = 0;
}

std::string MaskRequestSecrets(const char* line) {
  std::string text(line ? line : "");
  // name=value pairs whose name holds "pass".
  size_t at = 0;
  while ((at = text.find('=', at)) != std::string::npos) {
    size_t name_start = text.find_last_of("?&; ", at);
    name_start = name_start == std::string::npos ? 0 : name_start + 1;
    size_t value_end = text.find_first_of("& ", at + 1);
    if (value_end == std::string::npos) value_end = text.size();
    if (IsSecretName(text.c_str() + name_start, at - name_start))
      for (size_t i = at + 1; i < value_end; ++i) text[i] = '*';
    at = value_end;
  }
  // A value that names a password option ("remotelogin_passwd=&secret" or
  // a console-like "name value") is left to the first rule; URLs here:
  MaskUrlCredentials(text);
  return text;
}

void EchoReceivedLine(const char* prefix, const char* line) {
  if (!prefix || !line || !*line) return;
  std::string shown = MaskRequestSecrets(line);
  unsigned last = static_cast<unsigned char>(line[std::strlen(line) - 1]);
  ShowStatus(Format("%s REC: '%s' %x", prefix, shown.c_str(), last).c_str());
}

void LogReceivedLine(const char* prefix, const char* line) {
  if (!prefix || !line || !*line) return;
  std::string shown = MaskRequestSecrets(line);
  DebugLog(Format("%s REC: '%s'", prefix, shown.c_str()).c_str());
}

namespace {

void SendVersionPage(int socket) {
  DebugPrintf("Recieved /ver");
  std::string page = kPageHead;
  page += "<H3>Version information</H3><HR><BR>";
  unsigned long id = static_cast<unsigned long>(socket);
  if (tAgent[0] && std::strstr(tAgent, "Profiler"))
    page += Format("4.5 Compatible (%s) (socket=%08lx)<BR>", kHttpVersionText, id);
  else
    page += Format("%s (socket=%08lx)<BR>", kHttpVersionText, id);
  DebugPrintf("Sending %s", page.c_str());
  SendHeader(socket, "", 0);
  SocketSendString(socket, page.c_str());
}

void SendLogListPage(int socket) {
  SendHeader(socket, "", 0);
  std::string page = kPageHead;
  page += "<H3>Current Logs in history</H3><BR><HR><PRE>";
  for (int i = 0; HttpKnownLogName; ++i) {
    const char* name = HttpKnownLogName(i);
    if (!name) break;
    std::string link;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
      if (std::isalnum(*p) || std::strchr("/._-~", *p))
        link += static_cast<char>(*p);
      else
        link += Format("%%%02X", *p);
    }
    page += Format("<B>%-2d </B>%-10.1fKb   <A HREF=process.cgi?log=", i, GetLogDataSize(name) / 1024.0);
    page += link + ">" + HtmlText(name) + "</A><BR>";
  }
  page += "</PRE><HR><BR>";
  SocketSendString(socket, page.c_str());
}

// The logs field of the settings page: its lines replace the input logs,
// each one checked as every log named from the web is.
void ReplaceInputLogs(const std::string& lines, std::string& saved, std::string& refused) {
  gInputLogs.count = 0;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find_first_of("\r\n", start);
    if (end == std::string::npos) end = lines.size();
    std::string name = lines.substr(start, end - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    size_t lead = name.find_first_not_of(" \t");
    name = lead == std::string::npos ? "" : name.substr(lead);
    start = end + 1;
    if (name.empty()) continue;
    std::string reason;
    if (IsWebLogAllowed(name.c_str(), &reason)) {
      NoteWebNamedLog(name.c_str());
      AddInputLog(name.c_str(), gInputLogs.count);
      saved += (saved.empty() ? "" : ", ") + std::string("log ") + name;
    } else {
      refused += (refused.empty() ? "" : "; ") + std::string("log ") + name + " refused: " + reason;
    }
  }
}

// The name=value pairs of the query part, each applied as a web option; a
// path that leaves the start folders is set back. The line the answer
// shows: what was saved, or what was refused and why.
bool SaveSettings(const char* query, std::string& message) {
  std::string saved, refused;
  std::string pairs(query);
  // A browser sends only the check boxes that are ticked: the settings
  // form marks itself, and its switches start off.
  if (("&" + pairs + "&").find("&form=settings&") != std::string::npos) {
    gSettings.ignoreself = gSettings.ignorebookmark = gSettings.ignorezerobyte = 0;
    gSettings.ignorecase = gSettings.usecgi = 0;
  }
  size_t start = 0;
  while (start <= pairs.size()) {
    size_t amp = pairs.find('&', start);
    std::string pair = pairs.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!pair.empty()) {
      size_t equals = pair.find('=');
      std::vector<char> name(pair.begin(), equals == std::string::npos ? pair.end() : pair.begin() + equals);
      name.push_back(0);
      UrlDecodeQueryInPlace(name.data());
      std::vector<char> value;
      if (equals != std::string::npos) {
        value.assign(pair.begin() + equals + 1, pair.end());
        value.push_back(0);
        UrlDecodeQueryInPlace(value.data());
      }
      if (std::strcmp(name.data(), "form") == 0) {
        // the settings form's mark
      } else if (std::strcmp(name.data(), "logs") == 0) {
        ReplaceInputLogs(value.empty() ? "" : value.data(), saved, refused);
      } else if (name[0]) {
        const char* argv[2] = {name.data(), value.empty() ? nullptr : value.data()};
        int argc = value.empty() ? 1 : 2;
        WebPathSettings before = TakeWebPathSettings(gSettings);
        const int logs_before = gInputLogs.count;
        ParseSettingOption(argc, argv, nullptr, 0, &gSettings, kCallerWeb);
        std::string why;
        if (!CheckWebPathSettings(&gSettings, before, &why)) {
          refused += (refused.empty() ? "" : "; ") + why;
        } else if (gInputLogs.count == logs_before && (std::strcmp(name.data(), "log") == 0 ||
                                                       std::strcmp(name.data(), "l") == 0 ||
                                                       std::strcmp(name.data(), "input") == 0)) {
          refused += (refused.empty() ? "" : "; ") + std::string("log ") + (value.empty() ? "" : value.data()) +
                     " refused: not a log below the folders the server was started with";
        } else {
          saved += (saved.empty() ? "" : ", ") + std::string(name.data());
        }
      }
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  // The settings page shows this line (HTML-escaped here).
  message.clear();
  if (!saved.empty()) message += "<P CLASS=ok>Saved: " + HtmlText(saved.c_str()) + "</P>";
  if (!refused.empty()) message += "<P CLASS=error>Refused: " + HtmlText(refused.c_str()) + "</P>";
  if (message.empty()) message = "<P CLASS=ok>Nothing to save.</P>";
  return refused.empty();
}

}  // namespace

void ClearHttpAgent() { tAgent[0] = 0; }

void SetHttpAgent(const char* line) {
  std::snprintf(tAgent, sizeof tAgent, "%s", line);
  DebugPrintf("Agent is (%s)", tAgent);
}

int HandleHttpRequest(int socket, const char* request_line) {
  if (!request_line || strncasecmp(request_line, "GET", 3) != 0) return 0;
  std::string raw(std::strlen(request_line) > 4 ? request_line + 4 : "");
  size_t blank = raw.find(' ');
  if (blank != std::string::npos) raw.resize(blank);
  if (raw.size() >= static_cast<size_t>(kHttpLineSize)) raw.resize(kHttpLineSize - 1);
  HandleHttpRoute(socket, ParseHttpRoute(raw.c_str()));
  return 1;
}

void HandleHttpRoute(int socket, const HttpRoute& route) {
  const char* p = route.path.c_str();
  std::vector<char> scratch(kHttpAnswerSize);
  bool sent = true;
  // One lock for everything that reads or changes the settings, the input
  // logs or the analysis state; the progress page and the version page only
  // read flags, so they answer while a run holds the lock.
  std::unique_lock<std::recursive_mutex> lock(HttpRunLock, std::defer_lock);
  if (route.kind != kRouteProgress && route.kind != kRouteVersion && !route.static_image) lock.lock();

  switch (route.kind) {
    case kRouteQuery: {
      std::vector<char> text(route.query.begin(), route.query.end());
      text.push_back(0);
      HandleQuery(socket, text.data());
      break;
    }
    case kRouteSettingsXmlSelect: {
      std::string xml, selected;
      WriteSettingsXml(xml, &gSettings);
      SelectSettingsXml(selected, xml, route.query.c_str());
      SendHeader(socket, p, kHttpKindXml);
      SocketSendString(socket, selected.c_str());
      break;
    }
    case kRouteSettingsXml: {
      std::string xml;
      WriteSettingsXml(xml, &gSettings);
      SendHeader(socket, p, kHttpKindXml);
      SocketSendString(socket, xml.c_str());
      break;
    }
    case kRouteVersion:
      SendVersionPage(socket);
      break;
    case kRouteLogs:
      SendLogListPage(socket);
      break;
    case kRouteSaveSettings: {
      // The answer is the settings page again, with what was saved.
      tPageRefused = !SaveSettings(route.query.c_str(), tPageMessage);
      std::string page;
      sent = MakeHttpPagePath("index.html", page) && SendPageFile(socket, page.c_str(), scratch.data()) > 0;
      if (!sent) {
        SendHeader(socket, p, tPageRefused ? kHttpKindRefusedPage : 0);
        SocketSendString(socket, (kPageHead + tPageMessage).c_str());
        sent = true;
      }
      tPageMessage.clear();
      tPageRefused = false;
      break;
    }
    case kRouteLiveReport:
      if (gSettings.realtimeinterval > 0) {
        if (gSettings.reportformat == 2)
          sent = false;
        else
          RunLiveReportWriter(nullptr, socket);
      } else {
        std::string page;
        sent = MakeHttpPagePath("nolive.html", page) && SendPageFile(socket, page.c_str(), scratch.data()) > 0;
      }
      break;
    case kRouteReport: {
      std::string file;
      struct stat st;
      sent = MakeReportFilePath(route.name.c_str(), file) && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             st.st_size > 0;
      if (sent) {
        SendHeader(socket, file.c_str(), route.name.find(".htm") != std::string::npos || route.name.empty() ? 0 : 1);
        SendFileRaw(socket, file.c_str());
      }
      break;
    }
    case kRouteProcess:
      StartWebRun(socket, p, scratch.data());
      break;
    case kRouteProgress:
      SendProgressPage(socket, p, scratch.data());
      break;
    case kRoutePage: {
      std::string page;
      sent = MakeHttpPagePath(route.name.c_str(), page) && SendPageFile(socket, page.c_str(), scratch.data()) > 0;
      break;
    }
  }
  if (!sent) Send404(socket, p);
}
