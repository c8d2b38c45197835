// Reading a log in blocks on several threads counts every line exactly as
// the one-thread run does: the same lines, the same totals, and every list
// with the same entries in the same order (the order of first sight, so a
// block counted out of log order would show).
#include <gtest/gtest.h>

#include <string>

#include "engine/run/process.h"
#include "log_runs.h"

namespace {

// A combined line of a visitor over a few days, URLs, referrers and agents.
std::string Line(int i, const char* end = "\n") {
  static const char* const kAgents[] = {"Mozilla/5.0 (Windows NT 10.0) Firefox/118.0", "curl/8",
                                        "Googlebot/2.1 (+http://www.google.com/bot.html)", "odd agent"};
  static const char* const kReferrers[] = {"-", "http://www.google.com/search?q=blue+shoes",
                                           "http://example.org/links.html", ""};
  static const int kStatus[] = {200, 200, 304, 404, 200, 500};
  const int day = 1 + i / 700;
  std::string text = "10.0." + std::to_string(i % 7) + "." + std::to_string(i % 53) + " - - [";
  text += (day < 10 ? "0" : "") + std::to_string(day) + "/Nov/2026:" + std::to_string(10 + i % 13) + ":0" +
          std::to_string(i % 10) + ":1" + std::to_string(i % 10) + " +0000] \"GET /d" + std::to_string(i % 5) +
          "/p" + std::to_string(i % 97) + (i % 3 ? ".html" : ".zip") + " HTTP/1.1\" " +
          std::to_string(kStatus[i % 6]) + " " + std::to_string(100 + i) + " \"" + kReferrers[i % 4] + "\" \"" +
          kAgents[i % 4] + "\"";
  return text + end;
}

std::string Lines(int first, int n, const char* end = "\n") {
  std::string text;
  for (int i = first; i < first + n; ++i) text += Line(i, end);
  return text;
}

class BlockReading : public ::testing::Test {
 protected:
  std::string Count(const std::string& log, int threads, int64_t* inBlocks) {
    return runs_.Count(log, threads, inBlocks);
  }

  logruns::LogRuns runs_;
};

}  // namespace

TEST_F(BlockReading, CountsEveryLineAsOneThreadDoes) {
  const std::string huge = "10.1.1.1 - - [03/Nov/2026:10:00:00 +0000] \"GET /" + std::string(25000, 'x') +
                           " HTTP/1.1\" 200 5 \"-\" \"curl/8\"\n";
  struct Case {
    const char* name;
    std::string log;
    int64_t lines;
  };
  const Case cases[] = {
      // More than a read of the log: lines cross the reader's refills too.
      {"lines across block edges", Lines(0, 4000), 4000},
      {"last line without its end", Lines(0, 300) + Line(300, ""), 301},
      {"CRLF ends and blank lines", Lines(0, 300, "\r\n") + "\r\n\n" + Lines(300, 200, "\r\n"), 500},
      // Dropped whole: one line read and rejected, on either path.
      {"a block of one huge line", Lines(0, 100) + huge + Lines(100, 100), 201},
      {"a header line between blocks", Lines(0, 400) + "#comment: a header line\n" + Lines(400, 400), 801},
      {"bad lines and impossible dates",
       Lines(0, 200) + "garbage line\n" +
           "10.1.1.1 - - [31/Feb/2026:10:00:00 +0000] \"GET / HTTP/1.1\" 200 5 \"-\" \"curl/8\"\n" + Lines(200, 200),
       402},
  };
  for (const Case& c : cases) {
    int64_t oneInBlocks = 0, manyInBlocks = 0;
    const std::string one = Count(c.log, 1, &oneInBlocks);
    const std::string many = Count(c.log, 8, &manyInBlocks);
    EXPECT_EQ(oneInBlocks, 0) << c.name;
    EXPECT_GT(manyInBlocks, c.lines / 2) << c.name;
    EXPECT_EQ(gRunCounters.lines_read, c.lines) << c.name;
    EXPECT_EQ(one, many) << c.name;
  }
}

// A log the blocks cannot read alone (W3C, whose header lines say how to
// read the lines after them) keeps the plain path and the same counts.
TEST_F(BlockReading, OtherFormatsKeepThePlainPath) {
  const std::string log =
      "#Software: Microsoft Internet Information Server 4.0\n#Version: 1.0\n"
      "#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
      "2026-11-02 10:00:00 10.0.0.1 GET /a.html 200 100\n2026-11-02 10:00:01 10.0.0.2 GET /b.html 404 10\n";
  int64_t oneInBlocks = 0, manyInBlocks = 0;
  const std::string one = Count(log, 1, &oneInBlocks);
  const std::string many = Count(log, 8, &manyInBlocks);
  EXPECT_EQ(manyInBlocks, 0);
  EXPECT_EQ(one, many);
  EXPECT_NE(one.find("hits 2 "), std::string::npos) << one;
}
