#include <gtest/gtest.h>

#include <string>

#include "common/state.h"
#include "netclient/http_client.h"
#include "net/net_peers.h"
#include "netclient/net_socket.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

char title_buffer[64];

std::string ReadAll(NetStream* stream) {
  std::string data;
  char buffer[5];  // small reads: the body comes in many pieces
  int n;
  while ((n = NetRead(stream, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
  return data;
}

class HttpClient : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PYTHON_MODULE("socketserver", "python3");
    WriteFile(dir.file("log.txt"), "line one\r\nline two\nlast");
    WriteFile(dir.file("page.html"), "<html><head><TITLE>Our Page</title></head></html>");
    peer = std::make_unique<testpeers::Peer>("http_peer.py",
                                             std::vector<std::string>{dir.path(), dir.file("heads")});
    ASSERT_GT(peer->port(), 0);
    base = "http://127.0.0.1:" + std::to_string(peer->port());
  }
  void TearDown() override { SetHttpProxy("", "", ""); }
  TempDir dir;
  std::unique_ptr<testpeers::Peer> peer;
  std::string base;
};

TEST_F(HttpClient, DirectGetReturnsTheBodyWithoutTheHeader) {
  NetStream* stream = INetOpen((base + "/log.txt").c_str(), nullptr);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), "line one\r\nline two\nlast");
  INetClose(stream);
  const std::string heads = ReadFile(dir.file("heads"));
  EXPECT_EQ(heads.rfind("GET /log.txt HTTP/1.0\r\n", 0), 0u) << heads;
  EXPECT_EQ(heads.find("Proxy-Authorization"), std::string::npos);
}

TEST_F(HttpClient, AnErrorStatusFailsTheOpen) {
  EXPECT_EQ(INetOpen((base + "/missing").c_str(), nullptr), nullptr);
  EXPECT_EQ(INetOpen("http://127.0.0.1:1/x.log", nullptr), nullptr);  // nobody listens
  EXPECT_EQ(INetOpen("http://127.0.0.1/a b", nullptr), nullptr);     // would split the request
  EXPECT_EQ(INetOpen("gopher://127.0.0.1/x", nullptr), nullptr);
}

TEST_F(HttpClient, ProxyGetsTheFullUrlAndBasicAuthorisation) {
  SetHttpProxy(("127.0.0.1:" + std::to_string(peer->port())).c_str(), "puser", "ppass");
  DebugLevel = 1;
  NetStream* stream = INetOpen("http://logs.example/log.txt", nullptr);
  DebugLevel = 0;
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(ReadAll(stream), "line one\r\nline two\nlast");
  INetClose(stream);
  const std::string heads = ReadFile(dir.file("heads"));
  EXPECT_EQ(heads.rfind("GET http://logs.example/log.txt HTTP/1.0\r\n", 0), 0u) << heads;
  // base64("puser:ppass")
  EXPECT_NE(heads.find("Proxy-Authorization: Basic cHVzZXI6cHBhc3M=\r\n"), std::string::npos) << heads;
  const std::string debug = ReadFile(testsupport::ScratchDir() + "/debug_log.txt");
  EXPECT_NE(debug.find("Sending to proxy : 'GET http://logs.example/log.txt HTTP/1.0'"),
            std::string::npos);
  EXPECT_EQ(debug.find("cHVzZXI6cHBhc3M"), std::string::npos);
  EXPECT_EQ(debug.find("ppass"), std::string::npos);
}

TEST_F(HttpClient, ProxyUserWithoutPasswordSendsNoAuthorisation) {
  SetHttpProxy(("127.0.0.1:" + std::to_string(peer->port())).c_str(), "puser", "");
  NetStream* stream = INetOpen("http://logs.example/log.txt", nullptr);
  ASSERT_NE(stream, nullptr);
  INetClose(stream);
  EXPECT_EQ(ReadFile(dir.file("heads")).find("Proxy-Authorization"), std::string::npos);
  // A server without a port keeps the port it had.
  SetHttpProxy("127.0.0.1", nullptr, nullptr);
  stream = INetOpen("http://logs.example/log.txt", nullptr);
  ASSERT_NE(stream, nullptr);
  INetClose(stream);
}

