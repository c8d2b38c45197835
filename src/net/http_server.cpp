/*
 * Answers one admitted HTTP request: it takes the parsed route, produces a page, file, XML text or
 * report, and writes it to the socket. HandleHttpRoute is the way in; its handlers build a
 * confined path or a page text, send a header, then the body. Settings, input logs and analysis
 * state are shared under HttpRunLock, while the state of a web run has its own small lock so that
 * progress can be read during a run. A web run goes on in a thread of its own, and the browser
 * follows it by reloading the progress page. The text and status of a settings answer travel in
 * thread-local variables.
 */
#include "net/http_server.h"

#include "engine/inputs/known_logs.h"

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

#include "common/confined_output.h"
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
#include "reports/basefile.h"
#include "reports/html_escape.h"
#include "reports/live_output.h"
#include "reports/report_driver.h"
#include "settings/analysis_options.h"
#include "settings/home_folder_access.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "engine/run/run_progress.h"
#include "net/run_hook.h"
#include "net/settings_save.h"
#include "net/web_paths.h"
#include "common/pathtokens.h"
#include "common/run_failures.h"
#include "engine/core/diagnostics.h"

// Recursive because HandleHttpRoute holds it while StartWebRun, on the same thread, takes it once
// more. WebRunThread holds it for the whole run, so routes that need the settings wait until the
// run ends.
std::recursive_mutex HttpRunLock;

namespace {

// The User-Agent text belongs to the connection its thread serves.
thread_local char tAgent[kHttpAgentSize];
// The line a settings page answer shows (what was saved or refused).
thread_local std::string tPageMessage;
// Set and reset together with tPageMessage by the save route; SendPageFile turns it into a 403
// status.
thread_local bool tPageRefused = false;

// The run /process.cgi started, as the progress page tells it. Every
// field is read and written under its lock; the page reads them through
// ReadWebRun alone.
struct WebRunState {
  // May be taken while HttpRunLock is held, as StartWebRun does. Never wait for HttpRunLock while
  // holding this one, or the two can deadlock.
  std::mutex lock;
  bool running = false;
  bool finished = false;
  bool ok = false;
  std::string message;  // HTML: the link to the report, or the error
};
// Allocated and never deleted, so a run thread that is still going when the process ends does not
// touch a destroyed mutex.
WebRunState& gWebRun = *new WebRunState;

// What the progress page shows, taken at one moment.
struct WebRunView {
  bool running = false;  // the web's run, or any other batch run
  bool finished = false;
  bool ok = false;
  std::string message;
  int percent = 0;
};

// Copies everything under the state lock and never touches HttpRunLock, so the page is answered
// during a run. BusyFlag and LastProgressPercent are not part of the locked state; they are only
// sampled here.
WebRunView ReadWebRun() {
  WebRunView view;
  std::lock_guard<std::mutex> lock(gWebRun.lock);
  view.running = gWebRun.running || BusyFlag;
  view.finished = gWebRun.finished;
  view.ok = gWebRun.ok;
  view.message = gWebRun.message;
  view.percent = LastProgressPercent;
  return view;
}

std::string PageHead() { return HtmlPageStart("Veltrax") + "</HEAD><BODY TEXT=0 BGCOLOR=white><P><BR>\r\n"; }

// The 600 bytes match the limit BuildHttpHeader hands to snprintf; change both together.
void SendHeader(int socket, const char* path, HttpAnswerKind kind) {
  char header[600];
  int length = BuildHttpHeader(header, path, kind);
  SocketSend(socket, header, length);
}

void Send404(int socket, const char* path) {
  SendHeader(socket, path, kHttpKindNotFound);
  std::string body = HtmlPageStart("Error 404") + "</HEAD><BODY><H3>Error 404, file not found</H3><HR><BR>" + HtmlText(path);
  SocketSendString(socket, body.c_str());
}

// Compares whole components between slashes, so "a/../b" is refused while "a..b/c" passes.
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

// Bytes from 0x80 up pass, so UTF-8 names can be served.
bool HasUnsafeBytes(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p < 0x20 || *p == 0x7f || *p == '\\') return true;
  return false;
}

