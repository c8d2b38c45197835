// The HTTP server's listener and connection threads. One thread accepts
// and collects requests from every connection (an idle connection costs a
// descriptor and a few bytes, no thread); a complete request goes to one of
// at most kHttpMaxWorkers connection threads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/catalogue.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "net/http_access.h"
#include "net/http_server.h"
#include "settings/input_logs.h"
#include "net/query.h"
#include "net/web_paths.h"
#include "common/run_failures.h"
#include "common/state.h"
#include "settings/option_dispatch.h"
#include "reports/live_output.h"
#include "common/system.h"

std::atomic<int> HttpListener{-1};
int (*HttpThreadStarter)(ThreadFunc, int, pthread_t*) = StartThread;

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
  int socket = -1;
  int n = 0;
  char address[INET_ADDRSTRLEN] = "";
  std::string request;
  Clock::time_point deadline;
  Clock::time_point last_data;
};

// Milliseconds of quiet after which a request line without headers is taken
// as the whole request.
constexpr int kHttpQuietMs = 200;

std::atomic<int> gConnectionCounter{1};
std::atomic<bool> gStopping{false};

// Requests ready to be answered, and the threads that answer them. Never
// destroyed: connection threads may still wait on it when the process ends.
struct RequestQueue {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<Connection> connections;
  int workers = 0;       // threads started
  int idle_workers = 0;  // of those, waiting for a request
};
RequestQueue& gRequests = *new RequestQueue;
std::mutex& gQueueLock = gRequests.lock;
std::condition_variable& gQueueReady = gRequests.ready;
std::deque<Connection>& gQueue = gRequests.connections;
int& gWorkers = gRequests.workers;
int& gIdleWorkers = gRequests.idle_workers;

void CloseConnection(Connection& c) {
  if (c.socket < 0) return;
  shutdown(c.socket, SHUT_RDWR);
  close(c.socket);
  c.socket = -1;
}

// Takes every queued request back and answers it 503: no connection
// thread runs to answer them. Called with the queue lock held.
void RefuseQueued(std::unique_lock<std::mutex>& lock) {
  std::deque<Connection> refused;
  refused.swap(gQueue);
  lock.unlock();
  for (Connection& c : refused) {
    StatusPrintf("HTTPD%d: no connection thread to answer it: refused (503)", c.n);
    SendBusy(c.socket);
    CloseConnection(c);
  }
  lock.lock();
}

// Hands a complete request to a connection thread, starting one when none
// is idle and fewer than the maximum run; 503 when the queue is full, or
// when no thread can start and none runs.
void Dispatch(Connection& c) {
  std::unique_lock<std::mutex> lock(gQueueLock);
  if (static_cast<int>(gQueue.size()) >= kHttpMaxQueued) {
    lock.unlock();
    SendBusy(c.socket);
    CloseConnection(c);
    return;
  }
  gQueue.push_back(std::move(c));
  c.socket = -1;
  // An idle thread that was woken but has not taken its request yet still
  // counts as idle: a thread is missing whenever more requests wait than
  // threads are idle.
  bool start = static_cast<int>(gQueue.size()) > gIdleWorkers && gWorkers < kHttpMaxWorkers;
  if (start) ++gWorkers;
  lock.unlock();
  gQueueReady.notify_one();
  if (start && !HttpThreadStarter(HttpConnectionThread, 1, nullptr)) {
    lock.lock();
    --gWorkers;
    ReportWarning("cannot start a connection thread of the HTTP server", nullptr,
                  gWorkers > 0 ? "the running ones answer the request" : "the request is answered 503");
    // With no thread at all, nothing would ever answer the queue.
    if (gWorkers == 0) RefuseQueued(lock);
  }
}

// The value of a header line "Name: value" when the line is that header.
bool HeaderValue(const std::string& line, const char* name, std::string* value) {
  const size_t n = std::strlen(name);
  if (line.size() <= n || strncasecmp(line.c_str(), name, n) != 0 || line[n] != ':') return false;
  size_t start = n + 1;
  while (start < line.size() && line[start] == ' ') ++start;
  *value = line.substr(start);
  return true;
}

