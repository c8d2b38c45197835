#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/state.h"
#include "common/run_failures.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logformat.h"
#include "engine/inputs/logprobe.h"
#include "engine/reading/logsource.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Lines = std::vector<std::string>;

Lines ReadLines(const std::string& path, int64_t* size = nullptr) {
  Lines lines;
  auto reader = std::make_unique<LogReader>();
  LogSource* source = OpenLogSource(path.c_str(), size);
  EXPECT_NE(source, nullptr) << path;
  if (!source) return lines;
  LineFields fields;
  DetectLogFormat(fields, *reader, source, nullptr, path.c_str());
  while (ReadLogLine(*reader, reader->line, source, path.c_str())) lines.emplace_back(reader->line);
  CloseLogSource(source, path.c_str());
  return lines;
}

// Builds a zip archive of the given files (stored under their base names).
bool MakeZip(const std::string& archive, const std::vector<std::string>& members) {
  std::vector<std::string> argv = {
      "/usr/bin/python3", "-c",
      "import sys, zipfile, os\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    for m in sys.argv[2:]: z.write(m, os.path.basename(m))\n",
      archive};
  argv.insert(argv.end(), members.begin(), members.end());
  return RunProgram(argv).exit_code == 0;
}

std::string SampleLog(Lines* lines) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "10.0.0." + std::to_string(i % 250) +
                       " - - [26/Jun/2003:10:00:00 +0000] \"GET /page" + std::to_string(i) +
                       ".html HTTP/1.0\" 200 " + std::to_string(i * 7);
    lines->push_back(line);
    bytes += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  return bytes;
}

}  // namespace

TEST(LogSource, PlainGzipBzip2AndZipGiveTheSameLines) {
  TempDir dir;
  Lines expected;
  const std::string bytes = SampleLog(&expected);
  const std::string plain = dir.file("access.log");
  ASSERT_TRUE(WriteFile(plain, bytes));
  ASSERT_EQ(RunProgram({"gzip", "-k", plain}).exit_code, 0);
  ASSERT_EQ(RunProgram({"bzip2", "-k", plain}).exit_code, 0);
  ASSERT_TRUE(MakeZip(dir.file("access.zip"), {plain}));
  // A zip archive is found by its magic too, whatever its name.
  ASSERT_TRUE(WriteFile(dir.file("zipped.log"), ReadFile(dir.file("access.zip"))));

  for (const char* name : {"access.log", "access.log.gz", "access.log.bz2", "access.zip",
                           "zipped.log"}) {
    int64_t size = -1;
    EXPECT_EQ(ReadLines(dir.file(name), &size), expected) << name;
    // A bzip2 file without the size trailer of our own compression gives its file size.
    if (std::string(name) != "access.log.bz2") {
      EXPECT_EQ(size, static_cast<int64_t>(bytes.size())) << name;
    }
  }
}

TEST(LogSource, ZipMembersReadOneAfterAnother) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("one.log"), "a1\na2\n"));
  ASSERT_TRUE(WriteFile(dir.file("empty.log"), ""));
  ASSERT_TRUE(WriteFile(dir.file("two.log"), "b1\nb2"));
  ASSERT_TRUE(MakeZip(dir.file("logs.ZIP"),
                      {dir.file("one.log"), dir.file("empty.log"), dir.file("two.log")}));
  EXPECT_EQ(ReadLines(dir.file("logs.ZIP")), (Lines{"a1", "a2", "b1", "b2"}));
}

TEST(LogSource, KindComesFromTheContentNotFromAnInnerExtension) {
  TempDir dir;
  // ".zip" inside the name and ".bz2" at its end, but plain text inside.
  for (const char* name : {"site.zip.log", "plain.bz2"}) {
    ASSERT_TRUE(WriteFile(dir.file(name), "x1\nx2\n"));
    EXPECT_EQ(ReadLines(dir.file(name)), (Lines{"x1", "x2"})) << name;
  }
}

TEST(LogSource, OpenFailureNamesTheLogWithoutItsPassword) {
  TempDir dir;
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenLogSource(dir.file("missing.log").c_str(), nullptr), nullptr);
  EXPECT_EQ(OpenLogSource("ftp://user:secret@127.0.0.1:1/x.log", nullptr), nullptr);
  const std::string out = testing::internal::GetCapturedStderr();
  ClearRunFailures();
  EXPECT_NE(out.find("xvltx: cannot open log: " + dir.file("missing.log") + ": "), std::string::npos)
      << out;
  EXPECT_NE(out.find("No such file or directory"), std::string::npos) << out;
  EXPECT_NE(out.find("ftp://user:******@127.0.0.1:1/x.log"), std::string::npos) << out;
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
}

