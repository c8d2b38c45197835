/*
 * Runs a line-based TCP console whose clients give a password and then send commands or option
 * lines. RunConsoleServer settles the password and opens the listener; ServeConsoleSessions then
 * polls the sockets on one thread, collects received bytes in a session's inbox and runs them
 * through RunSessionLines. While its lines run, a session is copied into the client fields of
 * gConsole, where the command handlers read and change it, and is copied back afterwards. Failure
 * records belong to a peer address, not to a connection, so reconnecting does not shorten a wait.
 * The owner thread must be claimed before a session is entered.
 */
#include "net/console.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ipv4.h"
#include "common/run_failures.h"
#include "common/state.h"
#include "common/status.h"
#include "common/strings.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "settings/usage_text.h"
#include "engine/run/run_progress.h"
#include "net/http_server.h"
#include "net/run_hook.h"

ConsoleState gConsole;

namespace {

constexpr const char* kCommandList =
    "help        settings command list\r\n"
    "?           control command list\r\n"
    "ver         query version\r\n"
    "quitapp     quit application\r\n"
    "!           run [FILE]\r\n"
    "proclog     process log file\r\n"
    "stoplog     stop processing\r\n"
    "log X       add log X to process-list\r\n"
    "host        list host/peer ips\r\n"
    "setprogress set progress stat bar %%\r\n"
    "getconfig   get remote config\r\n"
    "showlogs    show all logs in memory\r\n"
    "addlog\t     add log to servers memory\r\n"
    "clearlog    clear memory of logs\r\n"
    "logout      exit session\r\n";

// Relative names, so both files land in the working directory of the process; each request
// replaces the file of the one before.
constexpr const char* kConfigFile = "netconfig.txt";
constexpr const char* kLogListFile = "loglist.dat";
// Bounds the recursion of WalkTree, which keeps one directory stream open for each level it is in.
constexpr int kShowLogsMaxDepth = 64;

// The steady clock keeps waits, lockouts and timeouts right when the system time is changed. Its
// values can only be compared with each other; they are not times of day.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Bounds the failure table, which would otherwise grow with each new address that fails.
constexpr size_t kMaxPeerRecords = 256;

// Counts a wrong password of the peer and sets when it may try again.
void NoteFailedLogin(uint32_t peer) {
  auto& table = gConsole.peer_failures;
  // Only an address that is new to a full table pushes another out. The one that goes is the one
  // whose last failure is oldest, and its count and wait go with it.
  if (table.size() >= kMaxPeerRecords && !table.count(peer)) {
    auto oldest = std::min_element(table.begin(), table.end(),
                                   [](const auto& a, const auto& b) { return a.second.last_ms < b.second.last_ms; });
    table.erase(oldest);
  }
  ConsolePeerFailures& f = table[peer];
  const int64_t now = NowMs();
  // Failures long past no longer count.
  if (f.count > 0 && now - f.last_ms > static_cast<int64_t>(gConsole.lockout_seconds) * 1000) f.count = 0;
  ++f.count;
  f.last_ms = now;
  // The first failure waits the base delay and each further one doubles it. With 1000 and a cap of
  // 30000 the waits are 1, 2, 4, 8 and 16 seconds; the sixth failure reaches 32000 and is cut to
  // 30000. Stopping the loop at the cap also keeps a high count from overflowing the product.
  int64_t delay = gConsole.retry_delay_ms;
  for (int i = 1; i < f.count && delay < gConsole.retry_delay_max_ms; ++i) delay *= 2;
  delay = std::min<int64_t>(delay, gConsole.retry_delay_max_ms);
  // The wait belongs to the address: every connection of it waits.
  f.next_try_ms = std::max(f.next_try_ms, now + delay);
}

// When the peer's next password may be read (0: at once).
int64_t PeerNextTry(uint32_t peer) {
  auto it = gConsole.peer_failures.find(peer);
  return it == gConsole.peer_failures.end() ? 0 : it->second.next_try_ms;
}

// The lockout runs from the last failure, so it ends by itself without the record being removed.
// The record stays until a correct password, or a newcomer to a full table, removes it.
bool IsLockedOut(uint32_t peer) {
  auto it = gConsole.peer_failures.find(peer);
  if (it == gConsole.peer_failures.end()) return false;
  const ConsolePeerFailures& f = it->second;
  return f.count >= gConsole.lockout_failures &&
         NowMs() - f.last_ms < static_cast<int64_t>(gConsole.lockout_seconds) * 1000;
}

// Accepts one connection; -1 when there was none or it was refused.
int AcceptClient(uint32_t* peer_out) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int fd = accept(gConsole.listener, reinterpret_cast<sockaddr*>(&address), &length);
  if (fd < 0) return -1;
  // One thread serves every session, so a client that stops reading may hold up a send only for
  // this long. It is set before the first send below.
  timeval send_limit{gConsole.send_timeout, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
  char peer[20];
  FormatInAddr(address.sin_addr.s_addr, peer);
  // The address is known only once the connection is accepted, so a locked-out peer is accepted,
  // told and closed here, and never becomes a session.
  if (IsLockedOut(address.sin_addr.s_addr)) {
    StatusPrintf("Refusing %s: too many failed logins", peer);
    const char* text = "Too many failed logins, try again later\r\n";
    send(fd, text, strlen(text), MSG_NOSIGNAL);
    shutdown(fd, SHUT_RDWR);
    close(fd);
    return -1;
  }
  *peer_out = address.sin_addr.s_addr;
  StatusPrintf("Accepting %s ...", peer);
  char welcome[64];
  snprintf(welcome, sizeof welcome, "Welcome %s\r\nLogin: ", peer);
  send(fd, welcome, strlen(welcome), MSG_NOSIGNAL);
  return fd;
}

bool Is(const char* keyword, const char* line) { return StrPrefixCompareNoCase(keyword, line) == 0; }

// The status line shows each received line; a password never reaches it
// (nor the debug log behind it).
void ShowReceivedLine(const char* line) {
  // Before login any line may be the password, so the whole line is masked, whatever it holds.
  if (!gConsole.logged_in) {
    ShowStatus("********");
    return;
  }
  // After login the first word decides: "remotelogin_passwd abc" is shown as "remotelogin_passwd
  // ********", while the bare word without a value is shown as it is.
  size_t word = strcspn(line, " ");
  std::string first(line, word);
  if (StrFindNoCase(first.c_str(), "pass") && line[word]) {
    first += " ********";
    ShowStatus(first.c_str());
    return;
  }
  ShowStatus(line);
}

// ---- showlogs: the log files below "../*" and "/etc/apache/*" -----------------

struct LogSearch {
  FILE* out;
  const char* const* patterns;
  int pattern_count;
};

// Stops at the first pattern that fits, so a path is listed once even when several match:
// "access_log" patterns and "*.log" are tried in order against the bare name, while the full path
// is written.
void NoteIfMatches(const LogSearch& search, const char* path, const char* name) {
  for (int i = 0; i < search.pattern_count; ++i)
    if (fnmatch(search.patterns[i], name, 0) == 0) {
      fprintf(search.out, "%s\n", path);
      return;
    }
}

// Every entry below `path` (symbolic links are not followed), like a
// recursive file search by name.
void WalkTree(const LogSearch& search, const std::string& path, int depth) {
  if (depth > kShowLogsMaxDepth) return;
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    // Without this skip the walk would enter the same folder again through "." and climb out of
    // the tree through "..".
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    std::string child = path + "/" + name;
    NoteIfMatches(search, child.c_str(), name);
    struct stat st;
    // lstat reports a link as a link, so a link to a folder is listed when its name fits but not
    // entered; this keeps link loops out of the walk.
    if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) WalkTree(search, child, depth + 1);
  }
  closedir(dir);
}

