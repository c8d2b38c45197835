#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/checked_output.h"
#include "common/written_files.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

void Open(const std::string& path, const char* mode) {
  FILE* f = OpenOutputFile(path.c_str(), mode);
  ASSERT_NE(f, nullptr) << path << " " << mode;
  std::fclose(f);
}

}  // namespace

TEST(WrittenFiles, RecordsEachWrittenPathOnceNewestFirst) {
  TempDir dir;
  StartWrittenFileList();
  Open(dir.file("a.html"), "w");
  Open(dir.file("b.gif"), "wb");
  Open(dir.file("A.HTML"), "w");  // the same path in capitals on a case-blind list
  Open(dir.file("a.html"), "a");
  Open(dir.file("c.csv"), "w+");
  EXPECT_EQ(CountWrittenFiles(), 3);
  EXPECT_EQ(GetWrittenFile(1), dir.file("c.csv"));
  EXPECT_EQ(GetWrittenFile(2), dir.file("b.gif"));
  EXPECT_EQ(GetWrittenFile(3), dir.file("a.html"));
  EXPECT_EQ(GetWrittenFile(0), nullptr);
  EXPECT_EQ(GetWrittenFile(4), nullptr);

  EXPECT_EQ(RemoveWrittenFile(dir.file("B.GIF").c_str()), 1);
  EXPECT_EQ(RemoveWrittenFile(dir.file("B.GIF").c_str()), 0);
  EXPECT_EQ(CountWrittenFiles(), 2);
  EXPECT_EQ(GetWrittenFile(2), dir.file("a.html"));
  // Once removed, a path can be recorded again.
  Open(dir.file("b.gif"), "wb");
  EXPECT_EQ(GetWrittenFile(1), dir.file("b.gif"));

  StartWrittenFileList();
  EXPECT_EQ(CountWrittenFiles(), 0);
  StopWrittenFileList();
}

TEST(WrittenFiles, OnlyFilesOpenedForWritingAreRecorded) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("in.txt"), "x"));
  StartWrittenFileList();
  Open(dir.file("in.txt"), "r");
  Open(dir.file("in.txt"), "rb");
  EXPECT_EQ(CountWrittenFiles(), 0);
  Open(dir.file("in.txt"), "r+");
  Open(dir.file("log.txt"), "ab");
  EXPECT_EQ(CountWrittenFiles(), 2);
  StopWrittenFileList();
}

TEST(WrittenFiles, NothingIsRecordedWhileRecordingIsOff) {
  TempDir dir;
  StopWrittenFileList();
  Open(dir.file("early.html"), "w");
  EXPECT_TRUE(FileExists(dir.file("early.html")));
  EXPECT_EQ(CountWrittenFiles(), 0);
  AddWrittenFile("/x/y.html");
  EXPECT_EQ(CountWrittenFiles(), 0);
}

TEST(WrittenFiles, FailuresGiveNoStreamAndNoEntry) {
  TempDir dir;
  StartWrittenFileList();
  EXPECT_EQ(OpenOutputFile(nullptr, "w"), nullptr);
  EXPECT_EQ(OpenOutputFile(dir.file("no/such/folder.html").c_str(), "w"), nullptr);
  EXPECT_EQ(OpenOutputFile(std::string(2000, 'x').c_str(), "w"), nullptr);
  EXPECT_EQ(CountWrittenFiles(), 0);
  StopWrittenFileList();
  // A failed page stops the writers until the next run starts.
  ClearOutputFailure();
}

TEST(WrittenFiles, WritingCleansTheFileNameAndExpandsTokens) {
  TempDir dir;
  StartWrittenFileList();
  // The folder stays as given; the name loses its escapes and unfit characters.
  Open(dir.file("Report%20%3F.html"), "w");
  EXPECT_TRUE(FileExists(dir.file("Report _.html")));
  Open(dir.file("x%2F..%2Fy.html"), "wb");
  EXPECT_TRUE(FileExists(dir.file("x_.._y.html")));
  EXPECT_EQ(GetWrittenFile(1), dir.file("x_.._y.html"));

  // Reading leaves the name as it is.
  ASSERT_TRUE(WriteFile(dir.file("in%20put.txt"), "x"));
  Open(dir.file("in%20put.txt"), "r");

  const std::time_t now = std::time(nullptr);
  char year[8];
  std::strftime(year, sizeof(year), "%Y", std::localtime(&now));
  Open(dir.file("{YYYY}.html"), "w");
  EXPECT_TRUE(FileExists(dir.file(std::string(year) + ".html")));
  EXPECT_EQ(CountWrittenFiles(), 3);
  StopWrittenFileList();
}

// Held pages replace nothing until the run decides: released, they go into
// place in the order they were completed; discarded, they leave no trace.
// Meanwhile the run reads its held pages, and a page it removes (a part
// joined into its document, an image placed) goes in its turn.
TEST(WrittenFiles, HeldPagesWaitForTheRunsDecision) {
  auto write = [](const std::string& path, const char* text) {
    FILE* f = OpenOutputFile(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fputs(text, f);
    EXPECT_EQ(std::fclose(f), 0) << path;
  };
  for (bool release : {true, false}) {
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.file("index.html"), "earlier"));
    ASSERT_TRUE(WriteFile(dir.file("part.rtf"), "earlier part"));
    HoldOutputRenames();
    write(dir.file("index.html"), "first");
    write(dir.file("new.html"), "new");
    write(dir.file("index.html"), "second");
    write(dir.file("part.rtf"), "part");
    EXPECT_EQ(ReadFile(dir.file("index.html")), "earlier");
    EXPECT_FALSE(FileExists(dir.file("new.html")));
    EXPECT_EQ(ReadFile(HeldOutputPath(dir.file("index.html"))), "second");
    EXPECT_EQ(ReadFile(HeldOutputPath(dir.file("part.rtf"))), "part");
    EXPECT_EQ(HeldOutputPath(dir.file("other.html")), dir.file("other.html"));
    RemoveOutputFile(dir.file("part.rtf"));
    EXPECT_EQ(ReadFile(dir.file("part.rtf")), "earlier part");
    if (release) {
      EXPECT_EQ(ReleaseHeldOutputs(), 1);
      EXPECT_EQ(ReadFile(dir.file("index.html")), "second");
      EXPECT_EQ(ReadFile(dir.file("new.html")), "new");
      // Holding has ended: the next page goes into place when it is closed.
      write(dir.file("later.html"), "later");
      EXPECT_EQ(ReadFile(dir.file("later.html")), "later");
    } else {
      DiscardHeldOutputs();
      EXPECT_EQ(ReadFile(dir.file("index.html")), "earlier");
      EXPECT_FALSE(FileExists(dir.file("new.html")));
    }
    // No temporary is left either way.
    RunResult listed = RunProgram({"/bin/ls", "-A", dir.path()}, dir.path());
    EXPECT_EQ(listed.out, release ? "index.html\nlater.html\nnew.html\n" : "index.html\npart.rtf\n");
  }
}
