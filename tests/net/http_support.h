// A real HTTP server of ours on a free loopback port, and raw and curl
// clients for it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "net/http_server.h"
#include "settings/option_dispatch.h"
#include "net/web_paths.h"
#include "common/run_failures.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

namespace httptest {

using testsupport::FreePort;

// The access token the test server is started with.
inline constexpr const char* kToken = "5b0e7c1d9a4f3e2d1c0b9a8f7e6d5c4b";
inline uint16_t ServerPort();
// The cookie the server hands out for the token (its session value).
inline std::string Session() {
  ServerPort();
  return HttpSessionValue();
}
inline std::string CookieLine() { return "Cookie: xvltx_token=" + Session() + "\r\n"; }

// Starts the server once per test process, with the built-in defaults.
inline uint16_t ServerPort() {
  static uint16_t port = [] {
    SetDefaultSettings(&gSettings, 1);
    ClearRunFailures();
    std::snprintf(gSettings.http_token, sizeof gSettings.http_token, "%s", kToken);
    uint16_t p = FreePort();
    // As main registers it: logs named from the web pass the server's check.
    OptionServices services = RegisteredOptionServices();
    services.web_log_allowed = AcceptWebNamedLog;
    RegisterOptionServices(services);
    return RunHttpServer(p) ? p : uint16_t{0};
  }();
  return port;
}

// What a server started with this output path and these logs may name from
// the web (the test server starts before the tests make their folders).
inline void StartFolders(const std::string& out, const std::vector<std::string>& logs) {
  ServerPort();
  SettingsRecord* s = &gSettings;
  std::string kept_out = s->out;
  std::snprintf(s->out, sizeof s->out, "%s", out.c_str());
  int kept_count = gInputLogs.count;
  gInputLogs.count = 0;
  for (const std::string& log : logs) AddInputLog(log.c_str(), gInputLogs.count);
  FixWebStartFolders(*s);
  gInputLogs.count = 0;
  (void)kept_count;
  std::snprintf(s->out, sizeof s->out, "%s", kept_out.c_str());
}

// The settings, the input logs and the run state are shared with the
// server's threads, which touch them only under the server's run lock. The
// test takes that lock for a moment before each request (waiting for a run
// that holds it) and after each answer (unless a run holds it), so that its
// own reads and writes are ordered with the server's as a request's are.
inline void SyncWithServer(bool wait) {
  std::unique_lock<std::recursive_mutex> lock(HttpRunLock, std::defer_lock);
  if (wait)
    lock.lock();
  else
    (void)lock.try_lock();
}

inline int Connect(uint16_t port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  timeval wait{30, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return s;
}

inline std::string ReadAll(int s) {
  std::string answer;
  char block[4096];
  ssize_t got;
  while ((got = recv(s, block, sizeof block, 0)) > 0) answer.append(block, static_cast<size_t>(got));
  return answer;
}

// Sends the bytes (then closes the sending side) and reads the answer.
// Without `sync` the request does not wait for the run lock: for clients
// that touch no shared state while the test itself holds the lock.
inline std::string RawRequest(const std::string& bytes, bool close_write = true, bool sync = true) {
  int s = Connect(ServerPort());
  if (s < 0) return "<no connection>";
  if (sync) SyncWithServer(true);
  send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (close_write) shutdown(s, SHUT_WR);
  std::string answer = ReadAll(s);
  close(s);
  if (sync) SyncWithServer(false);
  return answer;
}

// A request with the token's cookie, and one without any token.
inline std::string Get(const std::string& path) {
  return RawRequest("GET " + path + " HTTP/1.0\r\n" + CookieLine() + "\r\n");
}
inline std::string GetWithoutToken(const std::string& path) { return RawRequest("GET " + path + " HTTP/1.0\r\n\r\n"); }

// Waits until no run started from the web is going, as a browser does: the
// progress page reloads itself while one goes. The pause before each ask
// lets the connection thread that answered the last one go idle, so that
// the asks start no further connection threads.
inline void WaitForWebRun() {
  for (int i = 0; i < 1200; ++i) {
    usleep(50000);
    const std::string page = Get("/showprogress.cgi");
    if (page.rfind("HTTP/1.0 200 OK\r\n", 0) == 0 && page.find("Refresh") == std::string::npos) return;
  }
  ADD_FAILURE() << "the run started from the web did not end within a minute";
}

// The answer of curl (headers included) for a path; the token's cookie is
// sent unless `token` is false. Extra arguments go before the address.
inline std::string Curl(const std::string& path, bool token = true, std::vector<std::string> extra = {}) {
  std::string url = "http://127.0.0.1:" + std::to_string(ServerPort()) + path;
  std::vector<std::string> args = {"curl", "-s", "-i", "--path-as-is", "--max-time", "60"};
  if (token) {
    args.push_back("-b");
    args.push_back("xvltx_token=" + Session());
  }
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(url);
  SyncWithServer(true);
  std::string answer = testsupport::RunProgram(args).out;
  SyncWithServer(false);
  return answer;
}

inline std::string Body(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? answer : answer.substr(end + 4);
}

}  // namespace httptest