// The visible entries of a folder ("folder/*"), each searched in turn.
void SearchBelow(FILE* out, const char* folder, const char* const* patterns, int count) {
  LogSearch search{out, patterns, count};
  DIR* dir = opendir(folder);
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    std::string top = std::string(folder) + "/" + name;
    NoteIfMatches(search, top.c_str(), name);
    struct stat st;
    if (lstat(top.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) WalkTree(search, top, 1);
  }
  closedir(dir);
}

// A new file with an exclusive temporary name beside `name` (mode 0600);
// CommitConsoleFile renames it over `name`. A link planted at `name` is
// replaced, never followed.
FILE* CreateConsoleFile(const char* name, std::string& temp) {
  std::string pattern = std::string(name) + ".XXXXXX";
  // mkstemp writes the chosen name over the six X characters, so it needs a writable buffer with
  // its own terminating zero.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back(0);
  int fd = mkstemp(path.data());
  if (fd < 0) {
    StatusPrintf("Cannot write %s: %s", name, strerror(errno));
    return nullptr;
  }
  temp = path.data();
  // Opened for both writing and reading, because the callers fill the file and then read it back
  // through the same stream after CommitConsoleFile.
  FILE* file = fdopen(fd, "w+");
  if (!file) {
    close(fd);
    unlink(temp.c_str());
  }
  return file;
}