// The file `name` below `folder`: refused for "..", absolute names and
// control bytes, and when the existing file resolves (links followed)
// outside the folder.
int ResolveUnder(const std::string& folder, const char* name, std::string& path) {
  // These checks look at the text alone and come first, so a refused name never reaches the file
  // system.
  if (!name || name[0] == '/' || HasParentComponent(name) || HasUnsafeBytes(name)) return 0;
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  path = base + "/" + name;
  char real_base[PATH_MAX];
  char real_path[PATH_MAX];
  // realpath fails for a file that does not exist; the path is then returned with 1, and the stat
  // done by the callers finds nothing to send.
  if (realpath(path.c_str(), real_path)) {
    if (!realpath(base.c_str(), real_base)) return 0;
    size_t n = std::strlen(real_base);
    // The byte after the prefix must be a slash or the end: with base /srv/web, /srv/web/a.gif is
    // inside but /srv/website/a.gif is not. The base "/" needs its own case, since its slash is
    // already part of the prefix.
    bool inside = std::strncmp(real_path, real_base, n) == 0 && (real_path[n] == '/' || real_path[n] == 0 ||
                                                                  (n == 1 && real_base[0] == '/'));
    if (!inside) return 0;
  }
  return 1;
}

// Looks for the words anywhere in the name and without case, so "access_token" and "PASSWD" both
// count. The name is a slice of a longer line, hence the length; i + 4 <= length also holds for
// names shorter than the word without an unsigned wrap.
bool IsSecretName(const char* name, size_t length) {
  for (size_t i = 0; i + 4 <= length; ++i)
    if (strncasecmp(name + i, "pass", 4) == 0) return true;
  for (size_t i = 0; i + 5 <= length; ++i)
    if (strncasecmp(name + i, "token", 5) == 0) return true;
  return false;
}


struct ContentType {
  const char* extension;
  const char* type;
};

const ContentType kContentTypes[] = {
    {"gif", "image/gif"},        {"png", "image/png"},        {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},      {"bmp", "image/bmp"},        {"ico", "image/x-icon"},
    {"svg", "image/svg+xml"},    {"pdf", "application/pdf"},  {"rtf", "application/rtf"},
    {"xls", "application/vnd.ms-excel"}, {"csv", "text/csv"}, {"txt", "text/plain"},
    {"js", "text/javascript"},   {"xml", "text/xml"},         {"css", "text/css"},
};

// The type of a file by its extension; unknown ones are plain bytes.
const char* ContentTypeOf(const char* path) {
  // The dot is searched from the last slash on, so a dot in a folder name, as in "/a.d/file", is
  // not taken for an extension.
  const char* slash = path ? std::strrchr(path, '/') : nullptr;
  const char* dot = path ? std::strrchr(slash ? slash : path, '.') : nullptr;
  if (dot)
    for (const ContentType& t : kContentTypes)
      if (strcasecmp(dot + 1, t.extension) == 0) return t.type;
  return "application/octet-stream";
}

}  // namespace

// ---- Sending ----

