// A small FTP client: log in, retrieve and store files. Transfers are always
// passive, and the data connection goes to the address of the server logged
// in to, never to the one a PASV reply names. Replies are read whole
// (multi-line replies included) and judged by their code.
#pragma once

#include <cstdint>

struct FtpConnection {
  int fd = -1;                 // control connection
  uint32_t server = 0;         // IPv4 address of the server (network order)
  char in[4096];               // bytes received, not yet taken as lines
  int in_count = 0;
  char reply[512];             // first line of the last reply
  int code = 0;                // code of the last reply, 0 for none
  long long announced = -1;    // size of the file being retrieved (SIZE, or the
                               // "(N bytes)" of the 150 reply); -1 unknown
};

// Longest reply taken; a longer one fails the command.
inline constexpr int kMaxFtpReplyLines = 200;

// The password of an anonymous login ("ftp" user), a setting with a default.
const char* GetFtpAnonymousPassword();

// Connects to host ("name[:port]", port 21 by default) and logs in; the
// connection, or null.
FtpConnection* FtpServerOpen(const char* host, const char* user, const char* password);
// The connection with its greeting read (a 2xx one), or null.
FtpConnection* FtpConnect(const char* host, int port);
// The connection when logged in, else null (the connection stays open).
FtpConnection* FtpLogin(FtpConnection* conn, const char* user, const char* password);

// Sends "VERB arg" (arg may be null) and reads the reply; the reply code, -1
// when the command cannot be sent (an argument holding CR, LF or a control
// character is refused) or no reply came.
int FtpCommand(FtpConnection* conn, const char* verb, const char* arg);
// Reads one whole reply; its code or -1.
int FtpReadReply(FtpConnection* conn);

// A passive data connection (TYPE I), -1 on failure. The passive flag is
// taken for the record: transfers are passive whatever it says.
int FTP_InitTransfer(FtpConnection* conn, int passive);
// Data connection of a retrieval / store, -1 on failure. A retrieval sets
// `announced` when the server tells the file's size.
int FTP_OpenRead(FtpConnection* conn, const char* path);
int FtpOpenWrite(FtpConnection* conn, const char* path);
// Closes the data connection and reads the end-of-transfer reply; 1 when
// the server confirmed the transfer (2xx), else 0.
int FtpEndTransfer(FtpConnection* conn, int data_fd);
// Creates no folder on the server; always succeeds.
int FtpMakeDir(FtpConnection* conn, const char* folder);

// "QUIT", its reply, close and free; nothing for null.
void FtpClose(FtpConnection* conn);
// Close and free without a word to the server.
void FtpDisconnect(FtpConnection* conn);

// Shows why a server could not be reached; returns the error code.
int ReportFtpServerOpenFailure(const char* host);