// Puts the written file in place and rewinds it for reading; on failure
// the temporary file is removed and the stream closed.
bool CommitConsoleFile(FILE* file, const std::string& temp, const char* name) {
  // The flush comes before the rename, so a write that fails, on a full disk for instance, leaves
  // the previous file in place. The open stream stays usable after the rename, since it refers to
  // the file and not to its name.
  if (fflush(file) != 0 || rename(temp.c_str(), name) != 0) {
    StatusPrintf("Cannot write %s: %s", name, strerror(errno));
    unlink(temp.c_str());
    fclose(file);
    return false;
  }
  rewind(file);
  return true;
}

// Collects the matching paths in a file first and then sends them back as "addlog <path>" lines.
// When the file cannot be created or committed, the client gets no list; CommitConsoleFile has
// closed the stream by then, so it must not be closed again here.
void ShowLogs(int socket) {
  std::string temp;
  FILE* in = CreateConsoleFile(kLogListFile, temp);
  if (!in) return;
  static const char* const kLocal[] = {"*.log*"};
  static const char* const kApache[] = {"*access_log", "*.log"};
  SearchBelow(in, "..", kLocal, 1);
  SearchBelow(in, "/etc/apache", kApache, 2);
  if (!CommitConsoleFile(in, temp, kLogListFile)) return;
  char line[511];
  while (fgets(line, sizeof line, in)) {
    char message[sizeof line + 16];
    snprintf(message, sizeof message, "addlog %s", line);
    if (ConsoleSend(socket, message) < 0) printf("cant send\r");
  }
  fclose(in);
}

// Writes the current settings to a file and sends that file line by line. A failed send ends the
// loop, since the client is most likely gone, but the stream is still closed.
void GetConfig(int socket) {
  std::string temp;
  FILE* in = CreateConsoleFile(kConfigFile, temp);
  if (!in) return;
  WriteSettingsFile(in, &gSettings);
  if (!CommitConsoleFile(in, temp, kConfigFile)) return;
  char line[256];
  while (fgets(line, sizeof line, in))
    if (ConsoleSend(socket, line) < 0) break;
  fclose(in);
  SendConsoleStatus("0% Ok");
}

void SendHost(int socket) {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  // gethostname need not terminate a name that it had to cut, so the last byte is set in any case.
  host[sizeof host - 1] = 0;
  char peer[20];
  FormatInAddr(gConsole.peer, peer);
  char message[sizeof host + 64];
  snprintf(message, sizeof message, "Host is %s\r\n", host);
  ConsoleSend(socket, message);
  snprintf(message, sizeof message, "Peer is %s\r\n\r\n", peer);
  ConsoleSend(socket, message);
}

// Any other line is an option line for the global settings.
void ApplySettingsLine(const char* line) {
  // The words are cut apart inside this copy, by putting a zero over the space after each one,
  // while the untouched line is passed along as well. The copy has room for the longest line that
  // RunSessionLines hands on, 287 characters and the zero.
  char copy[kConsoleLineSize + 1];
  snprintf(copy, sizeof copy, "%s", line);
  const char* words[kConsoleMaxWords];
  int count = 0;
  char* p = copy;
  // Runs of spaces count as one separator: "a  b c" gives three words. Words past kConsoleMaxWords
  // are dropped, and a line of spaces gives none and is ignored.
  while (*p && count < kConsoleMaxWords) {
    while (*p == ' ') ++p;
    if (!*p) break;
    words[count++] = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = 0;
  }
  if (count > 0) ParseSettingOption(gConsole.option_reader, count, words, line, 0, &gSettings, kCallerConsole);
}