int SocketSend(int socket, const void* bytes, size_t length) {
  // Descriptor 0 counts as "no socket" here. The loop is needed because send may take only part of
  // the bytes.
  if (socket == 0 || !bytes) return 0;
  const char* p = static_cast<const char*>(bytes);
  size_t left = length;
  while (left > 0) {
    // Without MSG_NOSIGNAL a browser that closed its end would raise SIGPIPE, which by default
    // ends the whole server.
    ssize_t sent = send(socket, p, left, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // Also reached when the 60 second send limit set by AnswerConnection runs out, so a stalled
    // reader ends the answer.
    if (sent <= 0) return 0;
    p += sent;
    left -= static_cast<size_t>(sent);
  }
  return 1;
}

int SocketSendString(int socket, const char* text) { return text ? SocketSend(socket, text, std::strlen(text)) : 0; }

// The result tells whether the file could be opened; a send that breaks off midway still gives 1.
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

// The caller owns the result and releases it with free. A size of 0 or less means the whole file;
// anything but a regular file, or more than 1 GiB, gives nullptr. The end mark goes after the
// bytes really read, so a file that shrank since the stat leaves no uninitialised tail.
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

int BuildHttpHeader(char* buffer, const char* path, HttpAnswerKind kind) {
  const char* status = kind == kHttpKindNotFound ? "HTTP/1.0 404 ERR\r\n" : kind == kHttpKindRefusedPage ? "HTTP/1.0 403 Forbidden\r\n" : "HTTP/1.0 200 OK\r\n";
  std::string type;
  if (kind == kHttpKindNotFound || kind == kHttpKindPage || kind == kHttpKindRefusedPage) {
    type = "Content-Type: text/html\r\n\r\n";
  } else if (kind == kHttpKindText) {
    type = "Content-Type: text/plain\r\n\r\n";
  } else if (kind == kHttpKindXml) {
    type = "Content-Type: text/xml\r\n\r\n";
  } else if (kind == kHttpKindCss) {
    type = "Content-Type: text/css\r\n\r\n";
  } else {
    type = std::string("Content-Type: ") + ContentTypeOf(path) + "\r\n\r\n";
  }
  return std::snprintf(buffer, 600,
                       "%sServer: VeltraxOskel (3.5)  (Windows)\r\nAccept-Ranges: bytes\r\nConnection: close\r\n%s%s",
                       status, kHttpCommonHeaders, type.c_str());
}

// Leaves HEAD open so that callers can add to it, as the progress page does with its refresh tag;
// they must close it themselves.
std::string HtmlPageStart(const char* title) {
  return std::string(kHtmlDoctype) +
         "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><TITLE>" + HtmlText(title) +
         "</TITLE>";
}

// ---- Files and pages ----

int MakeHttpPagePath(const char* name, std::string& path) {
  // No name is the root address. The folder name is appended to the home folder without a
  // separator, so GetHomeFolder has to end in a slash.
  if (!name || !*name) name = "index.html";
  return ResolveUnder(std::string(GetHomeFolder()) + "http_config", name, path);
}

int MakeReportFilePath(const char* name, std::string& path) {
  // Only the report folder fixed at start: a setting changed since cannot
  // point this route anywhere else.
  const std::string& folder = WebReportFolder();
  if (folder.empty()) return 0;
  // The bare /report address stands for the report file chosen at start.
  if (!name || !*name) name = WebReportFileName().c_str();
  if (!*name) return 0;
  return ResolveUnder(folder, name, path);
}

// Returns the header length once an answer has begun, and 0 only while nothing has been sent.
// Callers rely on this: on 0 they send a 404 or a page of their own, which would otherwise land
// behind a first header.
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
    if (ReplaceAllText(page, "[MESSAGE]", tPageMessage, produced)) page = produced;
    // The header goes out before the placeholders are expanded, so the status must be settled
    // here.
    int length = BuildHttpHeader(header, path, tPageRefused ? kHttpKindRefusedPage : kHttpKindPage);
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
  int length = BuildHttpHeader(header, path, kHttpKindFile);
  SocketSend(socket, header, length);
  DebugLog("Sending raw");
  SendFileRaw(socket, path);
  return length;
}

// Expands placeholders in chunks. A chunk runs from the end of the previous one to the next line
// that holds '['. For "a\n[b]\nc" the first newline only moves line_start; the second closes the
// chunk "a\n[b]", which is expanded and ended with a carriage return in place of its newline, and
// "c" is appended unchanged.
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
  // No complete line held a '[', so the text goes out as it is, without a copy.
  if (!chunked) return SocketSend(socket, text, length);
  out.append(text + chunk_start, length - chunk_start);
  return SocketSend(socket, out.data(), out.size());
}

// ---- Progress and web runs ----

