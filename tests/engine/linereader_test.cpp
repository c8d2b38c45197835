#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "engine/run/process.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct ReadResult {
  std::vector<std::string> lines;
  int64_t position = 0;
};

// Opens the log, optionally runs format detection first, then reads every line.
ReadResult ReadAll(const std::string& path, bool detect = false) {
  ReadResult result;
  auto reader = std::make_unique<LogReader>();
  LogSource* source = OpenLogSource(path.c_str(), nullptr);
  EXPECT_NE(source, nullptr) << path;
  if (!source) return result;
  ReadLogLine(*reader, nullptr, source, path.c_str());
  LineFields fields;
  if (detect) DetectLogFormat(fields, *reader, source, nullptr, path.c_str());
  while (ReadLogLine(*reader, reader->line, source, path.c_str())) {
    result.lines.emplace_back(reader->line);
  }
  result.position = reader->position;
  CloseLogSource(source, path.c_str());
  return result;
}

ReadResult ReadAllOf(const std::string& bytes, bool detect = false) {
  TempDir dir;
  const std::string path = dir.file("access.log");
  EXPECT_TRUE(WriteFile(path, bytes));
  return ReadAll(path, detect);
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(LineReader, LineEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"LF", "a b\ncd\n", {"a b", "cd"}},
      {"CRLF", "a b\r\ncd\r\n", {"a b", "cd"}},
      {"CR", "a b\rcd\r", {"a b", "cd"}},
      {"mixed", "a\r\nb\nc\rd\n", {"a", "b", "c", "d"}},
      {"blank lines go with the end before them", "a\n\n\r\n\nb\n", {"a", "b"}},
      {"last line without end", "a\nlast", {"a", "last"}},
      {"single line without end", "only", {"only"}},
      {"empty log", "", {}},
      {"leading blank line", "\nx\n", {"", "x"}},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadAllOf(c.bytes);
    EXPECT_EQ(r.lines, c.lines) << c.name;
    EXPECT_EQ(r.position, static_cast<int64_t>(c.bytes.size())) << c.name;
  }
}

// A line longer than the buffer is dropped whole with its line ends and
// counted once as a rejected line: no tail of it is ever a line (a client
// could choose a whole forged hit there). Also at the end of the log, and
// never during format detection, whose lines are read again.
TEST(LineReader, LongLineIsDroppedWholeAndCountedOnce) {
  std::string longline(10240, 'x');
  const std::string forged = "6.6.6.6 - - [10/Mar/2026:10:00:00 +0000] \"GET /forged HTTP/1.0\" 200 1";
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
    int dropped;
  } cases[] = {
      {"forged tail", "a\n" + longline + forged + "\r\nnext\n", {"a", "next"}, 1},
      {"one over the limit", longline + "\nnext", {"next"}, 1},
      {"ten megabytes", std::string(10 << 20, 'y') + "\n" + longline + "z\nlast\n", {"last"}, 2},
      {"at the end without line end", "a\n" + longline + forged, {"a"}, 1},
  };
  for (const Case& c : cases) {
    for (const bool detect : {false, true}) {
      gRunCounters = RunCounters{};
      const ReadResult r = ReadAllOf(c.bytes, detect);
      EXPECT_EQ(r.lines, c.lines) << c.name;
      EXPECT_EQ(r.position, static_cast<int64_t>(c.bytes.size())) << c.name;
      EXPECT_EQ(gRunCounters.unrecognised_lines, c.dropped) << c.name << " detect " << detect;
      EXPECT_EQ(gRunCounters.lines_read, c.dropped) << c.name;
    }
  }
  gRunCounters = RunCounters{};
}

// A NUL byte costs its line alone, counted once as rejected: a hole of NULs
// at the start or inside a log, a NUL in the first line, in the last line
// without end, and in a line cut across refills.
TEST(LineReader, ALineWithANulIsDroppedAndCountedOnce) {
  using namespace std::string_literals;
  // 87 lines of 9,000 bytes: the next line crosses the first refill (786,432).
  std::string before;
  for (int i = 0; i < 87; ++i) before += std::string(9000, 'b') + "\n";
  Lines beforeLines(87, std::string(9000, 'b'));
  auto with = [&beforeLines](std::initializer_list<std::string> more) {
    Lines all = beforeLines;
    all.insert(all.end(), more);
    return all;
  };
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
    int dropped;
  } cases[] = {
      {"hole at the start", std::string(5000, '\0') + "first\nsecond\n", {"second"}, 1},
      {"hole inside", "a\n" + std::string(5000, '\0') + "\nb\n", {"a", "b"}, 1},
      {"in the first line", "fi\0rst\nsecond\nthird\n"s, {"second", "third"}, 1},
      {"last line without end", "a\nb\0"s, {"a"}, 1},
      {"behind a refill", before + std::string(5000, 'c') + "\0tail\nc\n"s, with({"c"}), 1},
      {"before a refill", before + std::string(3000, 'c') + "\0"s + std::string(2000, 'c') + "\nc\n", with({"c"}), 1},
      {"none", "a\nb\n", {"a", "b"}, 0},
  };
  for (const Case& c : cases) {
    for (const bool detect : {false, true}) {
      gRunCounters = RunCounters{};
      const ReadResult r = ReadAllOf(c.bytes, detect);
      EXPECT_EQ(r.lines, c.lines) << c.name;
      EXPECT_EQ(r.position, static_cast<int64_t>(c.bytes.size())) << c.name;
      EXPECT_EQ(gRunCounters.unrecognised_lines, c.dropped) << c.name << " detect " << detect;
    }
  }
  gRunCounters = RunCounters{};
}

