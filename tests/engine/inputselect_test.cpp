/*
 * Checks how the list of input logs is put in order before reading. FilterInputLogs probes each
 * name for its first date, drops repeated files and surplus databases with a warning, and rewrites
 * the list; the Filter helper returns what is left together with the captured warnings. The probe
 * shares the format globals with the real reading, so it must leave them clear. The last test
 * loads a damaged database directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/lists/domains.h"
#include "engine/inputs/input_select.h"
#include "engine/reading/logformat.h"
#include "formats_support.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The given day is on the first dated line, behind a comment that the probe has to pass over. The
// closing line is dated 28 December in each log, so ordering by the last date would not produce
// the expected lists.
std::string CommonLog(const std::string& day) {
  return "# a comment first\n1.2.3.4 - - [" + day +
         ":10:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n"
         "1.2.3.4 - - [28/Dec/2023:10:00:00 +0000] \"GET / HTTP/1.0\" 200 1\n";
}

// A file that reads as a statistics database: a gzip stream that begins with
// the database magic.
void WriteDatabase(const std::string& path) {
  static const char kBytes[] = "VXDB5.0\0\0\0\0\x01\x02\x03 binary";
  gzFile gz = gzopen(path.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  // The size comes from the array because the data holds zero bytes; strlen would stop after the
  // magic. The literal's own terminator is left out.
  gzwrite(gz, kBytes, sizeof(kBytes) - 1);
  gzclose(gz);
}

struct Filtered {
  std::vector<std::string> names;
  std::string output;
};

// The list is changed in place and the return value says how many leading entries remain, so
// nothing past that count is read. The pointers refer to the caller's strings, which must outlive
// the call.
Filtered Filter(const std::vector<std::string>& names, const char* database_path = nullptr) {
  std::vector<const char*> list;
  for (const std::string& n : names) list.push_back(n.c_str());
  testing::internal::CaptureStderr();
  const int count = FilterInputLogs(list.data(), static_cast<int>(list.size()), database_path);
  Filtered result;
  result.output = testing::internal::GetCapturedStderr();
  for (int i = 0; i < count; ++i) result.names.emplace_back(list[static_cast<size_t>(i)]);
  return result;
}

}  // namespace

TEST(InputSelection, FirstDatesOrderTheLogs) {
  FormatState state;
  TempDir dir;
  const std::string march = dir.file("march.log"), january = dir.file("january.log"),
                    february = dir.file("february.log"), also_january = dir.file("jan2.log");
  ASSERT_TRUE(WriteFile(march, CommonLog("01/Mar/2023")));
  ASSERT_TRUE(WriteFile(january, CommonLog("15/Jan/2023")));
  ASSERT_TRUE(WriteFile(february, CommonLog("10/Feb/2023")));
  ASSERT_TRUE(WriteFile(also_january, CommonLog("15/Jan/2023")));
  EXPECT_EQ(Filter({march, january, february}).names,
            (std::vector<std::string>{january, february, march}));
  // Equal first dates keep the list order.
  EXPECT_EQ(Filter({also_january, march, january}).names,
            (std::vector<std::string>{also_january, january, march}));
  EXPECT_EQ(Filter({january, march, also_january}).names,
            (std::vector<std::string>{january, also_january, march}));
  EXPECT_EQ(LogFormatCode, 0);  // probing leaves no format behind
}

// URLs and a file that cannot be opened have no first date. They move ahead of the dated log but
// keep their order among themselves, and are not sorted by name.
TEST(InputSelection, LogsWithoutDatesComeFirstInListOrder) {
  FormatState state;
  TempDir dir;
  const std::string dated = dir.file("dated.log");
  ASSERT_TRUE(WriteFile(dated, CommonLog("01/Mar/2023")));
  const std::string missing = dir.file("missing.log");
  const Filtered f = Filter({dated, "http://logs.example/b.log", missing, "ftp://logs.example/a.log"});
  EXPECT_EQ(f.names, (std::vector<std::string>{"http://logs.example/b.log", missing,
                                               "ftp://logs.example/a.log", dated}));
  // Told once, by the reading, not by the probe as well.
  EXPECT_EQ(f.output.find("Cannot open log file"), std::string::npos);
  EXPECT_EQ(Filter({"http://x.example/2.log", "http://x.example/1.log"}).names,
            (std::vector<std::string>{"http://x.example/2.log", "http://x.example/1.log"}));
  EXPECT_TRUE(Filter({}).names.empty());
}

// Files are compared by identity and not by content: log and other hold the same text and both
// stay. A symbolic link, a hard link, a path with "/./" and the plain name again each count as a
// repeat, and the name given first is kept.
TEST(InputSelection, ALogNamedTwiceIsReadOnce) {
  FormatState state;
  TempDir dir;
  const std::string log = dir.file("access.log"), other = dir.file("other.log"), link = dir.file("link.log"),
                    hard = dir.file("hard.log"), dotted = dir.path() + "/./access.log";
  ASSERT_TRUE(WriteFile(log, CommonLog("01/Mar/2023")));
  ASSERT_TRUE(WriteFile(other, CommonLog("01/Mar/2023")));
  ASSERT_EQ(symlink(log.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(other.c_str(), hard.c_str()), 0);
  const Filtered f = Filter({log, other, link, hard, dotted, log});
  EXPECT_EQ(f.names, (std::vector<std::string>{log, other}));
  const std::string warning = "xvltx: warning: log named twice: ";
  EXPECT_NE(f.output.find(warning + link + ": the same file as " + log + "; read once\n"), std::string::npos)
      << f.output;
  EXPECT_NE(f.output.find(warning + hard + ": the same file as " + other + "; read once\n"), std::string::npos);
  EXPECT_NE(f.output.find(warning + dotted + ": the same file as " + log), std::string::npos);
  size_t warnings = 0;
  for (size_t at = f.output.find(warning); at != std::string::npos; at = f.output.find(warning, at + 1)) ++warnings;
  // Six names less the two that are kept.
  EXPECT_EQ(warnings, 4u);
}

TEST(InputSelection, AtMostOneStatisticsDatabase) {
  FormatState state;
  TempDir dir;
  const std::string log = dir.file("access.log"), first = dir.file("one.vdb"),
                    second = dir.file("two.vdb");
  ASSERT_TRUE(WriteFile(log, CommonLog("01/Mar/2023")));
  WriteDatabase(first);
  WriteDatabase(second);

  // Named last, the database is read first.
  Filtered f = Filter({log, first});
  EXPECT_EQ(f.names, (std::vector<std::string>{first, log}));
  EXPECT_TRUE(f.output.empty());

  f = Filter({first, log, second});
  EXPECT_EQ(f.names, (std::vector<std::string>{first, log}));
  EXPECT_NE(f.output.find("xvltx: warning: Ignoring database file: " + second + ": "
                          "Only a single compact database may be reprocessed at a time."),
            std::string::npos);

  // A database path from the settings takes the single place, so even the first database in the
  // list is dropped.
  f = Filter({log, first}, "/data/main.vdb");
  EXPECT_EQ(f.names, (std::vector<std::string>{log}));
  EXPECT_NE(f.output.find("A compact database is already specified within your settings."),
            std::string::npos);

  gSettings.clustering_enabled = 1;
  f = Filter({first, log});
  EXPECT_EQ(f.names, (std::vector<std::string>{log}));
  EXPECT_NE(f.output.find("A compact database cannot be reprocessed when cluster analysis is enabled."),
            std::string::npos);
}

// The second database is the one reported. Its file is called "stats", and the notice shows it as
// "stats.vdb".
TEST(InputSelection, DatabaseNamesGetTheirExtensionInTheNotice) {
  FormatState state;
  TempDir dir;
  const std::string one = dir.file("one.vdb"), other = dir.file("stats");
  WriteDatabase(one);
  WriteDatabase(other);
  const Filtered f = Filter({one, other});
  EXPECT_NE(f.output.find(": " + other + ".vdb: "), std::string::npos);
}

TEST(InputSelection, ANewRunStartsWithTheUsersZeroByteSetting) {
  FormatState state;
  gSettings.ignorezerobyte = 1;
  // Stands for an override left by an earlier run; the filter call must clear it even when no file
  // is opened.
  KeepZeroByteHits();
  ASSERT_EQ(IgnoreZeroByteHits(), 0);
  Filter({"http://x.example/1.log"});
  EXPECT_EQ(IgnoreZeroByteHits(), 1);
}

// The file has the magic and a few more bytes, 22 in all, so reading breaks off within the first
// domain. The result must be null with no half-filled entry in DomainTable.
TEST(InputSelection, ADatabaseCutInsideItsFirstDomainLoadsNothing) {
  TempDir dir;
  const std::string db = dir.file("one.vdb");
  WriteDatabase(db);
  gzFile stream = gzopen(db.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  // Ownership of the stream passes to the loader even when it fails, so the test must not close it
  // again.
  EXPECT_EQ(LoadDatabaseDomains(stream), nullptr);  // the stream is closed
  EXPECT_EQ(DomainTable[0], nullptr);
  EXPECT_EQ(LoadDatabaseDomains(nullptr), nullptr);
}