namespace {

// A run from the web expands the log names given at start anew, so that
// logs that appeared since are read; logs the settings page or a request
// named instead are kept as named (the list is then no longer theirs).
void ExpandGivenLogsAgain() {
  if (!GivenInputLogs().empty()) ExpandGivenInputLogs();
}

std::string JoinedFolders() {
  std::string text;
  for (const std::string& folder : WebReadFolders()) text += (text.empty() ? "" : ", ") + folder;
  return text.empty() ? "(none)" : text;
}

// The address of the report the run wrote, below the report folder fixed
// at start; empty when it lies elsewhere.
std::string ReportLink() {
  char raw[1024];
  std::snprintf(raw, sizeof raw, "%s", gSettings.out);
  char expanded[1024];
  ExpandPathTokens(raw, expanded, sizeof expanded);
  // The comparison below needs a resolved path: a link or a token in the setting would make a
  // plain text comparison meaningless.
  std::string real = ResolveWebPath(expanded);
  const std::string& folder = WebReportFolder();
  // As in ResolveUnder, the prefix must end at a slash: with folder /srv/out the file
  // /srv/outer/a.html gets no link.
  if (real.empty() || folder.empty() || real.compare(0, folder.size(), folder) != 0 ||
      (real.size() > folder.size() && real[folder.size()] != '/'))
    return "";
  std::string link = "/report/";
  // Skips the folder and its slash: /srv/out/a b.html below /srv/out becomes /report/a%20b.html.
  // std::min keeps substr from throwing when the path is the folder itself.
  for (unsigned char c : real.substr(std::min(real.size(), folder.size() + 1))) {
    if (std::isalnum(c) || std::strchr("/._-~", c))
      link += static_cast<char>(c);
    else
      link += FormatText("%%%02X", c);
  }
  return link;
}

// StartWebRun has already set running before this thread begins. Every way out must set finished
// and clear running, or the progress page would reload without end and no further web run could
// start.
void WebRunThread(int) {
  std::unique_lock<std::recursive_mutex> run_lock(HttpRunLock);
  // Failures noted before this run would otherwise count in the RunExitStatus test below.
  ClearRunFailures();
  ExpandGivenLogsAgain();
  // Resolved again now: a folder replaced by a link since the paths were
  // saved must not carry the run's files elsewhere.
  std::string refused;
  if (!CheckWebRunPaths(gSettings, true, &refused)) {
    ReportFailure(kExitSettings, "web run refused", nullptr, refused.c_str());
    run_lock.unlock();
    std::lock_guard<std::mutex> lock(gWebRun.lock);
    gWebRun.ok = false;
    gWebRun.message = "The run was refused: " + HtmlText(refused.c_str());
    gWebRun.finished = true;
    gWebRun.running = false;
    return;
  }
  // Every file the run writes is opened below the start folders, never
  // through a link swapped in while it runs.
  SetOutputConfinement(WebRunWriteFolders());
  const int made = StartServerReportRun(0);
  // The confinement covers exactly the run. A return added between setting and clearing it would
  // leave it in force for later work.
  ClearOutputConfinement();
  // Three separate signs must agree: the run was made, no failure was recorded, and the process
  // status is good.
  const bool ok = made && RunExitStatus() == kExitOk && GetProcessStatus() == kStatusOk;
  // The logs page lists the logs the runs read.
  if (made)
    for (int i = 0; i < gInputLogs.count; ++i)
      if (gInputLogs.names[i]) AddLogFile(gInputLogs.names[i]);
  // The message is put together while HttpRunLock is still held, because it reads gSettings and
  // gInputLogs. It is HTML, so plain text in it goes through HtmlText here.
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
                   : gInputLogs.count <= 0 ? HtmlText(NoLogsHint().c_str())
                                          : "The run could not start (the output folder cannot be written).";
  }
  // Released before the result is published, so the two locks are never held together here. In
  // between, running is still true, so a new request starts nothing and just gets the progress
  // page.
  run_lock.unlock();
  std::lock_guard<std::mutex> lock(gWebRun.lock);
  gWebRun.ok = ok;
  gWebRun.message = message;
  gWebRun.finished = true;
  gWebRun.running = false;
}

}  // namespace