// Returns 1 when the connection has been closed, like ExecuteConsoleCommand. An empty configured
// password matches nothing, so no login is possible with it.
int HandlePassword(int socket, const char* line) {
  if (gSettings.remotelogin_passwd[0] && ConsolePasswordMatches(line, gSettings.remotelogin_passwd)) {
    gConsole.logged_in = 1;
    gConsole.failed_logins = 0;
    // Success clears the record of the whole address, which also ends the wait of its other
    // connections.
    gConsole.peer_failures.erase(gConsole.peer);
    ConsoleSend(socket, "Granted!\r\n");
    return 0;
  }
  // The peer's next try waits; the wait grows with its failures.
  NoteFailedLogin(gConsole.peer);
  // Two limits apply, one for the connection and one for the address. With 5 and 10, a connection
  // is closed at its sixth wrong password, but already at its first when that is the tenth of the
  // address. NoteFailedLogin has to run before this, so that the current failure is counted.
  if (gConsole.failed_logins < kConsoleMaxFailedLogins && !IsLockedOut(gConsole.peer)) {
    ++gConsole.failed_logins;
    ConsoleSend(socket, "Login incorrect\r\n");
    return 0;
  }
  ConsoleSend(socket, "Login incorrect, Bye!\r\n");
  CloseConsoleClient();
  gConsole.failed_logins = 0;
  return 1;
}

// Sets the descriptor to -1, so a second call does nothing and a number that the system hands out
// again is not closed by mistake. ENOTCONN only means that the other side has gone already, so it
// is not reported.
void CloseSocket(int* fd) {
  if (*fd < 0) return;
  if (shutdown(*fd, SHUT_RDWR) != 0 && errno != ENOTCONN) perror("shutdown");
  close(*fd);
  *fd = -1;
}

}  // namespace

