/*
 * Drives the FTP client against a Python peer on loopback that serves a temporary folder. Reads go
 * through INetOpen, NetRead and INetClose on a stream; uploads use the lower-level FtpConnection
 * calls. Files are compared on disk or byte by byte, and truncated transfers are told apart by the
 * stream's damage text. The last test needs no peer: it uses a bare listening socket that never
 * speaks.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "common/state.h"
#include "netclient/ftp_client.h"
#include "netclient/http_client.h"
#include "net/net_peers.h"
#include "netclient/net_socket.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// NetRead's zero and negative results both end the loop, so a failed read looks like a short file
// here; callers that care must ask NetStreamDamage before closing the stream.
std::string ReadAll(NetStream* stream) {
  std::string data;
  char buffer[1000];
  int n;
  while ((n = NetRead(stream, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  return data;
}

class FtpClient : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PYTHON_MODULE("pyftpdlib", "python3-pyftpdlib");
    WriteFile(dir.file("access.log"), std::string(5000, 'x') + "\nend\n");
    peer = std::make_unique<testpeers::Peer>("ftp_peer.py", std::vector<std::string>{dir.path()});
    ASSERT_GT(peer->port(), 0);
    host = "127.0.0.1:" + std::to_string(peer->port());
  }
  // Declared before the peer so that it is destroyed after it: the folder outlives the process
  // serving it.
  TempDir dir;
  std::unique_ptr<testpeers::Peer> peer;
  std::string host;
};

// The PASV replies of the peer name 127.0.0.2: a read that works shows that
// the data connection went to the server's own address.
TEST_F(FtpClient, LogsAreReadOverPassiveTransfers) {
  DebugLevel = 1;
  NetStream* stream = INetOpen(("ftp://u:p@ss@" + host + "/access.log").c_str(), nullptr);
  // Reset before the assertion, which returns from the test on failure and would leave the global
  // raised for later tests.
  DebugLevel = 0;
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), std::string(5000, 'x') + "\nend\n");
  INetClose(stream);
  const std::string debug = ReadFile(testsupport::ScratchDir() + "/debug_log.txt");
  EXPECT_NE(debug.find("FTP Login as 'u'"), std::string::npos);
  EXPECT_EQ(debug.find("p@ss"), std::string::npos) << "the password reached the debug log";
}

TEST_F(FtpClient, AnonymousLoginAndFailures) {
  NetStream* stream = INetOpen(("ftp://" + host + "/access.log").c_str(), nullptr);
  ASSERT_NE(stream, nullptr);
  // 5000 filler bytes plus the five of "\nend\n".
  EXPECT_EQ(ReadAll(stream).size(), 5005u);
  INetClose(stream);
  EXPECT_EQ(INetOpen(("ftp://u:wrong@" + host + "/access.log").c_str(), nullptr), nullptr);
  EXPECT_EQ(INetOpen(("ftp://" + host + "/none.log").c_str(), nullptr), nullptr);
  EXPECT_EQ(INetOpen("ftp://127.0.0.1:1/x.log", nullptr), nullptr);
}

// The size the server announces tells a transfer that ends early: a file
// that comes shorter is cut; one written to since is read whole. A transfer
// the server does not confirm is cut whatever came.
TEST_F(FtpClient, ATransferShorterThanAnnouncedIsCut) {
  WriteFile(dir.file("cut.log"), std::string(5000, 'y') + "\n");
  WriteFile(dir.file("grown.log"), std::string(5000, 'z') + "\n");
  WriteFile(dir.file("abort.log"), std::string(5000, 'a') + "\n");
  struct Case {
    const char* name;
    size_t bytes;
    long long announced;
    const char* damage;
  } cases[] = {
      {"access.log", 5005, 5005, nullptr},
      {"grown.log", 5001, 4901, nullptr},
      {"cut.log", 5001, 5101, "cut short at byte 5001 of the 5101 announced"},
      {"abort.log", 5001, 5001, "the server did not confirm the transfer (426 Transfer aborted; read error.)"},
  };
  for (const Case& c : cases) {
    NetStream* stream = INetOpen(("ftp://u:p@ss@" + host + "/" + c.name).c_str(), nullptr);
    ASSERT_NE(stream, nullptr) << c.name;
    // The announced size is known once the stream is open, before any byte is read.
    EXPECT_EQ(stream->length, c.announced) << c.name;
    EXPECT_EQ(ReadAll(stream).size(), c.bytes) << c.name;
    if (c.damage) {
      // Asked only after ReadAll has drained the stream, since the damage shows at its end.
      ASSERT_NE(NetStreamDamage(stream), nullptr) << c.name;
      EXPECT_STREQ(NetStreamDamage(stream), c.damage);
    } else {
      EXPECT_EQ(NetStreamDamage(stream), nullptr) << c.name << ": " << NetStreamDamage(stream);
    }
    INetClose(stream);
  }
}

TEST_F(FtpClient, StoresFilesAndRefusesCommandInjection) {
  FtpConnection* conn = FtpServerOpen(host.c_str(), "u", "p@ss");
  ASSERT_NE(conn, nullptr);
  const int data = FtpOpenWrite(conn, "up.txt");
  ASSERT_GE(data, 0);
  ASSERT_EQ(SendText(data, "uploaded\n"), 1);
  EXPECT_EQ(FtpEndTransfer(conn, data), 1);
  EXPECT_EQ(ReadFile(dir.file("up.txt")), "uploaded\n");
  // Sent unchecked, the line break would end the file name and make DELE a second command on the
  // control connection.
  EXPECT_EQ(FtpOpenWrite(conn, "x.txt\r\nDELE access.log"), -1);
  EXPECT_TRUE(testsupport::FileExists(dir.file("access.log")));
  FtpClose(conn);
}

TEST(FtpClientTimeout, ASilentServerDoesNotHangTheClient) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  // Nothing calls accept: the kernel completes the handshake from the backlog, so the client
  // connects and then waits for a greeting.
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof at;
  // Port 0 let the kernel choose a free port; this reads it back.
  getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len);
  const NetTimeouts saved = gNetTimeouts;
  gNetTimeouts.io_seconds = 1;
  const std::string host = "127.0.0.1:" + std::to_string(ntohs(at.sin_port));
  EXPECT_EQ(FtpServerOpen(host.c_str(), "u", "p"), nullptr);  // no greeting ever comes
  gNetTimeouts = saved;
  close(listener);
}

}  // namespace
