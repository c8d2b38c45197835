/*
 * Checks how log files are recognised and measured: by their first bytes, by the size stored at
 * the end of compressed files, and by plain file size. The fixture makes one 5000-byte text, and
 * the tests compress it with the real tools or zlib, or write small hand-made files where a marker
 * or trailer must have exact bytes. GetLogDataSize is compared with the format-specific functions,
 * since it has to give the uncompressed size when one is stored. Missing files and null names give
 * 0 rather than an error.
 */
#include "common/files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "support/test_support.h"

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds binary content byte by byte, so zero bytes are kept, where a string made from a literal
// would end at the first one.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

class FilesTest : public ::testing::Test {
 protected:
  // A text of a known size, compressed by the real gzip and bzip2 tools.
  void SetUp() override {
    plain_ = dir_.file("access.log");
    content_.assign(5000, 'x');
    // A newline at every fiftieth position, starting at 0, replaces an 'x' and so leaves the size
    // at 5000.
    for (size_t i = 0; i < content_.size(); i += 50) content_[i] = '\n';
    ASSERT_TRUE(WriteFile(plain_, content_));
  }
  // Each tool gets its own copy, c_gzip or c_bzip2, so one test can use both results and plain_
  // stays as it was. -k keeps the input and -f overwrites an earlier result. Checks are EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::string Compress(const char* tool) {
    std::string copy = dir_.file(std::string("c_") + tool);
    EXPECT_TRUE(WriteFile(copy, content_));
    auto r = RunProgram({tool, "-k", "-f", copy});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return copy + (std::string(tool) == "gzip" ? ".gz" : ".bz2");
  }
  TempDir dir_;
  std::string plain_;
  std::string content_;
};

TEST_F(FilesTest, SniffsKindsFromFirstBytes) {
  std::string gz = Compress("gzip");
  std::string bz = Compress("bzip2");

  EXPECT_EQ(IsGzipFile(gz.c_str()), 1);
  EXPECT_EQ(IsGzipFile(bz.c_str()), 0);
  EXPECT_EQ(IsBzip2File(bz.c_str()), 1);
  EXPECT_EQ(IsBzip2File(gz.c_str()), 0);
  EXPECT_EQ(IsGzipFile(dir_.file("missing").c_str()), 0);
  EXPECT_EQ(IsGzipFile(nullptr), 0);
}

TEST_F(FilesTest, LogDataSizeIsUncompressedSize) {
  std::string gz = Compress("gzip");
  std::string bz = Compress("bzip2");
  EXPECT_EQ(GetLogDataSize(plain_.c_str()), 5000);
  EXPECT_EQ(GetLogDataSize(gz.c_str()), 5000);
  // A .bz2 file from elsewhere has no size trailer: its own size counts.
  int64_t bzSize = static_cast<int64_t>(ReadFile(bz).size());
  EXPECT_EQ(GetLogDataSize(bz.c_str()), bzSize);
  // Our own compression appends a zero word and the size, big-endian.
  ASSERT_TRUE(WriteFile(bz, ReadFile(bz) + Bytes({0, 0, 0, 0, 0, 0, 0x13, 0x88})));
  // 0x13 0x88 is 19 * 256 + 136 = 5000. bzSize was taken before these eight bytes were added, so
  // the two expectations cover the same file without and with the trailer.
  EXPECT_EQ(GetBzip2OrigSize(bz.c_str()), 5000);
  EXPECT_EQ(GetLogDataSize(bz.c_str()), 5000);

  EXPECT_EQ(GetLogDataSize(nullptr), 0);
  EXPECT_EQ(GetLogDataSize(""), 0);
  EXPECT_EQ(GetLogDataSize(dir_.file("missing").c_str()), 0);
  EXPECT_EQ(GetFileSize64(plain_.c_str()), 5000);
}