// The address without the token: where the browser is sent once it holds
// the cookie.
std::string AddressWithoutToken(const HttpRoute& route) {
  std::string location = route.path;
  if (!location.empty() && location.back() == '?') location.pop_back();
  return location.empty() ? "/" : location;
}

}  // namespace

HttpRequestHead ReadHttpRequestHead(const std::string& bytes, const char* prefix) {
  HttpRequestHead head;
  size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    // Only the first line is the request: a header that holds "GET " must
    // never be taken for it.
    if (first) {
      head.request_line = line.substr(0, kHttpLineSize - 1);
      first = false;
    } else if (line.find("User-Agent") != std::string::npos) {
      SetHttpAgent(line.c_str());
    }
    std::string value;
    if (HeaderValue(line, "Host", &value)) {
      head.host = value;
      ++head.host_lines;
    }
    if (HeaderValue(line, "Origin", &value)) head.origin = value;
    if (HeaderValue(line, "Referer", &value)) head.referer = value;
    if (HeaderValue(line, "Sec-Fetch-Site", &value)) head.fetch_site = value;
    if (HeaderValue(line, "Cookie", &value)) AddCookieTokens(value, head.cookies);
    // Request lines are for debugging only.
    if (!line.empty() && DebugLevel != 0) EchoReceivedLine(prefix, line.substr(0, 256).c_str());
    at = end;
    if (at < bytes.size() && bytes[at] == '\r') ++at;
    if (at < bytes.size() && bytes[at] == '\n') ++at;
  }
  // The method is exactly GET: "GETX" or "get" is no GET.
  head.is_get = head.request_line.compare(0, 4, "GET ") == 0;
  if (head.is_get) {
    std::string raw(head.request_line.substr(4));
    size_t blank = raw.find(' ');
    if (blank != std::string::npos) raw.resize(blank);
    head.route = ParseHttpRoute(raw.c_str());
  }
  return head;
}

namespace {

// Splits the request into lines, lets it in or refuses it, and answers it.
void ServeRequest(int socket, int n, const char* peer, const std::string& bytes) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "HTTPD%d", n);
  const HttpRequestHead head = ReadHttpRequestHead(bytes, prefix);
  const HttpRoute& route = head.route;
  if (head.request_line.empty()) return;
  if (!head.is_get) {
    StatusPrintf("%s: method refused", prefix);
    SendMethodNotAllowed(socket);
    return;
  }

  // Two Host lines are judged differently by different readers.
  if (head.host_lines > 1) {
    StatusPrintf("%s: request with %d Host lines refused", prefix, head.host_lines);
    SendBadRequest(socket, "more than one Host line");
    return;
  }
  if (!IsRequestFromThisServer(head.request_line.c_str(), head.host.c_str(), head.origin.c_str(),
                               head.referer.c_str(), head.fetch_site.c_str())) {
    StatusPrintf("%s: request from another site refused", prefix);
    SendForbidden(socket, "request from another site");
    return;
  }
  // The token opens the door once, in the address; after that the
  // browser carries the session value. Any one right value lets the
  // request in: other local services may set cookies of the same name.
  const bool query_token = !route.token.empty() && HttpTokenMatches(route.token);
  const bool cookie_token = !query_token && HttpSessionMatches(head.cookies);
  if (!route.static_image && !query_token && !cookie_token) {
    // A wrong token costs its sender time (kept per address, no thread
    // waits); no token at all is no guess.
    if (!route.token.empty() || !head.cookies.empty()) {
      int64_t retry_ms = 0;
      if (NoteWrongToken(peer, &retry_ms) == 429) {
        StatusPrintf("%s: wrong access token while its address waits: 429", prefix);
        SendTooManyGuesses(socket, retry_ms);
        return;
      }
    }
    StatusPrintf("%s: request without the access token refused", prefix);
    SendForbidden(socket, "the access token is missing or wrong");
    return;
  }
  // A token in the address becomes the browser's cookie (the session
  // value, not the token), and the browser is sent on to the address
  // without it, so that the token stays out of its history and of every
  // page's links.
  if (query_token) {
    SendTokenRedirect(socket, AddressWithoutToken(route),
                      std::string(kHttpTokenCookie) + "=" + HttpSessionValue() + "; HttpOnly; SameSite=Strict; Path=/");
    return;
  }
  HandleHttpRoute(socket, route);
}

