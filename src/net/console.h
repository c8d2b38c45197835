// The remote console: one TCP client at a time logs in with the console
// password and sends text commands and option lines.
// Process-wide state of this unit: gConsole (main thread only; the test of a
// run's status lines reads it from the same thread).
#pragma once

#include <cstdint>

inline constexpr int kConsoleReceiveSize = 2000;
inline constexpr int kConsoleLineSize = 287;
inline constexpr int kConsoleMaxWords = 64;
inline constexpr int kConsoleMaxFailedLogins = 5;

enum ConsoleStep {
  kConsoleAccept = 8,
  kConsoleReceive = 16,
  kConsoleClose = 32,
};

struct ConsoleState {
  int listener = -1;  // -1 when closed
  int client = -1;    // -1 when none
  uint32_t peer = 0;  // client's IPv4 address, network order
  int logged_in = 0;
  int failed_logins = 0;
  int line_count = 0;
  char receive[kConsoleReceiveSize + 1] = {};
  char status[kConsoleReceiveSize + 64] = {};
  // Caps on a connection: seconds to give the password, and seconds a
  // logged-in client may stay silent; seconds a send may block.
  int login_timeout = 60;
  int idle_timeout = 1800;
  int send_timeout = 10;
  // Pause after a closed connection (one second; tests shorten it).
  int close_pause_ms = 1000;
};
extern ConsoleState gConsole;

// Serves clients for ever; returns only when the console is off, has no
// password or the listener cannot be opened (the failing call's result).
int RunConsoleServer(int port);
// -1 when a listener is open already; else 0, or the failing call's result.
int OpenConsoleListener(int port);
void CloseConsoleListener();
void CloseConsoleClient();
// The port the listener is bound to (0 when closed).
int GetConsoleListenPort();
// Steps: kConsoleAccept, kConsoleReceive, kConsoleClose (0: none). Returns
// the line count.
int PollConsoleClient(int steps, int socket);
// One client from accept to close.
void ServeConsoleClient();
// 1 when the connection is to end, else 0.
int ExecuteConsoleCommand(int socket, const char* line);
// Sends while the listener is open; -1 otherwise or when the send fails.
int ConsoleSend(int socket, const char* text);
// "status <text>\r\n" to the client.
int SendConsoleStatus(const char* text);
uint32_t GetConsolePeerAddress();
uint32_t GetConsoleListenAddress();

// Closes the console's sockets and ends the process (the exit hook of the
// option dispatcher and of "quitapp").
void ExitConsoleProcess(int status);

// Password check that does not stop at the first differing byte.
int ConsolePasswordMatches(const char* line, const char* password);