TEST_F(HttpClient, PageTitlesAreFoundAndCached) {
  char title[256];
  const std::string page = base + "/page.html";
  ASSERT_NE(GetPageTitle(page.c_str(), title, sizeof title), nullptr);
  EXPECT_STREQ(title, "Our Page");
  dir.file("page.html");
  WriteFile(dir.file("page.html"), "<title>Changed</title>");
  ASSERT_NE(GetPageTitle(page.c_str(), title, sizeof title), nullptr);
  EXPECT_STREQ(title, "Our Page");  // from the cache
  ClearPageTitleCache();
  ASSERT_NE(GetPageTitle(page.c_str(), title, sizeof title), nullptr);
  EXPECT_STREQ(title, "Changed");
  EXPECT_EQ(GetPageTitle((base + "/missing").c_str(), title, sizeof title), nullptr);
  EXPECT_EQ(GetPageTitle("not a url", title, sizeof title), nullptr);
}

// A body that ends before its Content-Length is a cut resource; bytes past
// it are not the resource's; a redirect is told as such and not followed.
TEST_F(HttpClient, ABodyShorterThanAnnouncedIsCutAndARedirectIsTold) {
  struct Case {
    const char* path;
    const char* body;
    const char* damage;  // nullptr: whole
  } cases[] = {
      {"/log.txt", "line one\r\nline two\nlast", nullptr},
      {"/cut/log.txt", "line one\r\nline two\nlast", "cut short at byte 23 of the 123 announced"},
      {"/over/log.txt", "line one\r\nline two", nullptr},
  };
  for (const Case& c : cases) {
    NetStream* stream = INetOpen((base + c.path).c_str(), nullptr);
    ASSERT_NE(stream, nullptr) << c.path;
    EXPECT_EQ(NetOpenRefusal(), nullptr);
    EXPECT_EQ(ReadAll(stream), c.body) << c.path;
    EXPECT_EQ(NetRead(stream, title_buffer, sizeof title_buffer), 0) << c.path;  // the end stays the end
    if (c.damage)
      EXPECT_STREQ(NetStreamDamage(stream), c.damage) << c.path;
    else
      EXPECT_EQ(NetStreamDamage(stream), nullptr) << c.path << ": " << NetStreamDamage(stream);
    INetClose(stream);
  }
  EXPECT_EQ(INetOpen((base + "/moved").c_str(), nullptr), nullptr);
  ASSERT_NE(NetOpenRefusal(), nullptr);
  EXPECT_STREQ(NetOpenRefusal(), "the server answered 302; redirects are not followed");
  EXPECT_EQ(INetOpen((base + "/missing").c_str(), nullptr), nullptr);
  ASSERT_NE(NetOpenRefusal(), nullptr);
  EXPECT_STREQ(NetOpenRefusal(), "the server answered 404");
  // The only request went to the server named: the redirect's target was
  // never asked.
  EXPECT_EQ(ReadFile(dir.file("heads")).find("127.0.0.1:1"), std::string::npos);
}

// A run over a cut download fails as a cut local log does (status 2, the
// log named with how far it was read); a redirect is told, not followed.
TEST_F(HttpClient, ARunOverACutDownloadOrARedirectFails) {
  std::string log;
  for (int i = 0; i < 3; ++i)
    log += "10.0.0." + std::to_string(i + 1) +
           " - - [10/Oct/2023:13:00:0" + std::to_string(i) + " +0000] \"GET /a.html HTTP/1.0\" 200 100 \"-\" \"M\"\n";
  WriteFile(dir.file("access.log"), log);
  TempDir out;
  const auto whole = testsupport::RunXvltx({"-out", out.file("w/index.html"), base + "/access.log"});
  EXPECT_EQ(whole.exit_code, 0) << whole.out;
  const auto cut = testsupport::RunXvltx({"-out", out.file("c/index.html"), base + "/cut/access.log"});
  EXPECT_EQ(cut.exit_code, 2) << cut.out;
  EXPECT_NE(cut.out.find("xvltx: damaged log: " + base + "/cut/access.log: cut short at byte " +
                         std::to_string(log.size()) + " of the " + std::to_string(log.size() + 100) +
                         " announced after 3 lines"),
            std::string::npos)
      << cut.out;
  const auto moved = testsupport::RunXvltx({"-out", out.file("m/index.html"), base + "/moved"});
  EXPECT_EQ(moved.exit_code, 2) << moved.out;
  EXPECT_NE(moved.out.find("the server answered 302; redirects are not followed"), std::string::npos) << moved.out;
  EXPECT_EQ(moved.out.find("No such file or directory"), std::string::npos) << moved.out;
}

TEST_F(HttpClient, ASilentServerTimesOut) {
  const NetTimeouts saved = gNetTimeouts;
  gNetTimeouts.io_seconds = 1;
  EXPECT_EQ(INetOpen((base + "/silent").c_str(), nullptr), nullptr);
  gNetTimeouts = saved;
}

}  // namespace
