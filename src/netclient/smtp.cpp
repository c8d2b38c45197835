#include "netclient/smtp.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/base64.h"
#include "common/catalogue.h"
#include "common/dates.h"
#include "common/debuglog.h"
#include "common/status.h"
#include "common/system.h"
#include "netclient/net_socket.h"

int gSmtpPort = 25;

namespace {

char default_sender[128] = "xvltx@localhost";

constexpr int kMsgNoSocket = 695;     // "Cannot allocate socket"
constexpr int kMsgSendingHeaders = 949;
constexpr int kMsgSentOk = 744;
constexpr size_t kMaxRecipient = 512;

// One SMTP session on a socket, with its received bytes.
struct Session {
  int fd = -1;
  std::string in;
};

void LogShort(const char* tag, const std::string& text) {
  if (text.size() < 100) DebugPrintf("%s%s", tag, text.c_str());
}

bool Send(Session& s, const std::string& text) {
  LogShort("SND:", text);
  return SendAll(s.fd, text.data(), text.size()) == 1;
}

// Reads one whole reply (the lines of a multi-line reply joined); its code,
// or -1 when none came. At most 64 KB are taken.
int ReadReply(Session& s) {
  std::string reply;
  char chunk[5000];
  for (;;) {
    size_t eol;
    while ((eol = s.in.find('\n')) != std::string::npos) {
      std::string line = s.in.substr(0, eol + 1);
      s.in.erase(0, eol + 1);
      reply += line;
      if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
          std::isdigit(static_cast<unsigned char>(line[1])) &&
          std::isdigit(static_cast<unsigned char>(line[2])) && line[3] != '-') {
        LogShort("REC:", reply);
        return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
      }
      if (line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[0]))) return -1;
    }
    if (s.in.size() + reply.size() > 65536) return -1;
    const int got = RecvSome(s.fd, chunk, sizeof chunk);
    if (got <= 0) return -1;
    s.in.append(chunk, static_cast<size_t>(got));
  }
}

bool Command(Session& s, const std::string& line, int want_class) {
  if (!Send(s, line)) return false;
  const int code = ReadReply(s);
  return code / 100 == want_class;
}

// An address may hold no line break, control character or angle bracket.
bool UsableAddress(const std::string& address) {
  if (address.empty()) return false;
  for (unsigned char c : address)
    if (c < 0x21 || c == 0x7f || c == '<' || c == '>') return false;
  return true;
}

// A header value on one line: line breaks and other control characters
// become blanks.
std::string OneLine(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// The body with CR LF line ends and every line that begins with '.' doubled
// at its front, so that no line of it can end the message early.
std::string BodyForData(const char* body) {
  std::string out;
  bool line_start = true;
  for (const char* p = body ? body : ""; *p; ++p) {
    if (*p == '\r' || *p == '\n') {
      if (*p == '\r' && p[1] == '\n') ++p;
      out += "\r\n";
      line_start = true;
      continue;
    }
    if (line_start && *p == '.') out += '.';
    out += *p;
    line_start = false;
  }
  return out;
}

std::string FileNamePart(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  std::string clean;
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7f && c != '"' && c != '\\') clean += static_cast<char>(c);
  return clean;
}

// Sends the zip as Base64 lines of 68 characters; false on a send failure.
bool SendAttachment(Session& s, FILE* zip) {
  unsigned char raw[51 * 64];
  ByteBuffer encoded;
  if (!ByteBufferInit(&encoded, 8192)) return false;
  bool ok = true;
  size_t got;
  while (ok && (got = std::fread(raw, 1, sizeof raw, zip)) > 0) {
    for (size_t i = 0; ok && i < got; i += 51) {
      ByteBufferReset(&encoded);
      const size_t n = got - i < 51 ? got - i : 51;
      Base64EncodeLines(&encoded, raw + i, n);
      ok = SendAll(s.fd, encoded.data, encoded.count) == 1;
    }
  }
  ByteBufferRelease(&encoded);
  return ok;
}

// What goes to every recipient of one notification.
struct Mail {
  std::string from;
  const char* subject;
  const char* body;
  int attach;              // the report zip was asked for
  FILE* zip;               // open when it goes along
  const char* zip_path;
  bool zip_too_large;
};

