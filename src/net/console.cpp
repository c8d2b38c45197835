#include "net/console.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ipv4.h"
#include "common/state.h"
#include "common/status.h"
#include "common/strings.h"
#include "settings/input_logs.h"
#include "settings/option_dispatch.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "settings/usage_text.h"
#include "engine/run_progress.h"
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

constexpr const char* kConfigFile = "netconfig.txt";
constexpr const char* kLogListFile = "loglist.dat";
constexpr int kShowLogsMaxDepth = 64;

void PauseMs(int ms) {
  if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000u);
}

bool Is(const char* keyword, const char* line) { return StrPrefixCompareNoCase(keyword, line) == 0; }

// The status line shows each received line; a password never reaches it
// (nor the debug log behind it).
void ShowReceivedLine(const char* line) {
  if (!gConsole.logged_in) {
    ShowStatus("********");
    return;
  }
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
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    std::string child = path + "/" + name;
    NoteIfMatches(search, child.c_str(), name);
    struct stat st;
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

void ShowLogs(int socket) {
  FILE* out = fopen(kLogListFile, "w");
  if (!out) return;
  static const char* const kLocal[] = {"*.log*"};
  static const char* const kApache[] = {"*access_log", "*.log"};
  SearchBelow(out, "..", kLocal, 1);
  SearchBelow(out, "/etc/apache", kApache, 2);
  fclose(out);
  FILE* in = fopen(kLogListFile, "r");
  if (!in) return;
  char line[511];
  while (fgets(line, sizeof line, in)) {
    char message[sizeof line + 16];
    snprintf(message, sizeof message, "addlog %s", line);
    if (ConsoleSend(socket, message) < 0) printf("cant send\r");
  }
  fclose(in);
}

void GetConfig(int socket) {
  FILE* out = OpenPrivateFile(kConfigFile);
  if (!out) return;
  WriteSettingsFile(out, &gSettings);
  fclose(out);
  FILE* in = fopen(kConfigFile, "r");
  if (!in) return;
  char line[256];
  while (fgets(line, sizeof line, in))
    if (ConsoleSend(socket, line) < 0) break;
  fclose(in);
  SendConsoleStatus("0% Ok");
}

void SendHost(int socket) {
  char host[256] = "";
  gethostname(host, sizeof host - 1);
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
  char copy[kConsoleLineSize + 1];
  snprintf(copy, sizeof copy, "%s", line);
  const char* words[kConsoleMaxWords];
  int count = 0;
  char* p = copy;
  while (*p && count < kConsoleMaxWords) {
    while (*p == ' ') ++p;
    if (!*p) break;
    words[count++] = p;
    while (*p && *p != ' ') ++p;
    if (*p) *p++ = 0;
  }
  if (count > 0) ParseSettingOption(count, words, line, 0, &gSettings, kCallerConsole);
}

int HandlePassword(int socket, const char* line) {
  if (gSettings.remotelogin_passwd[0] && ConsolePasswordMatches(line, gSettings.remotelogin_passwd)) {
    gConsole.logged_in = 1;
    gConsole.failed_logins = 0;
    ConsoleSend(socket, "Granted!\r\n");
    return 0;
  }
  if (gConsole.failed_logins < kConsoleMaxFailedLogins) {
    ++gConsole.failed_logins;
    ConsoleSend(socket, "Login incorrect\r\n");
    return 0;
  }
  ConsoleSend(socket, "Login incorrect, Bye!\r\n");
  PauseMs(gConsole.close_pause_ms);
  CloseConsoleClient();
  gConsole.failed_logins = 0;
  return 1;
}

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
  unsigned diff = static_cast<unsigned>(a ^ b);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a ? static_cast<unsigned char>(line[i]) : 0;
    unsigned char y = i < b ? static_cast<unsigned char>(password[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

int OpenConsoleListener(int port) {
  if (gConsole.listener >= 0) return -1;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    perror("cant init socket\r\n");
    return fd;
  }
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  int result = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (result != 0) {
    perror("bind failed\r\n");
    close(fd);
    return result;
  }
  result = listen(fd, 5);
  if (result != 0) {
    perror("listen failed\r\n");
    close(fd);
    return result;
  }
  gConsole.listener = fd;
  return 0;
}

void CloseConsoleListener() {
  if (gConsole.listener < 0) return;
  shutdown(gConsole.listener, SHUT_RDWR);
  close(gConsole.listener);
  gConsole.listener = -1;
  PauseMs(gConsole.close_pause_ms);
}

void CloseConsoleClient() {
  if (gConsole.client < 0) return;
  CloseSocket(&gConsole.client);
  gConsole.peer = 0;
  PauseMs(gConsole.close_pause_ms);
}

int GetConsoleListenPort() {
  if (gConsole.listener < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(gConsole.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

uint32_t GetConsolePeerAddress() { return gConsole.client >= 0 ? gConsole.peer : 0; }

uint32_t GetConsoleListenAddress() {
  if (gConsole.client < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(gConsole.client, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return address.sin_addr.s_addr;
}

int ConsoleSend(int socket, const char* text) {
  if (gConsole.listener < 0 || socket < 0 || !text) return -1;
  size_t length = strlen(text), sent = 0;
  while (sent < length) {
    // A client that has gone must not end the process with SIGPIPE.
    ssize_t n = send(socket, text + sent, length - sent, MSG_NOSIGNAL);
    if (n <= 0) return -1;
    sent += static_cast<size_t>(n);
  }
  return static_cast<int>(sent);
}

int SendConsoleStatus(const char* text) {
  snprintf(gConsole.status, sizeof gConsole.status, "status %s\r\n", text ? text : "");
  return ConsoleSend(gConsole.client, gConsole.status);
}

int ExecuteConsoleCommand(int socket, const char* line) {
  if (Is("logout", line)) {
    ConsoleSend(socket, "Bye!\r\n");
    CloseConsoleClient();
    return 1;
  }
  if (!gConsole.logged_in) return HandlePassword(socket, line);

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
    ConsoleStatusSender = SendConsoleStatus;
    StartServerReportRun(1);
  } else if (Is("stoplog", line)) {
    ConsoleSend(socket, "Stopping...");
  } else if (Is("quitapp", line)) {
    ConsoleSend(socket, "Quit.");
    if (gOptionHooks.exit_process)
      gOptionHooks.exit_process(0);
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

int PollConsoleClient(int steps, int socket) {
  if (steps & kConsoleAccept) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int fd = accept(gConsole.listener, reinterpret_cast<sockaddr*>(&address), &length);
    if (fd < 0) return gConsole.line_count;
    timeval send_limit{gConsole.send_timeout, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    gConsole.client = fd;
    gConsole.peer = address.sin_addr.s_addr;
    char peer[20];
    FormatInAddr(gConsole.peer, peer);
    StatusPrintf("Accepting %s ...", peer);
    char welcome[64];
    snprintf(welcome, sizeof welcome, "Welcome %s\r\nLogin: ", peer);
    ConsoleSend(fd, welcome);
    gConsole.line_count = 1;
    gConsole.logged_in = 0;
    gConsole.failed_logins = 0;
  }
  if (steps & kConsoleReceive) {
    if (socket < 0 || socket != gConsole.client) return gConsole.line_count;
    int limit = gConsole.logged_in ? gConsole.idle_timeout : gConsole.login_timeout;
    pollfd waiting{socket, POLLIN, 0};
    int ready = poll(&waiting, 1, limit > 0 ? limit * 1000 : -1);
    if (ready == 0) {
      ConsoleSend(socket, "Timed out, Bye!\r\n");
      CloseConsoleClient();
      gConsole.line_count = 0;
      return 0;
    }
    ssize_t n = ready > 0 ? recv(socket, gConsole.receive, kConsoleReceiveSize, 0) : -1;
    if (n <= 0) {
      CloseConsoleClient();
      gConsole.line_count = 0;
      return 0;
    }
    gConsole.receive[n] = 0;
    char* next = gConsole.receive;
    while (*next == '\r' || *next == '\n') ++next;
    while (next && *next) {
      char line[kConsoleLineSize + 1];
      next = CopyNextLine(line, sizeof line, next);
      if (!line[0]) continue;
      printf("rec:");
      ShowReceivedLine(line);
      if (ExecuteConsoleCommand(socket, line) == 1) {
        gConsole.line_count = 0;
        break;
      }
      ++gConsole.line_count;
    }
  }
  if (steps & kConsoleClose) {
    CloseConsoleClient();
    gConsole.line_count = 0;
  }
  return gConsole.line_count;
}

void ServeConsoleClient() {
  PollConsoleClient(kConsoleAccept, gConsole.listener);
  while (gConsole.client >= 0) PollConsoleClient(kConsoleReceive, gConsole.client);
  PollConsoleClient(kConsoleClose, gConsole.client);
}

int RunConsoleServer(int port) {
  if (!gSettings.remoteloginon) {
    ShowMessage("The remote console is off: set remoteloginon to serve it\n");
    return -1;
  }
  if (!gSettings.remotelogin_passwd[0]) {
    ShowMessage("The remote console needs a password (remotelogin_passwd)\n");
    return -1;
  }
  int result = OpenConsoleListener(port);
  if (result != 0) return result;
  ConsoleStatusSender = SendConsoleStatus;
  for (;;) {
    ServeConsoleClient();
    PauseMs(gConsole.close_pause_ms);
  }
}

void ExitConsoleProcess(int status) {
  CloseSocket(&gConsole.client);
  CloseSocket(&gConsole.listener);
  fflush(stdout);
  std::exit(status);
}