TEST(LineReader, LineOfExactlyTheLimitEndsNormally) {
  const std::string full(10239, 'x');
  const ReadResult r = ReadAllOf(full + "\r\nnext");
  EXPECT_EQ(r.lines, (Lines{full, "next"}));
}

TEST(LineReader, DetectionReplaysEveryLineOnceAcrossRefills) {
  // 150 lines of 9,000 bytes: the 100 lines of look-ahead cross a refill
  // (786,432 bytes), and the rest of the log comes after the replay.
  Lines expected;
  std::string bytes;
  for (int i = 0; i < 150; ++i) {
    std::string line = std::to_string(i) + ":" + std::string(9000, static_cast<char>('a' + i % 26));
    bytes += line + (i % 2 ? "\r\n" : "\n");
    expected.push_back(line);
  }
  const ReadResult r = ReadAllOf(bytes, /*detect=*/true);
  EXPECT_EQ(LogFormatCode, 0);
  ASSERT_EQ(r.lines.size(), expected.size());
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.position, static_cast<int64_t>(bytes.size()));
}

TEST(LineReader, CrsFirstSeenInALaterRefillStillEndLines) {
  // LF-only lines up to two bytes before the first refill's end (786,432
  // bytes), then lines ended by CRs, the first of them straddling the
  // refill: a block without a CR must not make a later one's CRs part of a
  // line. Read plain and after detection.
  constexpr size_t kRefill = 786432;
  Lines expected;
  std::string bytes;
  while (bytes.size() + 1000 <= kRefill - 2) {
    expected.push_back(std::string(999, 'x'));
    bytes += expected.back() + "\n";
  }
  expected.push_back(std::string(kRefill - 2 - bytes.size() - 1, 'y'));
  bytes += expected.back() + "\n";
  ASSERT_EQ(bytes.size(), kRefill - 2);
  for (int i = 0; i < 20; ++i) {
    std::string line = "cr" + std::to_string(i);
    bytes += line + (i % 3 == 2 ? "\r\n" : "\r");
    expected.push_back(line);
  }
  for (bool detect : {false, true}) {
    const ReadResult r = ReadAllOf(bytes, detect);
    EXPECT_EQ(r.lines, expected) << detect;
    EXPECT_EQ(r.position, static_cast<int64_t>(bytes.size())) << detect;
  }
}

TEST(LineReader, DetectionStopsWhenItsBufferIsFullAndLosesNothing) {
  // A run of line ends longer than the block buffer during detection.
  const std::string bytes = "first\n" + std::string(5 * 1024 * 1024, '\n') + "second\n";
  const ReadResult r = ReadAllOf(bytes, /*detect=*/true);
  EXPECT_EQ(r.lines, (Lines{"first", "second"}));
  EXPECT_EQ(r.position, static_cast<int64_t>(bytes.size()));
}

TEST(LineReader, CommentHeaderIsReadFromTheFirstLineAfterDetection) {
  std::string bytes;
  Lines expected;
  for (int i = 0; i < 120; ++i) {
    expected.push_back("#Comment " + std::to_string(i));
    bytes += expected.back() + "\n";
  }
  expected.push_back("data");
  bytes += "data\n";
  const ReadResult r = ReadAllOf(bytes, /*detect=*/true);
  EXPECT_EQ(r.lines, expected);
}

TEST(LineReader, DetectionWithTheRunReaderResetsPosition) {
  TempDir dir;
  const std::string path = dir.file("a.log");
  ASSERT_TRUE(WriteFile(path, "l1\nl2\nl3\n"));
  LogSource* source = OpenLogSource(path.c_str(), nullptr);
  ASSERT_NE(source, nullptr);
  LogEntry entry;
  LineFields fields;
  EXPECT_EQ(DetectLogFormat(fields, source, &entry, path.c_str()), 1);
  EXPECT_EQ(GetLogReadPosition(), 0);
  char* line = MainLogReader.line;
  ASSERT_EQ(ReadLogLine(line, source, path.c_str()), 1);
  EXPECT_STREQ(line, "l1");
  EXPECT_EQ(GetLogReadPosition(), 3);
  CloseLogSource(source, path.c_str());
}
