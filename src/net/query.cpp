/*
 * Answers a web query, a string of name=value pairs, by running log analyses and sending
 * statistics from the tables they leave behind. HandleQuery cuts the text into items, applies the
 * parameters to a QueryState and to gSettings, then runs the file= items and after them the other
 * actions. Output goes straight to the socket through one buffer, behind a header that is sent
 * once and names the format. HandleQuery holds HttpRunLock throughout, which lets the progress
 * state, stored log names and row colour be plain globals. It puts gSettings back at the end, but
 * leaves the analysis for later queries.
 */
#include "net/query.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/confined_output.h"
#include "common/dateranges.h"
#include "common/strings.h"
#include "engine/lists/domains.h"
#include "engine/inputs/input_select.h"
#include "engine/run/process.h"
#include "net/http_server.h"
#include "net/query_tables.h"
#include "reports/html_escape.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "engine/run/run_progress.h"
#include "settings/settings_files.h"
#include "engine/inputs/known_logs.h"
#include "net/web_paths.h"

namespace {

// Text for the help page only: DateModeOf matches against kDateModeNames and never reads this
// table. The null row ends it, because WriteQueryHelpTable walks the rows until a name is null.
const QueryValue kDateValues[] = {
    {"user", "Log file processing date range is set by fro, fromraw, to and toraw"},
    {"all", "Process all entries in all log files"},
    {"today", "Only process entries for today "},
    {"yesterday", "Only process entries for yesterday"},
    {"thisweek", "Only process entries for this week"},
    {"prevweek", "Only process entries for the previous week"},
    {"last7", "Only process entries for the last 7 days"},
    {"last14", "Only process entries for the last 14 days"},
    {"last21", "Only process entries for the last 21 days"},
    {"last30", "Only process entries for the last 30 days"},
    {"thismonth", "Only process entries for this month"},
    {"prevmonth", "Only process entries for the previous month"},
    {"thisquart", "Only process entries for this quarter"},
    {"prevquart", "Only process entries for the previous quarter"},
    {"this6m", "Only process entries for the current half year"},
    {"prev6m", "Only process entries for the previous half year"},
    {"thisyear", "Only process entries for this year"},
    {"prevyear", "Only process entries for last year"},
    {nullptr, nullptr},
};

// Shown on the help page under setwindow, a command that ApplyParameter accepts without doing
// anything.
const QueryValue kWindowValues[] = {
    {"topcorner", "Relocate the window in the top corner of the screen"},
    {"minimize", "Minimize the window"},
    {"maximize", "Maximize the window"},
    {"normal", "Return the window to its normal state"},
    {"hide", "Hie the window"},
    {"close", "Close the window and terminate Riruzero"},
    {"compact", "Put a small version of the window in the top left corner of the screen"},
    {nullptr, nullptr},
};

// Help text for stat=. The statistics themselves are chosen by the chain of tests in RunStatistic,
// so a new one needs both a row here and a branch there.
const QueryValue kStatValues[] = {
    {"allsessions", "Report the paths for all individual sessions"},
    {"sessions", "Report unique paths for the sessions, sorted by the most popular path"},
    {"all", "Report some common statistics about each page"},
    {"hits", "Report page hits"},
    {"mostactiveday", "Report the most active day. Use detail=1 to include all the sessions and hits in that day"},
    {"mostactivehour", "Report the most active hour. Use detail=1 to include all the sessions and hits in that hour"},
    {"mostactive",
     "Report the most active minute, hour and day. Use detail=1 to include all the sessions and hits in each period"},
    {"errors", "Report page errors"},
    {"entries", "Report page entries"},
    {"exits", "Report page exits"},
    {"traversals", "Report traversals from one page to another"},
    {"paths", "Report the top paths"},
    {"pages", "Report each pages URL and its internal hash value"},
    {"domains", "Report each domain covered by the log files"},
    {"summary", "Report a summary of the traffic information for the site"},
    {nullptr, nullptr},
};

// Names the date command reads (last28, where the help text says last30).
const char* const kDateModeNames[] = {"user",      "all",       "today",     "yesterday", "thisweek", "prevweek",
                                      "last7",     "last14",    "last21",    "last28",    "thismonth", "prevmonth",
                                      "thisquart", "prevquart", "this6m",    "prev6m",    "thisyear", "prevyear"};

// Query state of one request.
struct QueryState {
  // XML unless format= says otherwise. ApplyParameter fills this record completely before the
  // first action runs, so the actions see final values.
  int mode = kModeXml;
  bool header_sent = false;
  int count = 100;
  // Index into the domain and query tables, set by domain=.
  int slot = 0;
  int minhits = 0;
  // "*" stands for any page, here and in the two fields below.
  std::string page = "*";
  std::string srcpage = "*";
  std::string destpage = "*";
  int detail = 0;
  int maxlength = 0;
  int minlength = 0;
  int progress = 0;
  std::string database;
  // The time window for the session statistics. The date commands set it together with the dates
  // in gSettings, which the analysis run reads, so that both work on the same period.
  int32_t window_start = 0;
  int32_t window_end = 0;
  int top = 0;  // dotop= or count= given: hits lists only the top pages
  // Lets HandleQuery tell format=xml given by the caller from the XML default; only a given format
  // forces a header when nothing else was asked.
  bool format_given = false;
};

// The file= value of the last successful run. It outlives the request, so a later query with only
// stat= can still name the logs its figures come from.
std::string gStoredLogs;
const char* gRowColour = "#eeeeff";

// Progress-callback state of a query run.
int gProgressSocket = 0;
// The callback has no parameter for the request it serves, so the socket, mode and buffer of the
// run are kept here. A null gProgressBuffer means that nothing is sent to a client.
int gProgressMode = kModeXml;
char* gProgressBuffer = nullptr;

// True when text begins with keyword, whatever the case, and whatever follows it. "hits" therefore
// matches "HITS" and also "hits2", so where one keyword begins another, the longer one has to be
// tested first.
bool Prefix(const char* keyword, const char* text) { return strncasecmp(keyword, text, std::strlen(keyword)) == 0; }

// The attribute makes the compiler check the arguments against the format; 3 and 4 are the
// positions of the format and of the first argument, counted from 1.
void SendText(int socket, char* buffer, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The buffer must hold kQueryAnswerSize bytes; longer text is cut there, with its NUL kept. No
// argument may point into the buffer, since it is overwritten while the arguments are read.
void SendText(int socket, char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, kQueryAnswerSize, format, args);
  va_end(args);
  SocketSendString(socket, buffer);
}

// The first caller decides the mode and the log names of the header; later calls do nothing. That
// lets every action call it without knowing whether another one has already answered.
void EnsureHeader(int socket, char* buffer, QueryState& q, int mode, const char* logs = nullptr) {
  if (q.header_sent) return;
  SendQueryHeader(socket, mode, buffer, logs);
  q.header_sent = true;
}

// The mode is the position of the name in kDateModeNames, so reordering that table changes what
// the names mean. "today" gives 2 and "last7" gives 6. Other text is read as a number: "3" is the
// same as "yesterday", and a word that is not in the table gives 0, the same as "user".
int DateModeOf(const char* value) {
  for (size_t i = 0; i < sizeof kDateModeNames / sizeof kDateModeNames[0]; ++i)
    if (strcasecmp(value, kDateModeNames[i]) == 0) return static_cast<int>(i);
  return std::atoi(value);
}

// Declared ahead because RunStatistic quotes an unknown statistic with it; the definition follows
// SendOutcome.
std::string Shown(int mode, const char* text);

// Sends one statistic from the tables of the last analysis, which may have been run by an earlier
// request. The tests go from longer to shorter names: "allsessions" stands before "all", and would
// otherwise be answered as "all".
void RunStatistic(int socket, char* buffer, QueryState& q, const char* value) {
  // Both the domain and its query table must exist: the first comes from the run itself, the
  // second is built afterwards by QueryProcessLogs.
  if (!DomainTable[0] || !GetQueryTable(0)) {
    SendText(socket, buffer, "#!No analysis has yet been run\n");
    return;
  }
  StatList* clients = DomainTable[0]->client;
  int mode = q.mode;
  // The two session statistics get raw mode in place of hash mode; the other ones are handed the
  // mode as it was asked for.
  int session_mode = mode == kModeHash ? kModeRaw : mode;
  const char* page = q.page.c_str();
  if (Prefix("allsessions", value)) {
    // The fixed 1 and 0 take the place of the 0 and q.count that the sessions branch passes, so
    // count= has no effect here.
    SendStatSessions(q.slot, clients, buffer, socket, session_mode, 1, 0, q.maxlength, q.minlength, q.window_start,
                     q.window_end);
  } else if (Prefix("sessions", value)) {
    SendStatSessions(q.slot, clients, buffer, socket, session_mode, 0, q.count, q.maxlength, q.minlength,
                     q.window_start, q.window_end);
  } else if (Prefix("all", value)) {
    SendStatAll(q.slot, buffer, socket, page, mode, q.minhits);
  } else if (Prefix("hits", value)) {
    SendStatHits(q.slot, buffer, socket, page, mode, q.minhits, 0, 0, q.top);
  } else if (Prefix("mostactiveday", value) || Prefix("mostactivehour", value) || Prefix("mostactive", value)) {
    // The outer test has accepted all three names, and the same order is needed again:
    // "mostactive" also begins the other two, so it is what remains once they are ruled out.
    const int kind = Prefix("mostactiveday", value)    ? kMostActiveDay
                     : Prefix("mostactivehour", value) ? kMostActiveHour
                                                       : kMostActiveHourAndDay;
    SendStatMostActive(q.slot, clients, buffer, socket, mode, q.count, q.maxlength, q.minlength, q.minhits, kind,
                       q.detail, q.window_start, q.window_end);
  } else if (Prefix("errors", value)) {
    SendStatErrors(q.slot, buffer, socket, page, mode, q.minhits);
  } else if (Prefix("entries", value)) {
    SendStatEntries(q.slot, buffer, socket, page, mode, q.minhits);
  } else if (Prefix("exits", value)) {
    SendStatExits(q.slot, buffer, socket, page, mode, q.minhits);
  } else if (Prefix("traversals", value)) {
    SendStatTraversals(q.slot, buffer, socket, q.srcpage.c_str(), q.destpage.c_str(), mode, q.minhits);
  } else if (Prefix("paths", value)) {
    SendStatPaths(q.slot, clients, buffer, socket, mode);
  } else if (Prefix("pages", value)) {
    SendStatPages(q.slot, buffer, socket, q.minhits, mode);
  } else if (Prefix("domains", value)) {
    SendStatDomains(buffer, socket, mode);
  } else if (Prefix("summary", value)) {
    SendStatSummary(buffer, socket, mode);
  } else {
    // The value comes from the request, so it passes through Shown before it is quoted in the
    // answer.
    std::string shown = Shown(mode, value);
    SendText(socket, buffer, "#!Unknown statistic '%s'\n", shown.c_str());
  }
}

// The outcome and error lines of a query run, in the mode.
void SendOutcome(int socket, char* buffer, int mode, bool ok) {
  if (ok) {
    if (mode == kModeHtml)
      SendText(socket, buffer, "<h1>Processing Successful</h1>\n");
    else if (mode == kModeXml)
      SendText(socket, buffer, "<message text=\"Processing Successful\"/>\n");
    else
      SendText(socket, buffer, "#:)Processing Successful\n");
  } else {
    if (mode == kModeHtml)
      SendText(socket, buffer, "<font color=red><h1>Processing Failed</h1></font>\n");
    else if (mode == kModeXml)
      SendText(socket, buffer, "<error text=\"Processing Failed\"/>\n");
    else
      SendText(socket, buffer, "#!Processing Failed\n");
  }
  // The break follows success and failure alike, to separate the outcome from a statistic sent
  // after it.
  if (mode == kModeHtml) SendText(socket, buffer, "<br>");
}

// A text safe to show in the mode's answer: HTML-escaped, %-escaped in
// XML, and in plain text without the line breaks and control bytes that
// could forge a line of its own.
std::string Shown(int mode, const char* text) {
  if (mode == kModeHtml) return HtmlAttribute(text);
  if (mode == kModeXml) return EscapeQueryText(text);
  std::string out;
  // Read as unsigned, so that bytes from 0x80 up, as in UTF-8 text, pass unchanged; as signed
  // values they would count as below 0x20 and be escaped.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x20 || *p == 0x7f) {
      // Room for '%', two hex digits and the NUL. A line feed, byte 10, becomes "%0A". A '%'
      // already in the text is not escaped, so the result is for reading and cannot be turned back
      // for certain.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out;
}

}  // namespace

