// The embedded HTTP/1.0 server: one listener on 127.0.0.1, one thread per
// connection, GET requests only. Process-wide state of this unit: the
// listener, the connection counter (atomic), the one run lock, and the
// hooks to the known-log list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "common/system.h"
#include "net/http_access.h"
#include "net/settings_xml.h"
#include "settings/settings_record.h"

// Buffers and limits of a connection.
// A request larger than this is refused (no answer, the connection closes).
inline constexpr int kHttpMaxRequest = 20000;
inline constexpr int kHttpLineSize = 10240;
inline constexpr int kHttpAgentSize = 512;
inline constexpr int kHttpAnswerSize = 65365;
inline constexpr int kHttpSendBlock = 10240;
// Seconds a connection may take to deliver its request.
inline constexpr int kHttpRequestSeconds = 10;
inline constexpr const char* kHttpVersionText = "5.0.1";

// The listener; -1 when there is none. Set by RunHttpServer, taken away by
// StopHttpServer (from any thread); read by the listener thread.
extern std::atomic<int> HttpListener;
// Starts the server's threads (StartThread; tests put a failing one in).
extern int (*HttpThreadStarter)(ThreadFunc, int, pthread_t*);

// The one lock of the server: every request that reads or changes the
// settings, the input logs or the analysis state holds it for its whole
// answer (queries and web runs included).
extern std::recursive_mutex HttpRunLock;

// At most this many connection threads answer requests at once; a request
// that finds them all busy and the queue full gets 503.
inline constexpr int kHttpMaxWorkers = 64;
inline constexpr int kHttpMaxQueued = 256;
// Connections still sending their request, held without a thread; past
// this the longest waiting one is closed.
inline constexpr int kHttpMaxPending = 1024;
// The listen queue: connections opened faster than the listener thread
// takes them wait here instead of being dropped and retried.
inline constexpr int kHttpListenBacklog = 512;

// Binds 127.0.0.1:port, makes the access token (the
// access_token setting, or a random one), prints the address to open and
// starts the connection threads. 1 when serving; 0 when the port cannot be
// bound or no token can be made (reported).
int RunHttpServer(uint16_t port);
// The settings page's label of the logs field, naming the folders logs may
// be named below; and what a run without logs says.
std::string WebLogsLabel();
std::string NoLogsHint();
// Why a listen on `port` failed: the system's text, and for a port below
// 1024 that an ordinary account may not take, which ports it may (`how`
// names the option that sets the port).
std::string ListenFailureReason(int error, int port, const char* how);
// Whether a log named from the web may be read (below the folders the
// server started with); noted as web-named when it may. The option
// dispatcher's web_log_allowed service.
bool AcceptWebNamedLog(const char* name);
// Shuts the listener down; the waiting threads end.
void StopHttpServer();
// Serves connections handed over by the listener until it stops.
void HttpConnectionThread(int n);

// What a request says, as the server reads it: its first line is the
// request line, and of the header lines only these count.
struct HttpRequestHead {
  std::string request_line;  // cut to kHttpLineSize - 1 characters
  bool is_get = false;       // the method is exactly "GET"
  HttpRoute route;           // of the path of a GET
  std::string host, origin, referer, fetch_site;
  int host_lines = 0;
  std::vector<std::string> cookies;  // every value of our cookie
};
// Reads the request's lines (ended by CR, LF or CRLF); sets this thread's
// User-Agent text and, when debugging, echoes each line after `prefix`.
HttpRequestHead ReadHttpRequestHead(const std::string& bytes, const char* prefix);

void HandleHttpRoute(int socket, const HttpRoute& route);
// The User-Agent text of this thread's connection.
void ClearHttpAgent();
void SetHttpAgent(const char* line);
// What an answer's header says: its status line and content type.
enum HttpAnswerKind : int {
  kHttpKindNotFound = -1,  // 404, text/html
  kHttpKindPage = 0,       // text/html
  kHttpKindFile = 1,       // the type of the file's extension
  kHttpKindText = 2,       // text/plain
  kHttpKindXml = 100,      // the settings XML
  kHttpKindCss = 101,      // the stylesheet
  kHttpKindRefusedPage = 102,  // a page answering a refused change (403, text/html)
};
// Length of the header written (the buffer holds at least 512 bytes). A
// file's type comes from its extension (image/gif, ...; unknown ones
// application/octet-stream).
int BuildHttpHeader(char* buffer, const char* path, HttpAnswerKind kind);
// The start of every HTML page the server writes itself, up to its title:
// the doctype of the report pages and UTF-8 declared in the page (the
// header names no character set: report files are sent as they stand).
std::string HtmlPageStart(const char* title);

int SocketSend(int socket, const void* bytes, size_t length);
int SocketSendString(int socket, const char* text);
// Sends a whole file in 10,240-byte blocks; 0 when it cannot be opened.
int SendFileRaw(int socket, const char* path);
// A new NUL-terminated buffer with the whole file (size 0: the file's size);
// nullptr when it cannot be read. The caller frees it with free().
char* ReadFileText(const char* path, int64_t size);

// The path of a page of the home folder's http_config folder ("index.html"
// for an empty name). 0 when the name is refused: a "..", absolute or
// backslash path, control characters, or a file that resolves outside the
// folder.
int MakeHttpPagePath(const char* name, std::string& path);
// The same for a file of the output folder; an empty name is the output
// path itself.
int MakeReportFilePath(const char* name, std::string& path);

// Header length sent, or 0 when the file is missing or empty.
int SendPageFile(int socket, const char* path, char* scratch);
int SendExpandedTemplate(int socket, const char* text, size_t length);


// The progress page: it refreshes itself while a run is busy and ends on a
// link to the report the run wrote (or its error).
int SendProgressPage(int socket, const char* path, char* scratch);
// Starts a run on a thread of its own (the log of a log= part first
// checked) and answers with the progress page.
int StartWebRun(int socket, const char* path, char* scratch);

// In place: "%XY" becomes its byte (a '%' without two hex digits stays) and
// '+' a blank.
void UrlDecodeQueryInPlace(char* text);

// Status line (or debug line) "<prefix> REC: '<line>' <last char in hex>",
// with password values masked; nothing for an empty or missing line.
void EchoReceivedLine(const char* prefix, const char* line);
// A copy of a request line with the values of password parameters and the
// passwords of URLs replaced by '*'.
std::string MaskRequestSecrets(const char* line);