// The zip, open, when it can be read and is not too large; *too_large tells
// why a zip that exists stays behind.
FILE* OpenAttachment(int attach, const char* zip_path, bool* too_large) {
  *too_large = false;
  if (!attach || !zip_path || !*zip_path) return nullptr;
  struct stat st {};
  if (stat(zip_path, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  if (st.st_size > kMaxMailAttachment) {
    *too_large = true;
    return nullptr;
  }
  return std::fopen(zip_path, "rb");
}

// The next address of a comma-separated list at *p, trimmed and cut at
// kMaxRecipient; empty for an empty item. Moves *p past it.
std::string NextRecipient(const char** p) {
  const char* at = *p;
  while (*at == ' ' || *at == '\t') ++at;
  const char* comma = std::strchr(at, ',');
  size_t length = comma ? static_cast<size_t>(comma - at) : std::strlen(at);
  std::string recipient(at, length < kMaxRecipient ? length : kMaxRecipient);
  *p = comma ? comma + 1 : at + length;
  while (!recipient.empty() && (recipient.back() == ' ' || recipient.back() == '\t'))
    recipient.pop_back();
  return recipient;
}

// The header lines every message starts with.
std::string MailHead(const Mail& m, const std::string& recipient) {
  std::string head = "To: " + recipient + "\r\nFROM: <" + m.from + ">\r\n";
  const std::string subject_line = OneLine(m.subject);
  head += subject_line.empty() ? std::string(kDefaultMailSubjectLine)
                               : "SUBJECT: " + subject_line + "\r\n";
  char date[64];
  FormatDateClock(NowSeconds(), date, sizeof date);
  head += std::string("DATE: ") + date + "\r\n";
  head += "MESSAGE_ID: <notify@xvltx.localhost>\r\n";
  return head;
}

// Sends the message after DATA was accepted: the head, the body and the zip
// as a MIME attachment when it goes along. False on a send failure.
bool SendMessage(Session& s, const Mail& m, const std::string& recipient) {
  std::string head = MailHead(m, recipient);
  const bool html = m.body && std::strstr(m.body, "<HTML>");
  std::string text = BodyForData(m.body);
  if (m.zip) {
    head += "MIME-Version: 1.0\r\n";
    head += std::string("Content-Type: multipart/mixed;boundary=\"") + kMailBoundary + "\"\r\n\r\n";
    head += std::string("--") + kMailBoundary + "\r\n";
    head += html ? "Content-Type: text/html; charset=ISO-8859-1\r\n"
                 : "Content-Type: text/plain; charset=ISO-8859-1\r\n";
    head += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    head += text + "\r\n\r\n";
    head += std::string("--") + kMailBoundary + "\r\n";
    head += "Content-Type: application/zip; name=\"" + FileNamePart(m.zip_path) + "\"\r\n";
    head += "Content-Transfer-Encoding: base64\r\n";
    head += "Content-Disposition: attachment;filename=\"VeltraxReport.zip\"\r\n\r\n";
    std::rewind(m.zip);
    return Send(s, head) && SendAttachment(s, m.zip) &&
           Send(s, std::string("\r\n\r\n--") + kMailBoundary + "--\r\n");
  }
  if (html)
    head += "Content-Type: text/html;\r\n         charset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: 8bit\r\n";
  head += "\r\n" + text;
  if (m.attach)
    head += m.zip_too_large ? "\r\n\r\n*** Report not attached, as it is too large. ***\r\n"
                            : "\r\n\r\n*** Report not attached, as no new data was generated. ***\r\n";
  head += "\r\n";
  return Send(s, head);
}

// One SMTP session that mails one recipient. 0 when the server took the
// mail, 3 when it did not, 1 when no socket could be had and 2 when the
// server could not be reached (both end the whole sending).
int MailOneRecipient(uint32_t address, const char* server, const Mail& m, const std::string& recipient) {
  StatusPrintf("Sending mail to %s", recipient.c_str());
  SleepTicks(50);
  StatusPrintf("Connecting to SMTP %s", server);
  SleepTicks(30);
  Session s;
  s.fd = ConnectIPv4(address, gSmtpPort);
  if (s.fd == -2) {
    PrintCatalogMessage(kMsgNoSocket);
    return 1;
  }
  if (s.fd < 0) {
    StatusPrintf("failed to connect to SMTP server %s", server);
    ShowMessage("failed to connect to SMTP server %s", server);
    return 2;
  }
  bool ok = ReadReply(s) / 100 == 2;
  PrintCatalogMessage(kMsgSendingHeaders);
  ok = ok && Command(s, "HELO localhost\r\n", 2);
  ok = ok && Command(s, "MAIL FROM: <" + m.from + ">\r\n", 2);
  ok = ok && Command(s, "RCPT TO:<" + recipient + ">\r\n", 2);
  ok = ok && Command(s, "DATA\r\n", 3);
  if (ok) {
    StatusPrintf("Sending email to %s", recipient.c_str());
    ok = SendMessage(s, m, recipient) && Command(s, ".\r\n", 2);
  }
  Send(s, "QUIT\r\n");
  ReadReply(s);
  CloseSocket(s.fd);
  int result = 0;
  if (ok) {
    PrintCatalogMessage(kMsgSentOk);
  } else {
    StatusPrintf("The mail to %s was not accepted", recipient.c_str());
    result = 3;
  }
  SleepTicks(50);
  return result;
}

}  // namespace

int SendSmtpMail(const char* recipients, const char* sender, const char* subject,
                 const char* body, const char* server, int attach, const char* zip_path) {
  Mail m{(sender && *sender) ? sender : default_sender, subject, body, attach, nullptr, zip_path, false};
  m.zip = OpenAttachment(attach, zip_path, &m.zip_too_large);
  struct ZipCloser {
    FILE*& f;
    ~ZipCloser() {
      if (f) std::fclose(f);
    }
  } closer{m.zip};

  const char* list = recipients ? recipients : "";
  if (strncasecmp(list, "mailto:", 7) == 0) list += 7;

  if (!server || !*server) {
    ShowStatus("No SMTP mail server defined");
    ShowMessageText("No SMTP mail server defined");
    return 1;
  }
  const uint32_t address = ResolveHostIPv4(server);
  if (!address) {
    StatusPrintf("%s server not found", server);
    return 1;
  }
  if (!UsableAddress(m.from)) {
    ShowMessage("The mail sender address is not usable");
    return 3;
  }

  int result = 0;
  const char* p = list;
  while (*p) {
    const std::string recipient = NextRecipient(&p);
    if (recipient.empty()) continue;
    if (!UsableAddress(recipient)) {
      ShowMessage("The mail recipient address is not usable");
      result = 3;
      continue;
    }
    const int sent = MailOneRecipient(address, server, m, recipient);
    if (sent == 1 || sent == 2) return sent;
    if (sent != 0) result = sent;
  }
  return result;
}