std::string WebLogsLabel() { return "Logs to analyse (one a line, below " + JoinedFolders() + "):"; }

std::string NoLogsHint() {
  return "There are no logs to analyse: name logs below " + JoinedFolders() +
         " on the settings page, or start the server with the logs or a quoted pattern after -http PORT "
         "(xvltx -http 8080 \"logs/*.log\").";
}

std::string ListenFailureReason(int error, int port, const char* how) {
  // An error of 0 means that no system call failed, so strerror would have nothing useful to say.
  std::string reason = error ? std::strerror(error) : "listener already open";
  // Only a permission error on ports 1 to 1023 gets the hint: port 80 with EACCES does, port 8080
  // does not.
  if ((error == EACCES || error == EPERM) && port > 0 && port < 1024)
    reason += std::string(" (ports below 1024 are for root: choose a port from 1024 up, for example ") + how + ")";
  return reason;
}

int SendProgressPage(int socket, const char* /*path*/, char* /*scratch*/) {
  SendHeader(socket, "", kHttpKindPage);
  const WebRunView run = ReadWebRun();
  std::string page_path;
  // Without process.html a built-in page is used that has the repeat_time, percent and result
  // placeholders, so the replacements below work on either.
  char* text = MakeHttpPagePath("process.html", page_path) ? ReadFileText(page_path.c_str(), 0) : nullptr;
  std::string page = text ? text : HtmlPageStart("Processing") + "[repeat_time]</HEAD><BODY>[percent] [result]</BODY></HTML>";
  std::free(text);
  const bool running = run.running;
  const bool finished = run.finished;
  std::string result;
  // The message is HTML already and must not be escaped again. The running flag also covers other
  // batch runs, so an old result stays hidden while one of those goes.
  if (finished && !running)
    result = run.ok ? "<P CLASS=ok>Finished: " + run.message + "</P>" : "<P CLASS=error>" + run.message + "</P>";
  // A successful run shows 100 whatever the last progress value was; a failed one keeps the value
  // it stopped at.
  const int percent = !running && finished && run.ok ? 100 : run.percent;
  std::string produced;
  // While a run goes the page reloads itself; once it ends it stays, with
  // the link to the report (or the error).
  std::string repeat = running ? "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=/showprogress.cgi\">" : "";
  if (ReplaceAllText(page, "[repeat_time]", repeat, produced)) page = produced;
  if (ReplaceAllText(page, "[percent]", running || finished ? FormatText("%d %% Processed...", percent) : "No analysis has run yet.",
                 produced))
    page = produced;
  if (ReplaceAllText(page, "[width]", FormatText("%d%%", percent), produced)) page = produced;
  if (ReplaceAllText(page, "[result]", result, produced)) page = produced;
  return SocketSendString(socket, page.c_str());
}

