#include "common/url.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(IsUrl, SchemesAndShortcutsAndTheRememberedAnswer) {
  const char* http = "HTTP://example.com/log";
  const char* shortcut = "remote.URL";
  EXPECT_EQ(IsUrl(http), http);
  EXPECT_EQ(IsUrl(nullptr), http);
  EXPECT_EQ(IsUrl("ftp:x"), std::string("ftp:x"));
  EXPECT_EQ(IsUrl(shortcut), shortcut);
  EXPECT_EQ(IsUrl("access.log"), nullptr);
  EXPECT_EQ(IsUrl(nullptr), nullptr);
  EXPECT_EQ(IsUrl("a.url.log"), nullptr);  // only the last '.'-part counts
}

TEST(SplitFtpUrl, Parts) {
  struct {
    const char* url;
    const char* host;
    const char* user;
    const char* password;
    const char* path;
  } cases[] = {
      {"ftp://bob:secret@h/logs/a.log", "h", "bob", "secret", "/logs/a.log"},
      {"ftp://bob@h/logs/a.log", "h", "bob", "", "/logs/a.log"},
      {"ftp://h/logs/a.log", "h", "", "", "/logs/a.log"},
      {"ftp://h.example.com", "h.example.com", "", "", ""},
      {"ftp://bob:p@ss@h/x", "h", "bob", "p@ss", "/x"},     // the last '@' counts
      {"ftp://bob:p/w@h/x", "h", "bob", "p/w", "/x"},       // '/' in a password
      {"ftp://bob@h:2121/x", "h:2121", "bob", "", "/x"},    // a port is no password
      {"ftp://bob:a/b@c@h/x.log", "h", "bob", "a/b@c", "/x.log"},
  };
  for (const auto& c : cases) {
    std::string host = "old", user = "old", password = "old", path = "old";
    ASSERT_EQ(SplitFtpUrl(c.url, host, user, password, path), 1) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(password, c.password) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }
  std::string host = "keep", user, password, path;
  EXPECT_EQ(SplitFtpUrl("access.log", host, user, password, path), 0);
  EXPECT_EQ(host, "keep");
}

TEST(JoinFtpUrl, RoundTripAndSeparators) {
  std::string d = "ftp://";
  JoinFtpUrl(d, "h", "bob", "", "logs/a.log");
  EXPECT_EQ(d, "ftp://bob@h/logs/a.log");
  d = "ftp://";
  JoinFtpUrl(d, "h", "", "pw", "/x");
  EXPECT_EQ(d, "ftp://h/x");

  const char* url = "ftp://bob:secret@h/logs/a.log";
  std::string host, user, password, path;
  ASSERT_EQ(SplitFtpUrl(url, host, user, password, path), 1);
  d = "ftp://";
  JoinFtpUrl(d, host.c_str(), user.c_str(), password.c_str(), path.c_str());
  EXPECT_EQ(d, url);
}

// The password runs from the user name's ':' to the last '@' a host
// follows, whatever it holds; the same for one address or many in a text.
TEST(MaskUrlPassword, MasksTheWholePasswordWhateverItHolds) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ftp://bob:secret@h/a.log", "ftp://bob:******@h/a.log"},
      {"ftp://bob:a/b@h/a.log", "ftp://bob:***@h/a.log"},
      {"ftp://bob:a/b@c:d@h:21/x", "ftp://bob:*******@h:21/x"},
      {"ftp://bob:p@ss@h/a.log", "ftp://bob:****@h/a.log"},
      // An '@' in the path may end a password too: more is masked, never less.
      {"ftp://bob:pw@h/a@b.log", "ftp://bob:******@b.log"},
      {"ftp://bob:pa,ss@h/a.log", "ftp://bob:*****@h/a.log"},
      {"http://h:8080/a", "http://h:8080/a"},  // a port is no password
      {"ftp://h/a.log", "ftp://h/a.log"},
      {"access.log:x", "access.log:x"},  // not a URL
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    EXPECT_STREQ(MaskUrlPassword(s.data()), c.out) << c.in;
  }
  EXPECT_EQ(MaskedUrlText("upload to ftp://u:a/b@h/r failed; logs ftp://v:x y@g.example/l: refused", "****"),
            "upload to ftp://u:****@h/r failed; logs ftp://v:****@g.example/l: refused");
}

TEST(JoinUrl, ExactlyOneSlash) {
  struct {
    const char* base;
    const char* path;
    const char* out;
  } cases[] = {
      {"/dir/", "/a.html", "/dir/a.html"},
      {"/dir", "a.html", "/dir/a.html"},
      {"/dir/", "a.html", "/dir/a.html"},
      {"/dir", "/a.html", "/dir/a.html"},
      {"http://site", "http://other/x", "http://other/x"},
      {"", "a.html", "a.html"},
      {"http://site/", "", "http://site/"},
  };
  char buf[64];
  for (const auto& c : cases) {
    EXPECT_STREQ(JoinUrl(buf, sizeof buf, c.base, c.path), c.out) << c.base << " + " << c.path;
  }
  char small[6];
  EXPECT_STREQ(JoinUrl(small, sizeof small, "/dir", "a.html"), "/dir/");
}

// Every buffer size cuts the joined text exactly where snprintf would.
TEST(JoinUrl, CutsAsSnprintfAtEverySize) {
  struct {
    const char* base;
    const char* path;
    const char* format;  // how snprintf joins them
    int skip;            // leading characters of path left out
  } cases[] = {
      {"/dir/", "/a.html", "%s%s", 1},  {"/dir", "a.html", "%s/%s", 0},
      {"/dir/", "a.html", "%s%s", 0},   {"/dir", "/a.html", "%s%s", 0},
      {"http://s", "ftp://o/x", "%.0s%s", 0}, {"", "a.html", "%.0s%s", 0},
      {"http://site/", "", "%s%s", 0},
  };
  for (const auto& c : cases) {
    for (size_t size = 1; size <= 24; ++size) {
      char want[32];
      char got[32];
      std::memset(got, 'x', sizeof got);
      std::snprintf(want, size, c.format, c.base, c.path + c.skip);
      JoinUrl(got, size, c.base, c.path);
      EXPECT_STREQ(got, want) << c.base << " + " << c.path << " in " << size;
      EXPECT_EQ(got[size], 'x') << "wrote past " << size;
    }
  }
}

}  // namespace

TEST(SiteOrWebAddress, OnlyPathsAndAbsoluteWebAddresses) {
  struct Case {
    const char* value;
    bool address;
  } cases[] = {
      {"/index.html", true},         {"/", true},
      {"http://example.com/", true}, {"HTTPS://example.com/a", true},
      {"ftp://files.example/x", true}, {"*", false},
      {"mstshash", false},           {"api.ipify.org/", false},
      {"1, 2", false},               {"example.net/page", false},
      {"//evil.example/", false},    {"http:///x", false},
      {"javascript:alert(1)", false}, {"", false},
      {"http://127.0.0.1:911/", false}, {"http://localhost/x", false},
      {"https://LOCALHOST:8443", false}, {"http://u:p@127.9.0.1/", false},
      {"http://[::1]:80/", false},    {"http://127.example.com/", true},
      {"http://localhost.example/", true},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSiteOrWebAddress(c.value), c.address) << (c.value ? c.value : "null");
}
