// A log read ahead on a thread of its own gives the reader exactly what a
// one-thread run reads: the same lines at the same positions, and damage
// told after the same lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/reading/linereader.h"
#include "engine/reading/logformat.h"
#include "engine/reading/logsource.h"
#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// What one read of a log yields. Two of these are compared field by field, except for ahead, which
// is meant to differ between one thread and four.
struct Reading {
  std::vector<std::string> lines;
  std::vector<int64_t> positions;  // after each line
  std::string damage;
  bool ahead = false;  // a read-ahead thread was seen at work
};

// Sets XVLTX_THREADS for the scope, as a run would see it.
class Threads {
 public:
  // The old value is copied into saved_ before setenv runs, because setenv may change the storage
  // that getenv points to.
  explicit Threads(int n) {
    const char* saved = getenv("XVLTX_THREADS");
    had_ = saved != nullptr;
    if (had_) saved_ = saved;
    setenv("XVLTX_THREADS", std::to_string(n).c_str(), 1);
  }
  ~Threads() {
    // had_ keeps a variable that was unset apart from one set to empty text, so the environment
    // ends as it began.
    if (had_) setenv("XVLTX_THREADS", saved_.c_str(), 1);
    else unsetenv("XVLTX_THREADS");
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// Appends to out, so a call after a resume continues the same Reading. A negative limit reads to
// the end; otherwise the limit is tested before ReadLogLine, so 50 takes no line beyond the
// fiftieth.
void ReadOn(LogReader& reader, LogSource* source, const std::string& path, Reading* out,
            int limit = -1) {
  while ((limit < 0 || limit-- > 0) && ReadLogLine(reader, reader.line, source, path.c_str())) {
    out->lines.emplace_back(reader.line);
    out->positions.push_back(reader.position);
    // Sampled after each line and never cleared, so one sighting is enough even if the thread has
    // finished by the last line.
    if (source->ahead) out->ahead = true;
  }
}

Reading ReadWithThreads(const std::string& path, int threads) {
  // Outlives the open, the reads and the close, so all of them run under the same setting.
  Threads scope(threads);
  Reading out;
  auto reader = std::make_unique<LogReader>();
  LogSource* source = OpenLogSource(path.c_str(), nullptr);
  EXPECT_NE(source, nullptr) << path;
  if (!source) return out;
  LineFields fields;
  DetectLogFormat(fields, *reader, source, nullptr, path.c_str());
  ReadOn(*reader, source, path, &out);
  out.damage = source->damage;
  CloseLogSource(source, path.c_str());
  return out;
}

// Several read-ahead blocks of text, a line long enough to be cut twice,
// CR LF ends here and there, and a last line without end.
std::string MakeLog() {
  std::string text;
  unsigned seed = 12345;
  // These lines stay under 200 bytes, so the log holds well over 15000 of them. The long line at
  // 9000 and the stop after 15000 lines in the resume test therefore both fall inside it.
  for (int i = 0; text.size() < 3500000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += "10.1." + std::to_string(seed % 256) + "." + std::to_string(i % 200) +
            " - - [26/Jun/2003:10:" + std::to_string(10 + i % 50) +
            ":00 +0000] \"GET /p" + std::to_string(seed % 100000) + ".html?q=" +
            std::string(seed % 90, 'a' + static_cast<char>(i % 26)) + " HTTP/1.0\" 200 " +
            std::to_string(i);
    if (i == 9000) text += std::string(25000, 'x');
    text += i % 7 == 0 ? "\r\n" : "\n";
  }
  return text + "10.9.9.9 - - [26/Jun/2003:11:00:00 +0000] \"GET /last HTTP/1.0\" 200 1";
}

}  // namespace

TEST(ReadAhead, EveryKindReadsAsOnOneThread) {
  TempDir dir;
  const std::string text = MakeLog();
  ASSERT_TRUE(WriteFile(dir.file("access.log"), text));
  ASSERT_EQ(RunProgram({"gzip", "-k", dir.file("access.log")}).exit_code, 0);
  ASSERT_EQ(RunProgram({"bzip2", "-k", dir.file("access.log")}).exit_code, 0);
  const std::string gz = ReadFile(dir.file("access.log.gz"));
  const std::string bz = ReadFile(dir.file("access.log.bz2"));
  ASSERT_TRUE(WriteFile(dir.file("cut.gz"), gz.substr(0, gz.size() / 2)));
  ASSERT_TRUE(WriteFile(dir.file("cut.bz2"), bz.substr(0, bz.size() / 2)));
  std::string broken = gz;
  // XOR with 0x55 flips four bits, so the middle byte surely differs while the file keeps its
  // length.
  broken[gz.size() / 2] = static_cast<char>(broken[gz.size() / 2] ^ 0x55);
  ASSERT_TRUE(WriteFile(dir.file("broken.gz"), broken));
  // The script's second archive stores the log uncompressed and turns the p of one GET /p past
  // byte 2000000 into a tilde. The text still reads as lines, and the stored checksum is what no
  // longer matches.
  const auto zipped = RunProgram(
      {"/usr/bin/python3", "-c",
       "import zipfile\n"
       "zipfile.ZipFile('access.zip','w',zipfile.ZIP_DEFLATED).write('access.log')\n"
       "zipfile.ZipFile('crc.zip','w',zipfile.ZIP_STORED).write('access.log')\n"
       "b=bytearray(open('crc.zip','rb').read()); i=b.find(b'GET /p', 2000000); b[i+5]=ord('~')\n"
       "open('crc.zip','wb').write(b)\n"},
      dir.path());
  ASSERT_EQ(zipped.exit_code, 0) << zipped.out;

  struct Case {
    const char* file;
    bool damaged;
  };
  const Case cases[] = {{"access.log", false}, {"access.log.gz", false}, {"access.log.bz2", false},
                        {"access.zip", false}, {"cut.gz", true},         {"broken.gz", true},
                        {"cut.bz2", true},     {"crc.zip", true}};
  for (const Case& c : cases) {
    const Reading one = ReadWithThreads(dir.file(c.file), 1);
    const Reading four = ReadWithThreads(dir.file(c.file), 4);
    EXPECT_FALSE(one.ahead) << c.file;
    EXPECT_TRUE(four.ahead) << c.file;
    EXPECT_EQ(four.lines.size(), one.lines.size()) << c.file;
    EXPECT_TRUE(four.lines == one.lines) << c.file;
    EXPECT_TRUE(four.positions == one.positions) << c.file;
    EXPECT_EQ(four.damage, one.damage) << c.file;
    EXPECT_EQ(!one.damage.empty(), c.damaged) << c.file << ": " << one.damage;
    if (!c.damaged) {
      // Positions count bytes of unpacked text, so a compressed log also ends at text.size().
      EXPECT_EQ(one.positions.back(), static_cast<int64_t>(text.size())) << c.file;
      EXPECT_EQ(one.lines.back(), "10.9.9.9 - - [26/Jun/2003:11:00:00 +0000] \"GET /last HTTP/1.0\" 200 1");
    }
  }
}

// A log closed half read stops its thread; one resumed at its end, or
// while its thread may still read, reads on with what was appended since.
TEST(ReadAhead, ClosedHalfReadOrResumedLikeOneThread) {
  TempDir dir;
  const std::string path = dir.file("grow.log");
  // The added newline ends the last line; without it the appended "d 4" would run on into that
  // line.
  const std::string text = MakeLog() + "\n";
  for (int stop_after : {50, -1, 15000}) {
    Reading runs[2];
    for (int threads : {1, 4}) {
      Threads scope(threads);
      Reading& got = runs[threads == 1 ? 0 : 1];
      // Written anew for each run, because the run before may have appended to the file.
      ASSERT_TRUE(WriteFile(path, text));
      auto reader = std::make_unique<LogReader>();
      LogSource* source = OpenLogSource(path.c_str(), nullptr);
      ASSERT_NE(source, nullptr);
      LineFields fields;
      DetectLogFormat(fields, *reader, source, nullptr, path.c_str());
      ReadOn(*reader, source, path, &got, stop_after);
      if (stop_after != 50) {  // 50: closed half read
        {
          std::ofstream more(path, std::ios::binary | std::ios::app);
          more << "d 4\ne";
        }
        // The block above has closed the stream, so the appended bytes are in the file before the
        // source resumes.
        ResumeLogSource(source);
        ReadOn(*reader, source, path, &got);
        ASSERT_GE(got.lines.size(), 2u);
        EXPECT_EQ(got.lines.back(), "e") << threads << " threads, resumed after " << stop_after;
      }
      CloseLogSource(source, path.c_str());
    }
    EXPECT_TRUE(runs[1].ahead || stop_after == 50) << stop_after;
    EXPECT_TRUE(runs[0].lines == runs[1].lines) << stop_after;
    EXPECT_TRUE(runs[0].positions == runs[1].positions) << stop_after;
  }
}