// HandleQuery takes the first row whose name begins the item, so order matters: "toraw" must stand
// before "to" and "fromraw" before "from", or the short name would match and leave "raw=..." as
// its value. The help page lists the same rows in the same order. Both loops stop at the row with
// the null name.
const QueryCommand kQueryCommands[] = {
    {"progress", "Show or do not show progress about the log file processing", "1=true 0=false", nullptr,
     kQueryProgress},
    {"domain", "Specify the domain when log files span multiple sites [UNAVAILABLE]", "integer", nullptr, kQueryDomain},
    {"minhits", "Minumum number of hits to report", "integer", nullptr, kQueryMinHits},
    {"dotop", "Specify number of results to return (ie: top 10, top 20)", "integer", nullptr, kQueryDoTop},
    {"page", "Limit statistics to the page given", "URL", nullptr, kQueryPage},
    {"srcpage", "When showing traversal statistics nominate a source page (default is any page)", "URL", nullptr,
     kQuerySourcePage},
    {"destpage", "When showing traversal statistics nominate a destination page (default is any page)", "URL", nullptr,
     kQueryDestinationPage},
    {"uniqueurls", "Treat query parameters (characters after a ?) as part of the URL", "1=true 0=false", nullptr,
     kQueryUniqueUrls},
    {"reportfile", "If set to a file name, will generate analyzer reports in the directory of that file name",
     "filename", nullptr, kQueryReportFile},
    {"reportdir",
     "If set to a file name, will generate analyzer reports in the directory of that file name [DEPRECATED]",
     "filename", nullptr, kQueryReportFile},
    {"format", "Specify the output format. Valid chioces are html, raw and xml", "1=true 0=false", nullptr,
     kQueryFormat},
    {"date", "Specifies a date restriction on log file processing", "Set Value", kDateValues, kQueryDate},
    {"toraw", "All log file entries prior to this time are ignored", "seconds since 1/1/70", nullptr, kQueryToRaw},
    {"fromraw", "All log file entries after to this time are ignored", "seconds since 1/1/70", nullptr, kQueryFromRaw},
    {"to", "All log file entries prior to this time are ignored", "dd mon yyyy", nullptr, kQueryTo},
    {"from", "All log file entries after to this time are ignored", "dd mon yyyy", nullptr, kQueryFrom},
    {"ignoreself", "Ignore traffic traveling directly from a page to itself", "1=true 0=false", nullptr,
     kQueryIgnoreSelf},
    {"ignorecase", "Ignore the case of URLs", "1=true 0=false", nullptr, kQueryIgnoreCase},
    {"ignoreusername", "Do not rely on the username field to seperate clients", "1=true 0=false", nullptr,
     kQueryIgnoreUserName},
    {"ignorezerobytes", "Ignore zero byte transfers recorded in the log file", "1=true 0=false", nullptr,
     kQueryIgnoreZeroBytes},
    {"database", "Specify a Veltrax Database to process (all commands above must preceed this command)", "string",
     nullptr, kQueryDatabase},
    {"file", "Specify a log file or log file directory to process.", "filename", nullptr, kQueryFile},
    {"detail", "Show all session detail in mostactive type queries", "1=true 0=false", nullptr, kQueryDetail},
    {"count", "Specify number of results to return (ie: top 10, top 20)", "integer", nullptr, kQueryCount},
    {"maxlength", "Truncate all paths returned by stat=sessions to this length", "integer", nullptr, kQueryMaxLength},
    {"minlength", "Ignore paths returned by stat=sessions that are shorter than this value", "integer", nullptr,
     kQueryMinLength},
    {"info", "Return an XML document describing this version of Riruzero and the version of the http interface", "",
     nullptr, kQueryInfo},
    {"setwindow", "Modify the position and size of the window (Win32 only)", "Set Value", kWindowValues,
     kQuerySetWindow},
    {"stat", "Specifies the statistic of interest", "Set Value", kStatValues, kQueryStat},
    {"help", "Generate this page", "", nullptr, kQueryHelp},
    {nullptr, nullptr, nullptr, nullptr, kQueryEnd},
};