TEST_F(FilesTest, GzipSizeFromZlibStreamAndLargeTrailer) {
  std::string gz = dir_.file("z.gz");
  gzFile g = gzopen(gz.c_str(), "wb6");
  ASSERT_NE(g, nullptr);
  gzwrite(g, content_.data(), static_cast<unsigned>(content_.size()));
  // Closing flushes the data and writes the gzip trailer; the size cannot be read from the file
  // before that.
  gzclose(g);
  EXPECT_EQ(GetGzipISize(gz.c_str()), 5000);

  // ISIZE of 2^31 + 1 is reported as the largest int.
  std::string big = dir_.file("big.gz");
  // The last four bytes are little-endian, so 1, 0, 0, 0x80 is 0x80000001, one more than 2^31. The
  // leading 0x1F 0x8B lets GetLogDataSize take the file for gzip.
  ASSERT_TRUE(WriteFile(big, Bytes({0x1F, 0x8B, 8, 0, 1, 0, 0, 0x80})));
  EXPECT_EQ(GetGzipISize(big.c_str()), 2147483647);
  EXPECT_EQ(GetLogDataSize(big.c_str()), 2147483647);

  std::string tiny = dir_.file("tiny.gz");  // shorter than the trailer
  ASSERT_TRUE(WriteFile(tiny, Bytes({0x1F, 0x8B})));
  EXPECT_EQ(GetGzipISize(tiny.c_str()), 0);
}

TEST_F(FilesTest, StreamSizeRewinds) {
  FILE* f = std::fopen(plain_.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Moves the position to 1, so the test shows that the size is counted from the start and that
  // the stream ends at 0, not where it was.
  std::fgetc(f);
  EXPECT_EQ(GetStreamSize(f), 5000);
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}

TEST_F(FilesTest, DescribesNonLogFiles) {
  // Markers may stand past the start, as "StuffIt" does at offset 3, and the BinHex sentence wins
  // over a leading "MZ".
  struct Case {
    std::string bytes;
    const char* kind;
  } cases[] = {
      {"xx StuffIt (c)1997 ...", "Stuffit Archive"},
      {"(This file must be converted with BinHex 4.0)", "Mac BINHEX"},
      {"MZ and (This file must be converted with BinHex 4.0)", "Mac BINHEX"},
      {"MZ\x90\x00", "Windows Executable"},
      {Bytes({0xFF, 0xFB, 0x90, 0x64}), "MP3"},
      {Bytes({0xED, 0xAB, 0xEE, 0xDB, 3, 0}), "Linux RPM"},
      {Bytes({0x52, 0x61, 0x72, 0x21, 0x1A}), "RAR Archive"},
  };
  char kind[kArchiveTypeSize];
  for (const Case& c : cases) {
    std::string path = dir_.file("sample");
    ASSERT_TRUE(WriteFile(path, c.bytes));
    EXPECT_EQ(DescribeArchiveType(path.c_str(), kind), 1) << c.kind;
    EXPECT_STREQ(kind, c.kind);
  }
  // Text beyond the first 80 bytes is not looked at.
  std::string late = dir_.file("late");
  // The marker starts at offset 80, the first position outside the examined range.
  ASSERT_TRUE(WriteFile(late, std::string(80, ' ') + "StuffIt (c)"));
  EXPECT_EQ(DescribeArchiveType(late.c_str(), kind), 0);
  EXPECT_EQ(DescribeArchiveType(plain_.c_str(), kind), 0);
  EXPECT_EQ(DescribeArchiveType(dir_.file("missing").c_str(), kind), 0);
}

TEST_F(FilesTest, ReadWholeFiles) {
  char buf[100];
  // The read fills the whole buffer and leaves no room for a NUL, so the string below is built
  // with an explicit length.
  EXPECT_EQ(ReadFileBytes(plain_.c_str(), buf, sizeof buf), sizeof buf);
  EXPECT_EQ(std::string(buf, 100), content_.substr(0, 100));
  EXPECT_EQ(ReadFileBytes(dir_.file("missing").c_str(), buf, sizeof buf), 0u);
}

}  // namespace
