// Files a run from the web writes are opened below its start folders and
// never through a link, even one swapped in while the run goes; without a
// confinement (command-line runs) links are followed as ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "common/checked_output.h"
#include "common/confined_output.h"
#include "common/paths.h"
#include "common/run_failures.h"
#include "common/written_files.h"
#include "stream_capture.h"
#include "support/test_support.h"

using testsupport::FilesIn;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// start/ is the web run's folder (start/real a folder in it, start/sub a
// link to outside/), outside/ a folder the run must never write.
class ConfinedOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    char real[PATH_MAX];
    ASSERT_NE(realpath(dir_.path().c_str(), real), nullptr);
    base_ = real;
    ASSERT_EQ(mkdir(Start().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Start() + "/real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Outside().c_str(), 0755), 0);
    ASSERT_EQ(symlink(Outside().c_str(), (Start() + "/sub").c_str()), 0);
  }
  void TearDown() override {
    ClearOutputConfinement();
    ClearOutputFailure();
    ClearRunFailures();
  }
  std::string Start() const { return base_ + "/start"; }
  std::string Outside() const { return base_ + "/outside"; }
  void Confine() { SetOutputConfinement({Start()}); }

  TempDir dir_;
  std::string base_;
};

void WriteText(FILE* file, const char* text) {
  ASSERT_NE(file, nullptr);
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace

TEST_F(ConfinedOutput, CommandLineRunsFollowLinksAsBefore) {
  WriteText(OpenOutputFile((Start() + "/sub/page.html").c_str(), "w"), "page");
  EXPECT_EQ(ReadFile(Outside() + "/page.html"), "page");
  EXPECT_EQ(MakeDirs((Start() + "/sub/made").c_str()), 0);
  EXPECT_EQ(FilesIn(Outside()), (std::vector<std::string>{"made", "page.html"}));
}

TEST_F(ConfinedOutput, WebRunRefusesEveryWayThroughALinkAndWritesBelowItsFolder) {
  ASSERT_TRUE(WriteFile(Outside() + "/kept.dat", "old"));
  ASSERT_EQ(symlink((Outside() + "/kept.dat").c_str(), (Start() + "/real/last.dat").c_str()), 0);
  Confine();
  StreamCapture err(STDERR_FILENO);
  struct Case {
    std::string path;
    const char* mode;
  };
  const Case refused[] = {
      {Start() + "/sub/page.html", "w"},      // a folder on the way is a link
      {Start() + "/sub/cache.dat", "a"},      // appends and updates too
      {Start() + "/real/last.dat", "r+b"},    // the file itself is a link
      {Start() + "/real/../sub/x.html", "w"}, // ".." does not lead round it
      {Outside() + "/page.html", "w"},        // outside the start folder
  };
  for (const Case& c : refused) {
    ClearOutputFailure();
    FILE* file = OpenOutputFile(c.path.c_str(), c.mode);
    EXPECT_EQ(file, nullptr) << c.path << " " << c.mode;
    if (file) std::fclose(file);
  }
  EXPECT_NE(MakeDirs((Start() + "/sub/made").c_str()), 0);
  EXPECT_EQ(FilesIn(Outside()), std::vector<std::string>{"kept.dat"});
  EXPECT_EQ(ReadFile(Outside() + "/kept.dat"), "old");
  const std::string told = err.Finish();
  EXPECT_NE(told.find(Start() + "/sub/page.html: a folder on its way or the file is a link"), std::string::npos)
      << told;

  // Below the folder, folders are made and pages written as ever, also
  // when the path reaches the folder through a link above it.
  ClearOutputFailure();
  ASSERT_EQ(symlink(Start().c_str(), (base_ + "/alias").c_str()), 0);
  EXPECT_EQ(MakeDirs((base_ + "/alias/real/made/deeper").c_str()), 0);
  WriteText(OpenOutputFile((base_ + "/alias/real/made/deeper/page.html").c_str(), "w"), "page");
  EXPECT_EQ(ReadFile(Start() + "/real/made/deeper/page.html"), "page");
  WriteText(OpenOutputFile((Start() + "/real/log.txt").c_str(), "a"), "line");
  EXPECT_EQ(ReadFile(Start() + "/real/log.txt"), "line");
}

TEST_F(ConfinedOutput, FolderSwappedForALinkWhileAPageIsWrittenKeepsThePageOut) {
  Confine();
  FILE* page = OpenOutputFile((Start() + "/real/page.html").c_str(), "w");
  ASSERT_NE(page, nullptr);
  std::fputs("page", page);
  // The folder the page goes to is replaced by a link before it is closed.
  ASSERT_EQ(rename((Start() + "/real").c_str(), (Start() + "/moved").c_str()), 0);
  ASSERT_EQ(symlink(Outside().c_str(), (Start() + "/real").c_str()), 0);
  StreamCapture err(STDERR_FILENO);
  EXPECT_NE(std::fclose(page), 0);
  EXPECT_NE(err.Finish().find("cannot write report file: " + Start() + "/real/page.html"), std::string::npos);
  EXPECT_TRUE(FilesIn(Outside()).empty());
  // Only the hidden temporary stays where the folder went.
  EXPECT_TRUE(FilesIn(Start() + "/moved", ".html").empty());
  EXPECT_EQ(RunExitStatus(), kExitOutput);
}

TEST_F(ConfinedOutput, AStartFolderMissingAtStartIsMadeByTheRun) {
  SetOutputConfinement({Start() + "/new/report"});
  EXPECT_EQ(MakeDir((Start() + "/new").c_str()), -1);  // above the start folder
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(MakeDir((Start() + "/new/report").c_str()), 0);
  WriteText(OpenOutputFile((Start() + "/new/report/page.html").c_str(), "w"), "page");
  EXPECT_EQ(ReadFile(Start() + "/new/report/page.html"), "page");
}

TEST_F(ConfinedOutput, TheStartFolderItselfSwappedForALinkIsRefused) {
  Confine();
  ASSERT_EQ(rename(Start().c_str(), (base_ + "/gone").c_str()), 0);
  ASSERT_EQ(symlink(Outside().c_str(), Start().c_str()), 0);
  StreamCapture err(STDERR_FILENO);
  EXPECT_EQ(OpenOutputFile((Start() + "/page.html").c_str(), "w"), nullptr);
  EXPECT_EQ(OpenOutputStream((Start() + "/cache").c_str(), "w+"), nullptr);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_NE(MakeDirs((Start() + "/made").c_str()), 0);
  err.Finish();
  EXPECT_TRUE(FilesIn(Outside()).empty());
}