// Cuts the text in place and returns the part before the next '&' or separator. With
// "10&stat=hits" it returns "10" and leaves the cursor on "stat=hits". At the end of the text the
// cursor stays on the NUL, which is what ends the caller's loop. A separator of 0 leaves '&' as
// the only divider.
char* NextQueryItem(char** cursor, char separator) {
  char* start = *cursor;
  char* p = start;
  while (*p && *p != '&' && *p != separator) ++p;
  if (*p) {
    *p = 0;
    *cursor = p + 1;
  } else {
    *cursor = p;
  }
  return start;
}

// Sends the HTTP header and the opening of the document. In HTML the head is closed but no body is
// opened, as SendQueryHelpPage sends its own. In XML the logfilestats element stays open for the
// actions to write into, and HandleQuery sends its end tag last.
void SendQueryHeader(int socket, int mode, char* buffer, const char* logs) {
  const char* type = mode == kModeHtml ? "text/html" : mode == kModeXml ? "text/xml" : "text/plain";
  SendText(socket, buffer,
           "HTTP/1.0 200 OK\r\nServer: VeltraxAnalyzer %s(Unix)\r\nAccept-Ranges: bytes\r\nConnection: close\r\n"
           "%sContent-Type: %s\r\n\r\n",
           kHttpVersionText, kHttpCommonHeaders, type);
  if (mode == kModeHtml) {
    std::string start = HtmlPageStart(kQueryProductName) + "</HEAD>\n";
    SocketSendString(socket, start.c_str());
  }
  if (mode == kModeXml) {
    time_t now = std::time(nullptr);
    // ctime_r writes up to 26 bytes, NUL included. If it fails, the attribute is left empty.
    char created[32];
    if (!ctime_r(&now, created)) created[0] = 0;
    created[std::strcspn(created, "\r\n")] = 0;  // one line: ctime ends in a line break
    // The logs this answer names, else those of the last query that read
    // its logs; a refused one leaves that as it was.
    std::string stored = EscapeQueryText(logs ? logs : gStoredLogs.c_str());
    SendText(socket, buffer, "<logfilestats src=\"%s %s\" created=\"%s\" logs=\"%s\">\n", kQueryProductName,
             kHttpVersionText, created, stored.c_str());
  }
}

