/*
 * Checks the conversions between dotted text and 32-bit addresses in both directions. The strict
 * parser must use up the whole text, while the loose one accepts whatever follows a complete
 * address; both answer 0 for text they reject. Formatting is checked against fixed texts, a round
 * trip through the strict parser, and snprintf.
 */
#include "common/ipv4.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr uint32_t Bytes(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// An octet is kept modulo 256, so 300 becomes 44, and an empty part after the first counts as 0. A
// leading dot, a trailing space or a fifth part rejects the text.
TEST(IPv4, StrictParse) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10.0.0.1", Bytes(10, 0, 0, 1)},   {"192.168.1.2", Bytes(192, 168, 1, 2)},
      {"300.1.1.1", Bytes(44, 1, 1, 1)},  {"1..2.3", Bytes(1, 0, 2, 3)},
      {"1.2.3", 0},                        {"1.2.3.4.5", 0},
      {"1.2.3.4 ", 0},                     {"1.2. 3.4", 0},
      {".1.2.3", 0},                       {"a.1.2.3", 0},
      {"1.2.3.4:80", 0},                   {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIPv4(c.text), c.value) << c.text;
  EXPECT_EQ(ParseIPv4(nullptr), 0u);
}

// A port or log fields may follow the fourth octet, but four dotted parts are still required. 256
// wraps to 0 here as well.
TEST(IPv4, LooseParse) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10.1.2.3", Bytes(10, 1, 2, 3)},    {"10.1.2.3:80", Bytes(10, 1, 2, 3)},
      {"10.1.2.3 - -", Bytes(10, 1, 2, 3)}, {"256.1.2.3", Bytes(0, 1, 2, 3)},
      {"10.x", 0},                          {"host.example.com", 0},
      {"10.1.2", 0},                        {"10-1-2-3", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIPv4Loose(c.text), c.value) << c.text;
  EXPECT_EQ(ParseIPv4Loose(nullptr), 0u);
}

TEST(IPv4, Format) {
  char buf[kIPv4TextSize];
  EXPECT_STREQ(FormatIPv4(Bytes(10, 0, 0, 1), buf), "10.0.0.1");
  EXPECT_STREQ(FormatIPv4(0xFFFFFFFFu, buf), "255.255.255.255");
  EXPECT_EQ(FormatIPv4(1, nullptr), nullptr);
  EXPECT_EQ(ParseIPv4(FormatIPv4(Bytes(172, 16, 254, 3), buf)), Bytes(172, 16, 254, 3));

  // inet_addr gives network byte order, which FormatInAddr expects, unlike FormatIPv4. It returns
  // its argument unchanged, and the text goes to the buffer.
  in_addr_t sock = inet_addr("192.168.1.2");
  EXPECT_EQ(FormatInAddr(sock, buf), sock);
  EXPECT_STREQ(buf, "192.168.1.2");
}

TEST(IPv4, FormatMatchesPrintfForEveryOctetWidth) {
  // Covers one, two and three digits and the edges between them; 11 values in four places make
  // 14,641 addresses.
  const uint32_t octets[] = {0, 1, 9, 10, 42, 99, 100, 109, 199, 200, 255};
  char buf[kIPv4TextSize];
  char sockBuf[kIPv4TextSize];
  char expected[32];
  for (uint32_t a : octets)
    for (uint32_t b : octets)
      for (uint32_t c : octets)
        for (uint32_t d : octets) {
          std::snprintf(expected, sizeof expected, "%u.%u.%u.%u", a, b, c, d);
          ASSERT_STREQ(FormatIPv4(Bytes(a, b, c, d), buf), expected);
          // htonl turns the host-order value into the form FormatInAddr takes, so both functions
          // must give the same text.
          FormatInAddr(htonl(Bytes(a, b, c, d)), sockBuf);
          ASSERT_STREQ(sockBuf, expected);
        }
}

}  // namespace