int StartWebRun(int socket, const char* path, char* scratch) {
  // Tries instead of waiting. Called from HandleHttpRoute the thread owns the lock already, so the
  // try succeeds; a caller that finds it taken by another thread goes straight to the progress
  // page.
  std::unique_lock<std::recursive_mutex> lock(HttpRunLock, std::try_to_lock);
  bool start = false;
  std::string refused;
  if (lock.owns_lock() && !BusyFlag) {
    std::lock_guard<std::mutex> state(gWebRun.lock);
    // Needed besides the lock: a run thread that was started but has not yet obtained HttpRunLock
    // shows only in this flag.
    start = !gWebRun.running;
  }
  if (start) {
    const char* log = std::strstr(path, "log=");
    if (log) {
      std::string name(log + 4);
      // Cut at '&' before decoding, so an encoded one stays in the name: "log=a%26b.log&x=1" gives
      // "a%26b.log", then "a&b.log".
      size_t amp = name.find('&');
      if (amp != std::string::npos) name.resize(amp);
      std::vector<char> decoded(name.begin(), name.end());
      decoded.push_back(0);
      UrlDecodeQueryInPlace(decoded.data());
      std::string reason;
      // Judges the decoded name, the same text that AddInputLog gets. It is noted and added only
      // once allowed.
      if (IsWebLogAllowed(decoded.data(), &reason)) {
        NoteWebNamedLog(decoded.data());
        AddInputLog(decoded.data(), 0);
      } else {
        ShowStatus(FormatText("Log refused: %s", reason.c_str()).c_str());
        refused = "log " + std::string(decoded.data()) + " refused: " + reason;
        start = false;
      }
    }
  }
  if (!refused.empty()) {
    lock = {};
    SendHeader(socket, "", kHttpKindRefusedPage);
    std::string page = PageHead() + "<H3>Error 403, refused</H3><P>" + HtmlText(refused.c_str()) +
                       "</P><P><A HREF=\"/\">Back to the settings</A></P>";
    return SocketSendString(socket, page.c_str());
  }
  if (start) {
    {
      // Set before the thread starts: the page sent below then already shows a run and reloads
      // itself, and a second request cannot start another one.
      std::lock_guard<std::mutex> state(gWebRun.lock);
      gWebRun.running = true;
      gWebRun.finished = false;
      gWebRun.message.clear();
    }
    LastProgressPercent = 0;
    // Gives back only the level taken here. Under HandleHttpRoute the outer level stays until the
    // answer is sent, and the new thread waits for it before it touches the settings.
    lock = {};
    if (!StartThread(WebRunThread, 0, nullptr)) {
      // No thread will ever clear the flag, so it is taken back here with the reason as the
      // result.
      std::lock_guard<std::mutex> state(gWebRun.lock);
      gWebRun.running = false;
      gWebRun.finished = true;
      gWebRun.ok = false;
      gWebRun.message = "The run could not start (no thread).";
    }
  }
  lock = {};
  // Reached when a run was started, when one is going already, and when the thread failed; the
  // page tells them apart from the shared state.
  return SendProgressPage(socket, path, scratch);
}

// ---- Requests ----

void UrlDecodeQueryInPlace(char* text) {
  // Writing in place works because the output never gets ahead of the input: "%41" shrinks to "A"
  // and '+' becomes a blank. A '%' without two hex digits is copied as it stands. Testing p[1]
  // before p[2] keeps the read inside the text when it ends in '%'.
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
    // The blank and ';' in the set make this work for Cookie headers and request lines as well as
    // queries. In "Cookie: a=1; xvltx_token=ab; c=2" the second name starts after the blank, and
    // its value up to the next blank, "ab;", becomes "***".
    size_t name_start = text.find_last_of("?&; ", at);
    name_start = name_start == std::string::npos ? 0 : name_start + 1;
    size_t value_end = text.find_first_of("& ", at + 1);
    if (value_end == std::string::npos) value_end = text.size();
    if (IsSecretName(text.c_str() + name_start, at - name_start))
      for (size_t i = at + 1; i < value_end; ++i) text[i] = '*';
    // Continues after the value, so a '=' inside a secret value is masked with it and does not
    // start a new pair.
    at = value_end;
  }
  // A value that names a password option ("remotelogin_passwd=&secret" or
  // a console-like "name value") is left to the first rule; URLs here:
  MaskUrlCredentials(text);
  return MaskAuthorizationValues(text.c_str());
}

void EchoReceivedLine(const char* prefix, const char* line) {
  // The test for an empty line also protects the strlen - 1 index below.
  if (!prefix || !line || !*line) return;
  std::string shown = MaskRequestSecrets(line);
  unsigned last = static_cast<unsigned char>(line[std::strlen(line) - 1]);
  ShowStatus(FormatText("%s REC: '%s' %x", prefix, shown.c_str(), last).c_str());
}

