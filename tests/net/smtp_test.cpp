/*
 * Sends mail through SendSmtpMail to a Python SMTP peer started for each fixture test and checks
 * what the peer wrote down. The fixture points the global gSmtpPort at the peer's port and puts
 * the old value back afterwards. The peer records its conversations in a file in the test's
 * folder; once the send has returned, Sent reads that file and Messages cuts it into one string
 * per conversation, envelope and message text together. The last test needs no peer and covers
 * failures that come before a conversation starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base64.h"
#include "net/net_peers.h"
#include "netclient/smtp.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Text after the last end marker is dropped, so an unfinished record is not counted and an empty
// one gives no messages.
std::vector<std::string> Messages(const std::string& record) {
  std::vector<std::string> out;
  const std::string end = "=====END=====\n";
  size_t at = 0, next;
  while ((next = record.find(end, at)) != std::string::npos) {
    out.push_back(record.substr(at, next - at));
    at = next + end.size();
  }
  return out;
}

class Smtp : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PYTHON_MODULE("aiosmtpd", "python3-aiosmtpd");
    peer = std::make_unique<testpeers::Peer>("smtp_peer.py", std::vector<std::string>{dir.file("mail")});
    ASSERT_GT(peer->port(), 0);
    saved_port = gSmtpPort;
    gSmtpPort = peer->port();
  }
  void TearDown() override { gSmtpPort = saved_port; }
  std::vector<std::string> Sent() { return Messages(ReadFile(dir.file("mail"))); }
  // Members are destroyed in reverse order, so the peer goes before the folder that holds its
  // record.
  TempDir dir;
  std::unique_ptr<testpeers::Peer> peer;
  // TearDown runs even when the port assertion in SetUp fails, and then stores this initial value
  // in gSmtpPort.
  int saved_port = 25;
};

TEST_F(Smtp, OneConversationPerRecipient) {
  ASSERT_EQ(SendSmtpMail("mailto:a@x.test, b@x.test,  c@x.test", "me@x.test", "", "Run done", "127.0.0.1",
                         0, nullptr),
            0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 3u);
  const char* to[] = {"a@x.test", "b@x.test", "c@x.test"};
  for (size_t i = 0; i < 3; ++i) {
    // The line ending in a bare \n is the peer's note of the envelope recipient; the next check,
    // ending in \r\n, is the header inside the message. Both must name the single address, without
    // mailto: or the spaces after the commas.
    EXPECT_NE(sent[i].find(std::string("TO:") + to[i] + "\n"), std::string::npos) << sent[i];
    EXPECT_NE(sent[i].find(std::string("To: ") + to[i] + "\r\n"), std::string::npos) << sent[i];
    EXPECT_NE(sent[i].find("FROM:me@x.test\n"), std::string::npos);
    EXPECT_NE(sent[i].find("HELO:localhost"), std::string::npos);
    EXPECT_NE(sent[i].find("SUBJECT: Veltrax Post Process Notify\r\n"), std::string::npos);
    EXPECT_NE(sent[i].find("\r\n\r\nRun done\r\n"), std::string::npos) << sent[i];
    EXPECT_EQ(sent[i].find("Content-Type"), std::string::npos);
  }
}

TEST_F(Smtp, SettingsTextCannotChangeTheConversation) {
  // A subject with a line break, a body line of a lone '.' followed by what
  // would be commands, and an HTML body.
  const char* body = "<HTML>first\n.\nRCPT TO:<evil@x.test>\n..dots\nend";
  ASSERT_EQ(SendSmtpMail("a@x.test", "", "Hi\r\nBcc: evil@x.test", body, "127.0.0.1", 0, nullptr), 0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const std::string& m = sent[0];
  EXPECT_NE(m.find("FROM:xvltx@localhost"), std::string::npos);
  // The \r and the \n each become a space, hence two of them; left in, they would start a separate
  // Bcc header.
  EXPECT_NE(m.find("SUBJECT: Hi  Bcc: evil@x.test\r\n"), std::string::npos) << m;
  EXPECT_EQ(m.find("\r\nBcc:"), std::string::npos);
  EXPECT_NE(m.find("Content-Type: text/html;"), std::string::npos);
  // A line holding only a dot ends an SMTP message, so the sender must double a leading dot and
  // the receiver drops the extra one. Without that the message would stop after "first" and the
  // RCPT line would be read as a command.
  EXPECT_NE(m.find("<HTML>first\r\n.\r\nRCPT TO:<evil@x.test>\r\n..dots\r\nend"), std::string::npos) << m;
  EXPECT_EQ(m.find("evil@x.test\nHELO"), std::string::npos);
}

TEST_F(Smtp, RefusedRecipientsAreReportedAndOthersStillServed) {
  EXPECT_EQ(SendSmtpMail("refuse@x.test,b@x.test,bad<addr>@x.test", "me@x.test", "s", "body", "127.0.0.1",
                         0, nullptr),
            3);
  const auto sent = Sent();
  // The call reports 3, yet the address between the two refused ones still got its mail.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("TO:b@x.test\n"), std::string::npos);
}

TEST_F(Smtp, TheZipGoesAlongAsBase64) {
  std::string zip;
  // 7 is odd, so the first 256 bytes take every byte value once, zero and line breaks included.
  for (int i = 0; i < 300; ++i) zip += static_cast<char>(i * 7);
  WriteFile(dir.file("report.zip"), zip);
  ASSERT_EQ(SendSmtpMail("a@x.test", "me@x.test", "s", "body text", "127.0.0.1", 1,
                         dir.file("report.zip").c_str()),
            0);
  ASSERT_EQ(SendSmtpMail("a@x.test", "me@x.test", "s", "body text", "127.0.0.1", 1,
                         dir.file("none.zip").c_str()),
            0);
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  ByteBuffer encoded;
  ASSERT_EQ(ByteBufferInit(&encoded, 1024), 1);
  std::string b64;  // lines of 51 bytes
  for (size_t i = 0; i < zip.size(); i += 51) {
    // The whole buffer is appended after each piece, so it is emptied first. 300 bytes make five
    // pieces of 51 and a last one of 45.
    ByteBufferReset(&encoded);
    Base64EncodeLines(&encoded, reinterpret_cast<const unsigned char*>(zip.data()) + i,
                      zip.size() - i < 51 ? zip.size() - i : 51);
    b64.append(reinterpret_cast<char*>(encoded.data), encoded.count);
  }
  ByteBufferRelease(&encoded);
  const std::string& m = sent[0];
  EXPECT_NE(m.find("Content-Type: multipart/mixed;boundary=\"__DORVANE_VELTRAX_EMAILER__\""),
            std::string::npos);
  EXPECT_NE(m.find("Content-Type: application/zip; name=\"report.zip\""), std::string::npos);
  EXPECT_NE(m.find("filename=\"VeltraxReport.zip\"\r\n\r\n" + b64), std::string::npos) << m;
  EXPECT_NE(m.find("--__DORVANE_VELTRAX_EMAILER__--"), std::string::npos);
  EXPECT_NE(sent[1].find("body text\r\n\r\n*** Report not attached, as no new data was generated. ***"),
            std::string::npos);
}

TEST(SmtpFailures, NoServerOrNoConnection) {
  EXPECT_EQ(SendSmtpMail("a@x.test", "", "", "body", "", 0, nullptr), 1);
  const int saved = gSmtpPort;
  gSmtpPort = 1;  // nobody listens there
  EXPECT_EQ(SendSmtpMail("a@x.test", "", "", "body", "127.0.0.1", 0, nullptr), 2);
  // EXPECT carries on after a failure, so this restore is reached either way.
  gSmtpPort = saved;
}

}  // namespace
