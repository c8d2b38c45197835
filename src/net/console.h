// The remote console: TCP clients log in with the console password and send
// text commands and option lines. It listens on 127.0.0.1 unless a setting
// names another address; wrong passwords slow their peer address down.
// Process-wide state of this unit: gConsole, owned by the thread that serves
// the console (ServeConsoleSessions claims it; debug builds check it).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/owner_thread.h"
#include "settings/option_dispatch.h"

inline constexpr int kConsoleReceiveSize = 2000;
inline constexpr int kConsoleLineSize = 287;
inline constexpr int kConsoleMaxWords = 64;
inline constexpr int kConsoleMaxFailedLogins = 5;
// The default of remotelogin_passwd: the console never serves with it.
inline constexpr const char* kBuiltInConsolePassword = "vorn";
// Where the console password may come from besides a settings file.
inline constexpr const char* kConsolePasswordEnvironment = "XVLTX_CONSOLE_PASSWORD";
inline constexpr const char* kConsolePasswordHint =
    "set remotelogin_passwd in a settings file or XVLTX_CONSOLE_PASSWORD in the environment";

// One connected client of the console.
struct ConsoleSession {
  int fd = -1;
  uint32_t peer = 0;
  int logged_in = 0;
  int failed_logins = 0;
  int64_t connected_ms = 0;  // when it connected (monotonic)
  int64_t active_ms = 0;     // its last line
  std::string inbox;         // received, not yet executed
};

// Wrong passwords of one peer address.
struct ConsolePeerFailures {
  int count = 0;
  int64_t last_ms = 0;
  int64_t next_try_ms = 0;  // no password of the address is read before this
};

struct ConsoleState {
  int listener = -1;  // -1 when closed
  // The session whose lines are being executed (client -1: none).
  int client = -1;
  uint32_t peer = 0;  // client's IPv4 address, network order
  int logged_in = 0;
  int failed_logins = 0;
  // The thread that serves the console and runs what its clients order.
  OwnerThreadId owner{};
  // Caps on a connection: seconds to give the password, and seconds a
  // logged-in client may stay silent; seconds a send may block.
  int login_timeout = 10;
  int idle_timeout = 1800;
  int send_timeout = 10;
  // After a wrong password the peer's next line waits this long, doubled for
  // every further failure of that address up to the cap; an address with
  // lockout_failures failures is refused for lockout_seconds.
  int retry_delay_ms = 1000;
  int retry_delay_max_ms = 30000;
  int lockout_failures = 10;
  int lockout_seconds = 300;
  // Clients served side by side by ServeConsoleSessions.
  std::vector<ConsoleSession> sessions;
  std::map<uint32_t, ConsolePeerFailures> peer_failures;
  // The blocks of the option lines the clients send.
  OptionReader option_reader;
};
extern ConsoleState gConsole;

// Serves clients for ever; returns only when the console is off, has no
// password or still the built-in one, or the listener cannot be opened
// (each told on stderr with its exit status; the failing call's result).
int RunConsoleServer(int port);
// -1 when a listener is open already; else 0, or the failing call's result.
int OpenConsoleListener(int port);
void CloseConsoleClient();
// Serves every client that connects (up to kConsoleMaxSessions at once), a
// line at a time on this thread, while the listener is open (the exit hook
// "quitapp" calls closes it).
void ServeConsoleSessions();
inline constexpr int kConsoleMaxSessions = 8;
// The address the listener binds: the remotelogin_address setting, but only
// the loopback address while the password is the built-in one (the reason
// is shown). Empty when the setting is no IPv4 address.
std::string ConsoleListenAddress();
// 1 when the connection is to end, else 0.
int ExecuteConsoleCommand(int socket, const char* line);
// Sends while the listener is open; -1 otherwise or when the send fails.
int ConsoleSend(int socket, const char* text);
// "status <text>\r\n" to the client.
int SendConsoleStatus(const char* text);

// Closes the console's sockets and ends the process (the exit hook of the
// option dispatcher and of "quitapp").
void ExitConsoleProcess(int status);

// Password check that does not stop at the first differing byte.
int ConsolePasswordMatches(const char* line, const char* password);