namespace {

void SendVersionPage(int socket) {
  DebugPrintf("Recieved /ver");
  std::string page = PageHead();
  page += "<H3>Version information</H3><HR><BR>";
  unsigned long id = static_cast<unsigned long>(socket);
  if (tAgent[0] && std::strstr(tAgent, "Profiler"))
    page += FormatText("4.5 Compatible (%s) (socket=%08lx)<BR>", kHttpVersionText, id);
  else
    page += FormatText("%s (socket=%08lx)<BR>", kHttpVersionText, id);
  DebugPrintf("Sending %s", page.c_str());
  SendHeader(socket, "", kHttpKindPage);
  SocketSendString(socket, page.c_str());
}

void SendLogListPage(int socket) {
  SendHeader(socket, "", kHttpKindPage);
  std::string page = PageHead();
  page += "<H3>Current Logs in history</H3><BR><HR><PRE>";
  for (int i = 0;; ++i) {
    const char* name = GetLogListName(i);
    if (!name) break;
    std::string link;
    // The link stands in an HREF without quotes, so a blank or '>' in a name would end it early.
    // '+' is encoded too, since UrlDecodeQueryInPlace would turn it into a blank when the link
    // comes back to StartWebRun.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
      if (std::isalnum(*p) || std::strchr("/._-~", *p))
        link += static_cast<char>(*p);
      else
        link += FormatText("%%%02X", *p);
    }
    page += FormatText("<B>%-2d </B>%-10.1fKb   <A HREF=process.cgi?log=", i, GetLogDataSize(name) / 1024.0);
    page += link + ">" + HtmlText(name) + "</A><BR>";
  }
  page += "</PRE><HR><BR>";
  SocketSendString(socket, page.c_str());
}

}  // namespace

// Connection threads serve one request after another, so AnswerConnection calls this first;
// otherwise a request without a User-Agent line would show the previous one's.
void ClearHttpAgent() { tAgent[0] = 0; }

void SetHttpAgent(const char* line) {
  std::snprintf(tAgent, sizeof tAgent, "%s", line);
  DebugPrintf("Agent is (%s)", tAgent);
}

void HandleHttpRoute(int socket, const HttpRoute& route) {
  const char* p = route.path.c_str();
  std::vector<char> scratch(kHttpAnswerSize);
  // A case that clears this gets the 404 after the switch, so it may do so only while nothing has
  // been written to the socket.
  bool sent = true;
  // One lock for everything that reads or changes the settings, the input
  // logs or the analysis state; the progress page and the version page only
  // read flags, so they answer while a run holds the lock.
  std::unique_lock<std::recursive_mutex> lock(HttpRunLock, std::defer_lock);
  // Static images are files that need none of the locked state, so they too are served during a
  // run.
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
      // SendPageFile picks up tPageMessage and tPageRefused from this thread, so both must be set
      // before the call and cleared only after it.
      sent = MakeHttpPagePath("index.html", page) && SendPageFile(socket, page.c_str(), scratch.data()) > 0;
      if (!sent) {
        SendHeader(socket, p, tPageRefused ? kHttpKindRefusedPage : kHttpKindPage);
        SocketSendString(socket, (PageHead() + tPageMessage).c_str());
        // The short page above was the answer; leaving this false would add a 404 behind it.
        sent = true;
      }
      // The thread goes on to other requests, and a later plain visit must not show this message
      // or its 403.
      tPageMessage.clear();
      tPageRefused = false;
      break;
    }
    case kRouteLiveReport:
      if (gSettings.realtimeinterval > 0) {
        // A live report in PDF form is answered 404.
        if (gSettings.reportformat == kFormatPdf)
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
      // All checks come before the header, so a missing, empty or irregular file can still be
      // answered 404.
      sent = MakeReportFilePath(route.name.c_str(), file) && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             st.st_size > 0;
      if (sent) {
        // An empty name is the default report and goes out as HTML; other names without ".htm" get
        // their type from the extension. Unlike pages of the page folder, the report is sent raw,
        // with no placeholders expanded.
        SendHeader(socket, file.c_str(), route.name.find(".htm") != std::string::npos || route.name.empty() ? kHttpKindPage : kHttpKindFile);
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