// Passes a run's progress to the client and then to ShowProgress, whose result becomes its own, so
// the run is steered as it would be without a client. permille runs in thousandths: 437 shows as
// "43 %" in an HTML title, while XML and plain text carry 437 itself.
int QueryProgressCallback(int permille, int flag, const char* text, double start_time) {
  if (gProgressBuffer) {
    std::string shown = Shown(gProgressMode, text ? text : "");
    if (gProgressMode == kModeHtml)
      SendText(gProgressSocket, gProgressBuffer, "<script>document.title = \"%s - %d %% \"</script>\n", shown.c_str(),
               permille / 10);
    else if (gProgressMode == kModeXml)
      SendText(gProgressSocket, gProgressBuffer, "<progress msg=\"%s\" level=\"%d\"/>\n", shown.c_str(), permille);
    else
      SendText(gProgressSocket, gProgressBuffer, "##%s %d\n", shown.c_str(), permille);
  }
  return ShowProgress(permille, flag, text, start_time);
}

bool IsQueryLogAllowed(const char* name, std::string* reason) { return IsWebLogAllowed(name, reason); }

bool IsQueryDatabaseAllowed(const char* name, std::string* reason) { return IsWebDatabaseAllowed(name, reason); }

// Runs an analysis over a comma-separated list of logs and builds the query tables from it.
// Returns nonzero when the run succeeded and found at least one domain. The database settings it
// changes are not put back here; HandleQuery does that with its saved copy.
int QueryProcessLogs(char* buffer, int socket, const char* logs, int mode, int progress, const char* database,
                     int /*count*/) {
  // The query's logs replace the input list only for its own run.
  std::vector<std::string> kept_logs;
  // The names are copied as strings because the list's own entries are about to be replaced. A
  // null entry is kept as an empty name, so that the later ones hold their positions.
  for (int i = 0; i < gInputLogs.count; ++i) kept_logs.emplace_back(gInputLogs.names[i] ? gInputLogs.names[i] : "");
  // The destructor puts the former list back on every return path, so the early returns below need
  // no cleanup of their own for it.
  struct RestoreLogs {
    std::vector<std::string>& names;
    ~RestoreLogs() {
      gInputLogs.count = 0;
      for (size_t i = 0; i < names.size(); ++i) AddInputLogAt(names[i].c_str(), static_cast<int>(i));
    }
  } restore{kept_logs};
  // Split at ',' and check every name before the list is replaced.
  std::string names(logs ? logs : "");
  int added = 0;
  bool refused = false;
  size_t start = 0;
  // With "a.log,,b.log" the empty part is skipped without using a position, and the two logs land
  // at 0 and 1. After a trailing comma start equals the size, which substr still accepts and
  // answers with an empty name. Names past kQueryMaxLogs are not read.
  while (start <= names.size() && added < kQueryMaxLogs) {
    size_t comma = names.find(',', start);
    std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Cut before the check, so that the name checked is exactly the name that is run.
    if (name.size() >= static_cast<size_t>(kQueryLogNameSize)) name.resize(kQueryLogNameSize - 1);
    std::string reason;
    if (!name.empty()) {
      if (IsQueryLogAllowed(name.c_str(), &reason)) {
        // A name that passes goes into the list at once, even if a later one is refused; the
        // refusal then prevents the run, and RestoreLogs undoes the change.
        AddInputLogAt(name.c_str(), added++);
      } else {
        std::string shown = Shown(mode, name.c_str());
        SendText(socket, buffer, "#!Log '%s' refused: %s\n", shown.c_str(), reason.c_str());
        // The loop goes on after a refusal, so the answer reports each refused name among those
        // read.
        refused = true;
      }
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }

  ProcessParams params;
  params.log_names = gInputLogs.names;
  // The number of names added here, not gInputLogs.count, so entries left from a longer earlier
  // list take no part in the run.
  params.log_count = added;
  params.query_run = 1;
  params.answer_socket = socket;
  params.settings = &gSettings;
  if (progress) {
    gProgressSocket = socket;
    gProgressMode = mode;
    gProgressBuffer = buffer;
    params.progress = QueryProgressCallback;
  } else {
    params.progress = ShowProgress;
  }
  if (database && *database) {
    // Written into gSettings because the run reads its settings through params.settings, which
    // points there.
    std::snprintf(gSettings.database_file, sizeof gSettings.database_file, "%s", database);
    gSettings.database_active = 1;
  }
  if (mode == kModeHtml) {
    std::string shown = Shown(mode, logs ? logs : "");
    SendText(socket, buffer, "<h2>Processing logs: %s</h2>", shown.c_str());
    SendText(socket, buffer, "<br>");
  }
  // A refused log answers with its error only: no run, and no figures of
  // an earlier one.
  if (refused || added == 0) {
    if (added == 0 && !refused) SendText(socket, buffer, "#!Log Processing failed with error code %ld\r\n",
                                         static_cast<long>(kStatusCantOpenLog));
    // Cleared on every way out after this point: HandleQuery frees the buffer, and a pointer left
    // here would make a later callback write into freed memory.
    gProgressBuffer = nullptr;
    return 0;
  }
  ClearLogList();
  long status = RunProcess(&params);
  if (status != kStatusOk) {
    SendText(socket, buffer, "#!Log Processing failed with error code %ld\r\n", status);
    gProgressBuffer = nullptr;
    return 0;
  }
  // Done only after a successful run. The old tables describe the previous analysis and have to go
  // before new ones are built for the same slots.
  ClearQueryTables();
  int domains = 0;
  // HighestDomainIndex is itself a valid slot, hence <=; the second test keeps the index inside
  // the table. Slots may be empty and are skipped.
  for (int slot = 0; slot <= HighestDomainIndex && slot < DomainTable.size(); ++slot) {
    DomainStats* d = DomainTable[slot];
    if (!d) continue;
    if (mode == kModeHtml) {
      std::string shown = Shown(mode, d->name);
      SendText(socket, buffer, "<h2>Processing Virtual Domain:%s</h2><br>", shown.c_str());
    }
    if (EnsureQueryTable(slot)) BuildQueryTables(slot, d->client, &params);
    ++domains;
  }
  // A run that ended well but found no domain is reported as failed, because there would be
  // nothing to ask statistics about.
  SendOutcome(socket, buffer, mode, domains > 0);
  for (int i = 0; i < added; ++i)
    if (gInputLogs.names[i]) AddLogFile(gInputLogs.names[i]);
  gProgressBuffer = nullptr;
  return domains > 0;
}

// Writes one row for each command and, for a command with a fixed set of values, a nested table
// inside its description cell.
void WriteQueryHelpTable(int socket, char* buffer, const QueryCommand* table) {
  SocketSendString(socket, "<TABLE BORDER=0>");
  SocketSendString(socket, "<TR>");
  SocketSendString(socket, "<TD bgcolor=#444444 width=10%%><font color=white size=2><b>Command</b></font></TD>");
  SocketSendString(socket, "<TD bgcolor=#444444 width=10%%><font color=white size=2><b>Value Type</b></font></TD>");
  SocketSendString(socket, "<TD bgcolor=#444444 ><font color=white size=2><b>Description</b></font></TD>");
  SocketSendString(socket, "</TR>");
  for (const QueryCommand* row = table; row->name; ++row) {
    SocketSendString(socket, "<TR>");
    SendText(socket, buffer, "<TD bgcolor=%s width=10%% valign=top><font size=2>%s</font></TD>", gRowColour, row->name);
    SendText(socket, buffer, "<TD bgcolor=%s width=10%% valign=top><font size=2>%s</font></TD>", gRowColour,
             row->value_type);
    // The cell is left open here, since the nested value table belongs inside it; it is closed
    // after that table.
    SendText(socket, buffer, "<TD bgcolor=%s valign=top><font size=2>%s</font>", gRowColour, row->description);
    if (row->values) {
      SocketSendString(socket, "<BR>");
      // The value tables have two columns: name and description.
      SocketSendString(socket, "<TABLE BORDER=0>");
      for (const QueryValue* value = row->values; value->name; ++value) {
        SocketSendString(socket, "<TR>");
        SendText(socket, buffer, "<TD bgcolor=%s width=10%% valign=top><font size=2>%s</font></TD>", gRowColour,
                 value->name);
        SendText(socket, buffer, "<TD bgcolor=%s valign=top><font size=2>%s</font></TD>", gRowColour,
                 value->description);
        SocketSendString(socket, "</TR>");
        // The colour changes after each value row as well as after each command row, so
        // neighbouring rows differ throughout. It is never reset, so the next help page goes on
        // from the colour where this one stopped.
        gRowColour = std::strcmp(gRowColour, "#eeeeff") == 0 ? "#ddddee" : "#eeeeff";
      }
      SocketSendString(socket, "</TABLE>");
    }
    SocketSendString(socket, "</TD>");
    SocketSendString(socket, "</TR>");
    gRowColour = std::strcmp(gRowColour, "#eeeeff") == 0 ? "#ddddee" : "#eeeeff";
  }
  SocketSendString(socket, "</TABLE>");
}

// Needs the HTML header to have been sent, as it starts at the body; it closes the whole document,
// so HTML sent after it would fall outside the page.
void SendQueryHelpPage(int socket, char* buffer) {
  SendText(socket, buffer, "<BODY><font size=2><b>%s %s HTTP Interface Help</b></font>", kQueryProductName,
           kHttpVersionText);
  SendText(socket, buffer, "<font size=1>(interface version %s)</font>", kQueryInterfaceVersion);
  WriteQueryHelpTable(socket, buffer, kQueryCommands);
  SocketSendString(socket, "<HR height=1><FONT size=2>");
  SendText(socket, buffer, "<A HREF=http://127.0.0.1:800/query?setwindow=close>Shut down %s<A><BR>",
           kQueryProductName);
  SocketSendString(socket, "<HR height=1>Commands are name=value pairs joined by '&amp;'.</FONT>");
  SocketSendString(socket, "</BODY></HTML>");
}

namespace {

// Commands that only set a parameter; the others (file, stat, info, help)
// produce output and run after every parameter has been taken, so the
// order of the items does not matter.
bool IsActionCode(int code) {
  return code == kQueryFile || code == kQueryStat || code == kQueryInfo || code == kQueryHelp;
}

// Stores one parameter in the QueryState, in gSettings, or in both. HandleQuery calls it in the
// order of the items, so a repeated parameter keeps its last value. Numbers are read with atoi,
// which gives 0 for an empty value or a word.
void ApplyParameter(QueryState& q, int code, const char* value) {
  switch (code) {
    case kQueryDatabase:
      q.database = value;
      break;
    case kQueryProgress:
      // Only the low 8 bits are kept, here and for the other switches cast this way: 1 stays 1,
      // but 256 becomes 0.
      q.progress = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryDomain:
      q.slot = std::atoi(value);
      break;
    case kQueryMinHits:
      q.minhits = std::atoi(value);
      break;
    case kQueryDoTop:
    case kQueryCount:
      q.count = std::atoi(value);
      // count=10 sets both count and top to 10. With 0 or a negative number top is 0, which means
      // that hits is not limited. The default count of 100 does not set top, so a plain stat=hits
      // lists more than the top pages.
      q.top = q.count > 0 ? q.count : 0;
      break;
    case kQueryPage:
      q.page = value;
      break;
    case kQuerySourcePage:
      q.srcpage = value;
      break;
    case kQueryDestinationPage:
      q.destpage = value;
      break;
    case kQueryUniqueUrls:
      gSettings.usecgi = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryDetail:
      q.detail = std::atoi(value);
      break;
    case kQueryFormat:
      // Anything other than raw, xml or hash, an empty value included, selects HTML.
      q.mode = Prefix("raw", value) ? kModeRaw : Prefix("xml", value) ? kModeXml : Prefix("hash", value) ? kModeHash : kModeHtml;
      q.format_given = true;
      break;
    case kQueryDate: {
      int date_mode = DateModeOf(value);
      gSettings.date = static_cast<int8_t>(date_mode);
      // Writes both ends of the window. Because items are applied in order, a from= after the
      // date= replaces the start, while one before it is overwritten.
      ResolveDateRangeIndex(date_mode, &q.window_start, &q.window_end);
      break;
    }
    case kQueryToRaw:
      q.window_end = static_cast<int32_t>(std::atol(value));
      gSettings.end_date = q.window_end;
      break;
    case kQueryFromRaw:
      q.window_start = static_cast<int32_t>(std::atol(value));
      gSettings.start_date = q.window_start;
      break;
    case kQueryFrom:
    case kQueryTo: {
      // Takes at most 19 characters of the value, enough for a date such as "03 Feb 2005", which
      // has 11. The copy also gives ResolveDateName a buffer of its own.
      char date[20];
      std::snprintf(date, sizeof date, "%s", value);
      // Starts at 0 so that the dates below get a defined value even when the name is not
      // resolved.
      int32_t t = 0;
      ResolveDateName(date, &t);
      if (code == kQueryFrom) {
        q.window_start = t;
        gSettings.start_date = t;
      } else {
        q.window_end = t;
        gSettings.end_date = t;
      }
      break;
    }
    case kQueryIgnoreSelf:
      gSettings.ignoreself = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryIgnoreCase:
      gSettings.ignorecase = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryIgnoreUserName:
      gSettings.ignoreusernames = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryIgnoreZeroBytes:
      gSettings.ignorezerobyte = static_cast<uint8_t>(std::atoi(value));
      break;
    case kQueryMaxLength:
      q.maxlength = std::atoi(value);
      break;
    case kQueryMinLength:
      q.minlength = std::atoi(value);
      break;
    default:  // reportfile, reportdir, setwindow: read, nothing else
      break;
  }
}

// file=: false when a log or the database was refused or the run failed;
// the answer then holds the error and nothing after it.
bool RunFileCommand(int socket, char* buffer, QueryState& q, const char* value) {
  // Sent before the checks, so that a refusal arrives as part of a proper answer. The header names
  // the logs of this request, although they are not yet known to be readable.
  EnsureHeader(socket, buffer, q, q.mode, value);
  const char* database = nullptr;
  if (!q.database.empty()) {
    std::string reason;
    if (!IsQueryDatabaseAllowed(q.database.c_str(), &reason)) {
      std::string shown = Shown(q.mode, q.database.c_str());
      SendText(socket, buffer, "#!Database '%s' refused: %s\n", shown.c_str(), reason.c_str());
      return false;
    }
    database = q.database.c_str();
  }
  std::string refused;
  // Checks gSettings as the parameters of this request have left it, so it has to come after
  // ApplyParameter and before the run.
  if (!CheckWebRunPaths(gSettings, false, &refused)) {
    std::string shown = Shown(q.mode, refused.c_str());
    SendText(socket, buffer, "#!Run refused: %s\n", shown.c_str());
    return false;
  }
  // The exchange tests and takes the flag in one step, so two runs cannot both find it free. If it
  // was already 1 it belongs to another run and must not be cleared here. The checks above come
  // first, so their returns have no flag to give back.
  if (BusyFlag.exchange(1)) {
    SendText(socket, buffer, "#!Log Processing failed with error code %ld\r\n", static_cast<long>(kStatusRefusedBusy));
    return false;
  }
  // Set after the flag is taken and cleared before it is released, so that the limits on output
  // folders cover this run and no other.
  SetOutputConfinement(WebRunWriteFolders());
  int ok = QueryProcessLogs(buffer, socket, value, q.mode, q.progress, database, q.count);
  ClearOutputConfinement();
  BusyFlag = 0;
  if (ok) gStoredLogs = value;  // the last file= read names the logs of later headers
  return ok != 0;
}

}  // namespace

// Answers the whole query and changes the text in place while splitting and decoding it. The lock
// is held until the answer is complete, so queries run one after another; it is recursive, so a
// thread that already holds it may enter.
void HandleQuery(int socket, char* text) {
  std::lock_guard<std::recursive_mutex> lock(HttpRunLock);
  char* buffer = static_cast<char*>(std::malloc(kQueryAnswerSize));
  // Zeroed, so that CopySettings is given a record without stray pointers.
  auto* saved = static_cast<SettingsRecord*>(std::calloc(1, sizeof(SettingsRecord)));
  if (!buffer || !saved) {
    // One of the two may have been allocated; free does nothing with a null pointer. The
    // connection gets no answer in this case.
    std::free(buffer);
    std::free(saved);
    return;
  }
  ProfileName[0] = 0;
  // Kept so that every change from here on, by parameters or by the run's database, lasts for this
  // request only.
  CopySettings(saved, &gSettings);
  gSettings.dnr = 0;

  // The items in order; an item that matches no command ends the list.
  struct Item {
    int code;
    std::string value;
  };
  std::vector<Item> items;
  std::string invalid;
  bool has_invalid = false;
  char* cursor = text;
  while (*cursor) {
    const QueryCommand* row = kQueryCommands;
    for (; row->name; ++row)
      if (Prefix(row->name, cursor)) break;
    if (!row->name) {
      // Decoded in a copy, for display. All the remaining text counts as invalid: in
      // "count=5&foo=1&stat=hits" the count is taken, "foo=1&stat=hits" is reported, and the
      // statistic is not run.
      std::vector<char> shown(cursor, cursor + std::strlen(cursor) + 1);
      UrlDecodeQueryInPlace(shown.data());
      invalid = shown.data();
      has_invalid = true;
      break;
    }
    cursor += std::strlen(row->name);
    // The '=' is optional, so "count10" reads the same as "count=10".
    if (*cursor == '=') ++cursor;
    // Split at '&' first, then each value decoded: an encoded '&' is part
    // of its value, never the start of another command.
    char* value = nullptr;
    // info and help take no value, so the cursor is left directly behind their names.
    if (row->code != kQueryInfo && row->code != kQueryHelp) value = NextQueryItem(&cursor, 0);
    if (value) UrlDecodeQueryInPlace(value);
    items.push_back({row->code, value ? value : ""});
  }

  QueryState q;
  // All parameters before any action: in "stat=hits&minhits=5" the limit already applies to the
  // statistic.
  for (const Item& item : items)
    if (!IsActionCode(item.code)) ApplyParameter(q, item.code, item.value.c_str());
  // The analyses first, so that a statistic asked for before its file=
  // still answers from it.
  std::stable_partition(items.begin(), items.end(), [](const Item& item) { return item.code == kQueryFile; });
  // Set by a file= that fails. It skips the remaining items, further file= ones included, as well
  // as the report of an invalid item, so that no statistics of an earlier analysis follow the
  // error.
  bool stopped = false;
  for (const Item& item : items) {
    if (stopped) break;
    switch (item.code) {
      case kQueryFile:
        stopped = !RunFileCommand(socket, buffer, q, item.value.c_str());
        break;
      case kQueryStat:
        EnsureHeader(socket, buffer, q, q.mode);
        RunStatistic(socket, buffer, q, item.value.c_str());
        break;
      case kQueryInfo:
        // The info element is XML, so it asks for an XML header whatever the format; if an earlier
        // item has sent the header, that one stands.
        EnsureHeader(socket, buffer, q, kModeXml);
        SendText(socket, buffer, "<info interfaceversion=\"%s\" name=\"%s\" build=\"%s\" />", kQueryInterfaceVersion,
                 kQueryProductName, kHttpVersionText);
        break;
      case kQueryHelp:
        EnsureHeader(socket, buffer, q, kModeHtml);
        SendQueryHelpPage(socket, buffer);
        break;
      default:
        break;
    }
  }
  if (has_invalid && !stopped) {
    // Reported after the valid items before it have been answered, and with a header of its own if
    // none of them sent one.
    EnsureHeader(socket, buffer, q, q.mode);
    std::string shown = Shown(q.mode, invalid.c_str());
    SendText(socket, buffer, "#!Invalid Veltrax Query '%s'\n", shown.c_str());
  }
  // A format given alone still answers with its header.
  if (q.format_given) EnsureHeader(socket, buffer, q, q.mode);
  if (q.mode == kModeXml) SocketSendString(socket, "</logfilestats>\n");
  // Restored after the last output, while the lock is still held, so no other query sees this
  // one's settings. The lists of the saved copy are freed before the record that points to them.
  CopySettings(&gSettings, saved);
  FreeSettingsLists(saved);
  std::free(saved);
  std::free(buffer);
}