TEST(LogSource, FilesOfNonLogKindsAreRefused) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("setup.log"), std::string("MZ\x90\0rest of a program\n", 22)));
  ASSERT_TRUE(WriteFile(dir.file("archive.log"), "Rar!\x1a\x07\0"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenLogSource(dir.file("setup.log").c_str(), nullptr), nullptr);
  EXPECT_EQ(OpenLogSource(dir.file("archive.log").c_str(), nullptr), nullptr);
  const std::string out = testing::internal::GetCapturedStderr();
  ClearRunFailures();
  EXPECT_NE(out.find("xvltx: cannot open log: " + dir.file("archive.log") + ": "), std::string::npos)
      << out;
}

TEST(LogSource, NoneSourceReadsNothing) {
  char buffer[16];
  EXPECT_EQ(ReadLogSource(nullptr, "x", buffer, sizeof(buffer)), 0);
  CloseLogSource(nullptr, "x");
}

TEST(LogSource, PathChecks) {
  TempDir dir;
  EXPECT_EQ(StatLogPath("report.html"), 0);
  EXPECT_EQ(StatLogPath(dir.file("report.html").c_str()), 0);
  EXPECT_NE(StatLogPath(dir.file("missing/report.html").c_str()), 0);
}

// Each read compares the file's size with what was read: a cut seen by one
// read is told at the end even when the file has grown past the reading
// again with the same first bytes. A log that only grows is no change.
TEST(LogSource, ACutSeenByAnyReadIsToldAtTheEnd) {
  TempDir dir;
  const std::string path = dir.file("access.log");
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the first content\n";
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(WriteFile(path, text));
    LogSource* source = OpenLogSource(path.c_str(), nullptr);
    ASSERT_NE(source, nullptr);
    char buffer[4096];
    ASSERT_EQ(ReadLogSource(source, path.c_str(), buffer, sizeof buffer), 4096);
    if (cut) {
      ASSERT_EQ(truncate(path.c_str(), 0), 0);
      ReadLogSource(source, path.c_str(), buffer, sizeof buffer);  // may still give buffered bytes
    }
    ASSERT_TRUE(WriteFile(path, text + text));  // written again, longer, same start
    while (ReadLogSource(source, path.c_str(), buffer, sizeof buffer) > 0) {
    }
    int64_t readTo = 0, sizeNow = 0;
    EXPECT_EQ(LogSourceChanged(source, &readTo, &sizeNow), cut ? 1 : 0);
    EXPECT_EQ(sizeNow, static_cast<int64_t>(2 * text.size()));
    CloseLogSource(source, path.c_str());
  }
}

TEST(LogProbe, SizeFormatAndFailures) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), "#Version: 1.0\nline\n"));
  int format = -1, first = -1, fields = -1, compact = -1;
  EXPECT_EQ(ProbeLogFile(dir.file("a.log").c_str(), &format, &first, &fields, &compact), 19);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(fields, 0);
  EXPECT_EQ(compact, 0);
  EXPECT_EQ(LogFormatCode, 0);

  format = first = fields = -1;
  EXPECT_EQ(ProbeLogFile("ftp://host/x.log", &format, &first, &fields, nullptr), 0);
  EXPECT_EQ(format, 0);
  EXPECT_EQ(first, 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(ProbeLogFile(dir.file("none.log").c_str(), &format, nullptr, nullptr, nullptr), -1);
  // The probe is silent: the run tells about the log when it reads it.
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Cannot open log file"),
            std::string::npos);
}

TEST(LogProbe, FormatNames) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {{2, "Common"},       {3, "NCSA Extended"},   {12, "W3C"},
                        {22, "W3C"},         {21, "NetCache NetApp"}, {63, "WindowsMedia"},
                        {74, "Raptor Firewall"}, {77, "VTX XDB"},    {0, "[Unknown]"},
                        {8, "[Unknown]"},    {300, "[Unknown]"},      {0x1000 | 2, "Common"},
                        {0x1000 | 8, "[Unknown]"}};
  char buffer[32];
  for (const Case& c : cases) {
    EXPECT_STREQ(GetLogFormatName(c.code, buffer, sizeof(buffer)), c.name) << c.code;
  }
  DebugLevel = 1;
  EXPECT_STREQ(GetLogFormatName(0x1000 | 2, buffer, sizeof(buffer)), "Common Vhost");
  EXPECT_STREQ(GetLogFormatName(0x1000 | 8, buffer, sizeof(buffer)), "[Unknown]");
  DebugLevel = 0;
  char small[4];
  EXPECT_STREQ(GetLogFormatName(3, small, sizeof(small)), "NCS");
}