int ConsolePasswordMatches(const char* line, const char* password) {
  size_t a = strlen(line), b = strlen(password);
  // Every byte of the longer text is looked at, whatever differs first.
  size_t n = a > b ? a : b;
  // Starting from the lengths makes texts of different length unequal from the outset: "ab" and
  // "abc" give 2 ^ 3 = 1. The loop only adds bits, so nothing later can bring the result back to
  // zero.
  unsigned diff = static_cast<unsigned>(a ^ b);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a ? static_cast<unsigned char>(line[i]) : 0;
    unsigned char y = i < b ? static_cast<unsigned char>(password[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

std::string ConsoleListenAddress() {
  std::string wanted = gSettings.remotelogin_address[0] ? gSettings.remotelogin_address : "127.0.0.1";
  in_addr parsed{};
  if (inet_pton(AF_INET, wanted.c_str(), &parsed) != 1) return "";
  const bool loopback = (ntohl(parsed.s_addr) >> 24) == 127;
  // RunConsoleServer turns the built-in password away before it opens the listener, so this
  // fallback matters to callers that open the listener directly.
  if (!loopback && strcmp(gSettings.remotelogin_passwd, kBuiltInConsolePassword) == 0) {
    ShowMessage("The remote console listens on 127.0.0.1 only: its password is still the built-in one "
                "(set remotelogin_passwd to serve %s)\n",
                wanted.c_str());
    return "127.0.0.1";
  }
  return wanted;
}

int OpenConsoleListener(int port) {
  if (gConsole.listener >= 0) return -1;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return fd;
  int one = 1;
  // Lets the console bind its port again soon after a restart, while old connections still linger
  // in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  std::string host = ConsoleListenAddress();
  if (host.empty() || inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    ReportFailure(kExitSettings, "remote console address is not an IPv4 address", gSettings.remotelogin_address,
                  nullptr);
    close(fd);
    return -1;
  }
  address.sin_port = htons(static_cast<uint16_t>(port));
  // The caller tells a failure, once, with errno.
  int result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result == 0) result = listen(fd, 5);
  if (result != 0) {
    // close may change errno, and the caller builds its message from it, so the value of the
    // failed bind or listen is kept across the call.
    const int error = errno;
    close(fd);
    errno = error;
    return result;
  }
  // Stored only once the socket listens, so a failed attempt leaves the listener at -1 and may be
  // repeated.
  gConsole.listener = fd;
  return 0;
}

// Setting the client to -1 is what ends the loop in RunSessionLines; LeaveSession then carries the
// -1 into the session, which gets it removed.
void CloseConsoleClient() {
  if (gConsole.client < 0) return;
  CloseSocket(&gConsole.client);
  gConsole.peer = 0;
}

int ConsoleSend(int socket, const char* text) {
  if (gConsole.listener < 0 || socket < 0 || !text) return -1;
  size_t length = strlen(text), sent = 0;
  // send may take only a part of the text, so the rest is sent in further rounds. On a timeout or
  // error the result is -1 although the client may have received the beginning.
  while (sent < length) {
    // A client that has gone must not end the process with SIGPIPE.
    ssize_t n = send(socket, text + sent, length - sent, MSG_NOSIGNAL);
    if (n <= 0) return -1;
    sent += static_cast<size_t>(n);
  }
  return static_cast<int>(sent);
}

int SendConsoleStatus(const char* text) {
  // Only the console's own run reports to its client: a status line of
  // another thread (an HTTP connection) is not the run's.
  if (!OnOwnerThread(gConsole.owner)) return 0;
  char status[kConsoleReceiveSize + 64];
  snprintf(status, sizeof status, "status %s\r\n", text ? text : "");
  return ConsoleSend(gConsole.client, status);
}

int ExecuteConsoleCommand(int socket, const char* line) {
  // Tested before the login check, so a client can leave without giving a password and without a
  // failure being counted.
  if (Is("logout", line)) {
    ConsoleSend(socket, "Bye!\r\n");
    CloseConsoleClient();
    return 1;
  }
  // Until login any other line is taken as a password: "getconfig" sent too early counts as a
  // wrong one. The commands below can therefore rely on a logged-in client.
  if (!gConsole.logged_in) return HandlePassword(socket, line);

  // The first match wins, and a line that fits a keyword does not reach the option reader at the
  // end of the chain.
  if (Is("getconfig", line)) {
    GetConfig(socket);
  } else if (Is("?", line)) {
    ConsoleSend(socket, kCommandList);
  } else if (Is("help", line)) {
    int count = 0;
    const char* const* lines = GetUsageLines(&count);
    for (int i = 0; i < count; ++i) ConsoleSend(socket, lines[i]);
  } else if (Is("ver", line)) {
    ConsoleSend(socket, "VeltraxOskel Ver 5.0 (Unix)\r\n\r\n");
  } else if (Is("clearlog", line)) {
    gInputLogs.count = 0;
  } else if (Is("proclog", line)) {
    ConsoleSend(socket, "Processing...");
    StartServerReportRun(1);
  } else if (Is("stoplog", line)) {
    ConsoleSend(socket, "Stopping...");
  } else if (Is("quitapp", line)) {
    // Sent before the exit hook runs, because that hook closes the sockets.
    ConsoleSend(socket, "Quit.");
    if (RegisteredOptionServices().exit_process)
      RegisteredOptionServices().exit_process(0);
    else
      ExitConsoleProcess(0);
    // Only a test's exit hook comes back here.
    CloseConsoleClient();
    return 1;
  } else if (Is("setprogress", line)) {
    if (strchr(line, ' ')) ShowStatus("#");
  } else if (Is("showlogs", line)) {
    ShowLogs(socket);
  } else if (Is("host", line)) {
    SendHost(socket);
  } else if (line[0] == '!') {
    // A console line never reaches a shell.
    ConsoleSend(socket, "Running commands is not available from the remote console\r\n");
  } else if (line[0] == '#') {
    // a comment
  } else {
    ApplySettingsLine(line);
  }
  return 0;
}

namespace {

// Loads a session into the served-client fields that the commands use, and
// stores them back.
void EnterSession(const ConsoleSession& s) {
  AssertOwnerThread(gConsole.owner);
  gConsole.client = s.fd;
  gConsole.peer = s.peer;
  gConsole.logged_in = s.logged_in;
  gConsole.failed_logins = s.failed_logins;
}

// Stores the results back, including a client of -1 when a command closed the connection. The
// session keeps its own peer, since CloseConsoleClient clears the shared one. Resetting the client
// makes ConsoleSend refuse status lines that arrive between two sessions.
void LeaveSession(ConsoleSession& s) {
  s.fd = gConsole.client;
  s.logged_in = gConsole.logged_in;
  s.failed_logins = gConsole.failed_logins;
  gConsole.client = -1;
  gConsole.peer = 0;
}

// Executes the session's received lines until it must wait or is closed.
void RunSessionLines(ConsoleSession& s) {
  EnterSession(s);
  size_t at = 0;
  while (at < s.inbox.size() && gConsole.client >= 0) {
    // Checked before each line, not once for the block: several passwords sent together are tried
    // one per wait. The untried lines stay in the inbox for a later round.
    if (!gConsole.logged_in && PeerNextTry(gConsole.peer) > NowMs()) break;
    size_t end = s.inbox.find_first_of("\r\n", at);
    // The end of the received data also ends a line, so a client that sends its text without a
    // line break is answered too.
    if (end == std::string::npos) end = s.inbox.size();
    // Only the first kConsoleLineSize characters of a line are kept; the rest of that line is
    // skipped and not run as a second one.
    std::string line = s.inbox.substr(at, std::min<size_t>(end - at, kConsoleLineSize));
    at = end;
    while (at < s.inbox.size() && (s.inbox[at] == '\r' || s.inbox[at] == '\n')) ++at;
    // Only a block that starts with line breaks gives an empty line, as "\r\nver" does; it must
    // not count as a wrong password.
    if (line.empty()) continue;
    printf("rec:");
    ShowReceivedLine(line.c_str());
    s.active_ms = NowMs();
    if (ExecuteConsoleCommand(gConsole.client, line.c_str()) == 1) break;
  }
  // Removes what was executed or skipped, and keeps what a wait has held back.
  s.inbox.erase(0, at);
  LeaveSession(s);
}

// Only marks the session as closed, by its descriptor of -1. The entry itself stays until
// ServeConsoleSessions clears the list, so loops over the sessions stay valid.
void CloseSession(ConsoleSession& s, const char* text) {
  if (s.fd < 0) return;
  if (text) send(s.fd, text, strlen(text), MSG_NOSIGNAL);
  CloseSocket(&s.fd);
}

}  // namespace

void ServeConsoleSessions() {
  // SendConsoleStatus compares the current thread with this owner and EnterSession asserts it, so
  // the claim precedes all serving.
  ClaimOwnerThread(gConsole.owner);
  std::vector<ConsoleSession>& sessions = gConsole.sessions;
  std::vector<pollfd> waiting;
  while (gConsole.listener >= 0) {
    const int64_t now = NowMs();
    waiting.clear();
    // An upper limit in milliseconds, so that timeouts and a closed listener are noticed even when
    // no client sends anything.
    int timeout = 250;
    const bool room = static_cast<int>(sessions.size()) < kConsoleMaxSessions;
    // poll ignores negative descriptors, so with all places taken new connections wait in the
    // listen queue. Entry 0 is kept for the listener in any case, which puts session i at entry i
    // + 1.
    waiting.push_back({room ? gConsole.listener : -1, POLLIN, 0});
    for (const ConsoleSession& s : sessions) {
      const int64_t next_try = PeerNextTry(s.peer);
      const bool held = !s.logged_in && next_try > now;
      // Shortens the sleep to the end of the nearest wait: with 40 ms left, poll returns after 40
      // instead of 250.
      if (held) timeout = static_cast<int>(std::min<int64_t>(timeout, std::max<int64_t>(next_try - now, 1)));
      // A held session is not read either, so its further input stays in the socket and cannot
      // fill the inbox.
      waiting.push_back({held ? -1 : s.fd, POLLIN, 0});
    }
    int ready = poll(waiting.data(), waiting.size(), timeout);
    // A signal only interrupts the sleep. The round goes on without reading, and the timeouts are
    // still checked.
    if (ready < 0 && errno != EINTR) break;
    for (size_t i = 0; ready > 0 && i < sessions.size(); ++i) {
      ConsoleSession& s = sessions[i];
      if (!(waiting[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char block[kConsoleReceiveSize];
      ssize_t n = recv(s.fd, block, sizeof block, 0);
      // Zero means that the client closed its side. Lines still in its inbox are dropped, since
      // closed sessions are not run below.
      if (n <= 0) {
        CloseSession(s, nullptr);
        continue;
      }
      // A client that sends without end is cut, not buffered without end.
      if (s.inbox.size() + static_cast<size_t>(n) > 4 * kConsoleReceiveSize) {
        CloseSession(s, "Too much input, Bye!\r\n");
        continue;
      }
      s.inbox.append(block, static_cast<size_t>(n));
    }
    // When an address's wait ends, a connection of it that has not failed
    // tries first: the owner is not queued behind a guesser's retries.
    for (int pass = 0; pass < 2; ++pass)
      for (ConsoleSession& s : sessions)
        if (s.fd >= 0 && !s.inbox.empty() && (s.failed_logins == 0) == (pass == 0)) RunSessionLines(s);
    // Read again because the commands above may have taken long, and a client active during them
    // must not be judged by the older time.
    const int64_t later = NowMs();
    for (ConsoleSession& s : sessions) {
      if (s.fd < 0) continue;
      // Not logged in: the login time counts from the connection, so a
      // slow sender cannot stretch it.
      const bool expired = s.logged_in ? gConsole.idle_timeout > 0 && later - s.active_ms >= gConsole.idle_timeout * 1000LL
                                       : gConsole.login_timeout > 0 &&
                                             later - s.connected_ms >= gConsole.login_timeout * 1000LL;
      if (expired) CloseSession(s, "Timed out, Bye!\r\n");
    }
    // Removal waits until here because the loop over the poll results pairs sessions with entries
    // by index.
    sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const ConsoleSession& s) { return s.fd < 0; }),
                   sessions.end());
    // New clients come last for the same reason. At most one is added per round, and the list can
    // only have shrunk since room was computed, so the cap holds.
    if (ready > 0 && room && (waiting[0].revents & POLLIN)) {
      ConsoleSession s;
      s.fd = AcceptClient(&s.peer);
      if (s.fd >= 0) {
        s.connected_ms = s.active_ms = NowMs();
        sessions.push_back(std::move(s));
      }
    }
  }
  for (ConsoleSession& s : sessions) CloseSession(s, nullptr);
  sessions.clear();
}

int RunConsoleServer(int port) {
  if (!gSettings.remoteloginon) {
    ReportFailure(kExitSettings, "the remote console is off", nullptr, "set remoteloginon to serve it");
    return -1;
  }
  // A password of a settings file first, else the environment's; never
  // the command line, which every local account can read.
  const char* from_environment = std::getenv(kConsolePasswordEnvironment);
  // The environment is used only when the settings hold no password or still the built-in one; a
  // password set there wins.
  if ((!gSettings.remotelogin_passwd[0] || strcmp(gSettings.remotelogin_passwd, kBuiltInConsolePassword) == 0) &&
      from_environment && *from_environment) {
    // Refused rather than copied, as snprintf would cut it silently and the user's full password
    // would then not match.
    if (strlen(from_environment) >= sizeof gSettings.remotelogin_passwd) {
      ReportFailure(kExitSettings, "the console password is too long", kConsolePasswordEnvironment,
                    "at most 31 characters");
      return -1;
    }
    snprintf(gSettings.remotelogin_passwd, sizeof gSettings.remotelogin_passwd, "%s", from_environment);
  }
  if (!gSettings.remotelogin_passwd[0]) {
    ReportFailure(kExitSettings, "the remote console needs a password", nullptr, kConsolePasswordHint);
    return -1;
  }
  // Any local account knows the built-in password.
  if (strcmp(gSettings.remotelogin_passwd, kBuiltInConsolePassword) == 0) {
    ReportFailure(kExitSettings, "the remote console will not run with the built-in password", nullptr,
                  kConsolePasswordHint);
    return -1;
  }
  // OpenConsoleListener can also fail without a system error, for instance when a listener is open
  // already. Clearing errno keeps an older error from being told as the reason.
  errno = 0;
  int result = OpenConsoleListener(port);
  if (result != 0) {
    // Taken before the address is formatted, since those calls may change errno.
    const int error = errno;
    char address[96];
    snprintf(address, sizeof address, "%s:%d", ConsoleListenAddress().c_str(), port);
    ReportFailure(kExitOutput, "cannot listen on", address,
                  ListenFailureReason(error, port, "-remotelogin_port 9110").c_str());
    return result;
  }
  if (OutputLevel > 0) {
    printf("The remote console listens on %s:%d\n", ConsoleListenAddress().c_str(), port);
    // Output to a pipe or file is buffered, and the serving loop may run for a long time, so the
    // line is pushed out now.
    fflush(stdout);
  }
  ServeConsoleSessions();
  return -1;
}

// Does not return. Besides the listener it closes the client whose command is running; other
// sessions end with the process.
void ExitConsoleProcess(int status) {
  CloseSocket(&gConsole.client);
  CloseSocket(&gConsole.listener);
  fflush(stdout);
  std::exit(status);
}