void AnswerConnection(Connection& c) {
  int flags = fcntl(c.socket, F_GETFL);
  if (flags >= 0) fcntl(c.socket, F_SETFL, flags & ~O_NONBLOCK);
  linger lg{1, 60};
  setsockopt(c.socket, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  int on = 1;
  setsockopt(c.socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  // A reader that stops reading cannot hold the thread for ever.
  timeval send_limit{60, 0};
  setsockopt(c.socket, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  StatusPrintf("HTTPD%d: Accepting connection from %s ...", c.n, c.address);
  ClearHttpAgent();
  StatusPrintf("HTTPD%d: recieved request (%d bytes)", c.n, static_cast<int>(c.request.size()));
  ServeRequest(c.socket, c.n, c.address, c.request);
  CloseConnection(c);
  StatusPrintf("HTTPD%d: closing socket", c.n);
}

enum ReadResult { kReadOpen, kReadClosed, kReadFailed };

// Reads what a pending connection has sent.
ReadResult ReadPending(Connection& c) {
  char block[4096];
  for (;;) {
    ssize_t got = recv(c.socket, block, sizeof block, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kReadOpen;
    if (got < 0) {
      StatusPrintf("ret=%d, errno=%d", static_cast<int>(got), errno);
      StatusPrintf("HTTPD%d: socket recv error", c.n);
      return kReadFailed;
    }
    if (got == 0) return kReadClosed;
    c.request.append(block, static_cast<size_t>(got));
    c.last_data = Clock::now();
    if (c.request.size() > static_cast<size_t>(kHttpMaxRequest)) {
      StatusPrintf("HTTPD%d: request too large, refused", c.n);
      return kReadFailed;
    }
  }
}

// A request is complete when its bytes end in a line feed and its headers
// have ended, the sender has stopped sending, or nothing more came for a
// moment (a bare request line).
bool IsComplete(const Connection& c, bool closed, Clock::time_point now) {
  if (c.request.empty() || c.request.back() != '\n') return false;
  if (closed || c.request.find("\n\r\n") != std::string::npos || c.request.find("\n\n") != std::string::npos)
    return true;
  return now - c.last_data >= std::chrono::milliseconds(kHttpQuietMs);
}

void AcceptNew(int listener, std::vector<Connection>& pending) {
  for (;;) {
    sockaddr_in peer{};
    socklen_t peer_size = sizeof peer;
    int socket = accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK && !gStopping) PrintCatalogMessage(692);
      return;
    }
    if (static_cast<int>(pending.size()) >= kHttpMaxPending) {
      // The connection that has waited longest without a request goes.
      CloseConnection(pending.front());
      pending.erase(pending.begin());
    }
    Connection c;
    c.socket = socket;
    c.n = gConnectionCounter.fetch_add(1);
    inet_ntop(AF_INET, &peer.sin_addr, c.address, sizeof c.address);
    c.deadline = Clock::now() + std::chrono::seconds(kHttpRequestSeconds);
    pending.push_back(std::move(c));
  }
}

void AcceptLoop(int) {
  std::vector<Connection> pending;
  std::vector<pollfd> waiting;
  while (!gStopping) {
    int listener = HttpListener;
    if (listener < 0) break;
    waiting.clear();
    waiting.push_back({listener, POLLIN, 0});
    for (const Connection& c : pending) waiting.push_back({c.socket, POLLIN, 0});
    int ready = poll(waiting.data(), waiting.size(), pending.empty() ? 250 : 50);
    if (ready < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();
    // Walk the pending ones first: their indexes match the poll list.
    std::vector<Connection> kept;
    kept.reserve(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
      Connection& c = pending[i];
      short events = ready > 0 ? waiting[i + 1].revents : 0;
      ReadResult result = kReadOpen;
      if (events & (POLLIN | POLLHUP | POLLERR)) result = ReadPending(c);
      if (result != kReadFailed && IsComplete(c, result == kReadClosed, now)) {
        Dispatch(c);
        continue;
      }
      if (result != kReadOpen || now >= c.deadline) {
        CloseConnection(c);
        continue;
      }
      kept.push_back(std::move(c));
    }
    pending.swap(kept);
    if (ready > 0 && (waiting[0].revents & POLLIN)) AcceptNew(listener, pending);
    if (ready > 0 && (waiting[0].revents & (POLLERR | POLLNVAL))) break;
  }
  for (Connection& c : pending) CloseConnection(c);
}

}  // namespace

void HttpConnectionThread(int) {
  pthread_setname_np(pthread_self(), "xvltx-http");  // seen as such in top and ps
  std::unique_lock<std::mutex> lock(gQueueLock);
  for (;;) {
    ++gIdleWorkers;
    gQueueReady.wait(lock, [] { return !gQueue.empty() || gStopping; });
    --gIdleWorkers;
    if (gQueue.empty()) break;
    Connection c = std::move(gQueue.front());
    gQueue.pop_front();
    lock.unlock();
    AnswerConnection(c);
    ShowStatus("Ready");
    lock.lock();
  }
  --gWorkers;
}

namespace {

// The token: from a settings file (access_token), else from the
// environment, else a random one. A token of the user's must be strong.
int TakeAccessToken() {
  const char* source = "access_token";
  const char* given = gSettings.http_token[0] ? gSettings.http_token : nullptr;
  if (!given) {
    source = kHttpTokenVariable;
    given = std::getenv(kHttpTokenVariable);
    if (given && !*given) given = nullptr;
  }
  if (given && !IsStrongAccessToken(given)) {
    ReportFailure(kExitSettings, "access token refused", source,
                  "it must be 32 to 79 hex digits (0-9, a-f), nothing else");
    return 0;
  }
  if (!SetHttpAccessToken(given ? given : "")) {
    ReportFailure(kExitSettings, "cannot make the access token", nullptr, "no random source");
    return 0;
  }
  return 1;
}

}  // namespace

int RunHttpServer(uint16_t port) {
  // A settings error (told already) must not turn into a server with
  // other settings.
  if (RunExitStatus() == kExitSettings) return 0;
  if (!TakeAccessToken()) return 0;
  char address_text[32];
  std::snprintf(address_text, sizeof address_text, "127.0.0.1:%u", static_cast<unsigned>(port));
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    ReportFailure(kExitOutput, "cannot listen on", address_text, std::strerror(errno));
    return 0;
  }
  int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, kHttpListenBacklog) != 0) {
    ReportFailure(kExitOutput, "cannot listen on", address_text, ListenFailureReason(errno, port, "-http 8080").c_str());
    close(listener);
    return 0;
  }
  gStopping = false;
  HttpListener = listener;
  SetHttpOwnPort(port);
  // What the web may name: below the folders given at start.
  FixWebStartFolders(gSettings);
  // Read before the first request can start a web run, which owns the list.
  const std::string no_logs_hint =
      gInputLogs.count <= 0 && GivenInputLogs().empty() ? NoLogsHint() : std::string();
  if (!HttpThreadStarter(AcceptLoop, 0, nullptr)) {
    ReportFailure(kExitStopped, "cannot start the HTTP server's thread", address_text, nullptr);
    StopHttpServer();
    return 0;
  }
  // The one place the token is shown: the address to open.
  std::printf("Open http://127.0.0.1:%u/?token=%s\n", static_cast<unsigned>(port), HttpAccessToken().c_str());
  if (!no_logs_hint.empty()) std::printf("%s\n", no_logs_hint.c_str());
  std::fflush(stdout);
  return 1;
}

void StopHttpServer() {
  int listener = HttpListener.exchange(-1);
  if (listener < 0) return;
  gStopping = true;
  shutdown(listener, SHUT_RDWR);
  close(listener);
  gQueueReady.notify_all();
}

bool AcceptWebNamedLog(const char* name) {
  if (!IsWebLogAllowed(name, nullptr)) return false;
  NoteWebNamedLog(name);
  return true;
}
