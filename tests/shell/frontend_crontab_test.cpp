// The crontab installation, against a fake crontab program.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "shell/crontab.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A fake crontab: "-l" prints the stored table (or fails like the real one
// when there is none, or with another error when told to); a file argument
// becomes the stored table, and its path is noted.
class FakeCrontab : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.file("crontab");
    std::string script =
        "#!/bin/sh\n"
        "D='" + dir_.path() + "'\n"
        "if [ \"$1\" = -l ]; then\n"
        "  if [ -f \"$D/broken\" ]; then echo 'crontab: cannot connect' >&2; exit 2; fi\n"
        "  if [ -f \"$D/table\" ]; then cat \"$D/table\"; exit 0; fi\n"
        "  echo \"no crontab for tester\" >&2; exit 1\n"
        "fi\n"
        "echo \"$1\" > \"$D/installed_from\"\n"
        "ls -ld \"$(dirname \"$1\")\" | cut -c1-10 > \"$D/folder_mode\"\n"
        "cp \"$1\" \"$D/table\"\n";
    ASSERT_TRUE(WriteFile(program_, script));
    chmod(program_.c_str(), 0700);
    snprintf(CrontabProgram, sizeof CrontabProgram, "%s", program_.c_str());
  }
  void TearDown() override { snprintf(CrontabProgram, sizeof CrontabProgram, "/usr/bin/crontab"); }

  std::string Table() const { return ReadFile(dir_.file("table")); }

  TempDir dir_;
  std::string program_;
};

// The line for this test program, which is what runs InstallCronEntry here.
const std::string kLine = "*/2 * * * * " + RunningProgramPath() + " -nogui -q -checkschedule\n";
// What earlier versions wrote: cron's PATH does not find the bare name.
const std::string kBareLine = "*/2 * * * * xvltx -nogui -q -checkschedule\n";

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : path;
}

}  // namespace

TEST(CronLine, NamesTheProgramByItsAbsolutePath) {
  EXPECT_EQ(RunningProgramPath().front(), '/');
  EXPECT_EQ(RunningProgramPath(), RealPath("/proc/self/exe"));
  EXPECT_EQ(CronLineFor("/usr/local/bin/xvltx"), "*/2 * * * * /usr/local/bin/xvltx -nogui -q -checkschedule\n");
}

// Cron hands the command to /bin/sh after turning each bare '%' into a line
// end (and "\%" into '%'): a path with blanks, quotes or '%' must still run
// the program with the scheduler's arguments.
TEST(CronLine, OddPathsStillRunThroughCronAndTheShell) {
  TempDir dir;
  for (const std::string folder : {"plain", "with blank", "per%cent", "it's", "a'b %c"}) {
    const std::string where = dir.file(folder);
    ASSERT_EQ(mkdir(where.c_str(), 0700), 0) << where;
    const std::string program = where + "/xvltx";
    ASSERT_TRUE(WriteFile(program, "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\n"));
    chmod(program.c_str(), 0700);
    const std::string line = CronLineFor(program);
    const std::string prefix = "*/2 * * * * ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    ASSERT_EQ(line.back(), '\n');
    std::string command;
    const std::string field = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '%') {
        command += '%';
        ++i;
      } else {
        ASSERT_NE(field[i], '%') << "a bare % would end the command: " << line;
        command += field[i];
      }
    }
    auto run = testsupport::RunProgram({"/bin/sh", "-c", command});
    EXPECT_EQ(run.exit_code, 0) << line << run.out;
    EXPECT_EQ(ReadFile(where + "/args"), "-nogui -q -checkschedule\n") << line;
  }
}

TEST_F(FakeCrontab, EmptyTableGetsOneLineThroughAPrivateFile) {
  EXPECT_EQ(InstallCronEntry(1), 1);
  EXPECT_EQ(Table(), kLine);
  std::string from = ReadFile(dir_.file("installed_from"));
  EXPECT_EQ(from.find("/tmp/t"), std::string::npos) << from;
  from.pop_back();
  EXPECT_FALSE(FileExists(from)) << "temporary file left behind";
  EXPECT_EQ(ReadFile(dir_.file("folder_mode")), "drwx------\n");
  // A second call finds the line and leaves the table alone.
  EXPECT_EQ(InstallCronEntry(1), 1);
  EXPECT_EQ(Table(), kLine);
}

TEST_F(FakeCrontab, KeepsExistingLinesEvenWithoutFinalLineEnd) {
  ASSERT_TRUE(WriteFile(dir_.file("table"), "MAILTO=x\n0 1 * * * backup"));
  EXPECT_EQ(InstallCronEntry(1), 1);
  EXPECT_EQ(Table(), "MAILTO=x\n0 1 * * * backup\n" + kLine);
}

// The line an earlier version installed is mended in place; the lines
// around it stay.
TEST_F(FakeCrontab, TheBareNameLineOfEarlierVersionsIsReplaced) {
  ASSERT_TRUE(WriteFile(dir_.file("table"), "MAILTO=x\n" + kBareLine + "0 1 * * * backup\n"));
  EXPECT_EQ(InstallCronEntry(1), 1);
  EXPECT_EQ(Table(), "MAILTO=x\n" + kLine + "0 1 * * * backup\n");
}

TEST_F(FakeCrontab, PresentEntryIsNotInstalledAgain) {
  ASSERT_TRUE(WriteFile(dir_.file("table"), "*/5 * * * * other -checkschedule\n"));
  EXPECT_EQ(InstallCronEntry(1), 1);
  EXPECT_FALSE(FileExists(dir_.file("installed_from")));
}

TEST_F(FakeCrontab, UnreadableTableIsNeverOverwritten) {
  ASSERT_TRUE(WriteFile(dir_.file("broken"), ""));
  ASSERT_TRUE(WriteFile(dir_.file("table"), "keep me\n"));
  EXPECT_EQ(InstallCronEntry(1), 0);
  EXPECT_FALSE(FileExists(dir_.file("installed_from")));
  EXPECT_EQ(Table(), "keep me\n");
}

TEST_F(FakeCrontab, MissingProgramChangesNothing) {
  snprintf(CrontabProgram, sizeof CrontabProgram, "%s", dir_.file("nothere").c_str());
  EXPECT_EQ(InstallCronEntry(1), 0);
}

TEST_F(FakeCrontab, CommandLineSwitchUsesTheSetting) {
  auto r = testsupport::RunXvltx({"-crontab_program", program_, "-enablecron"}, dir_.path());
  EXPECT_EQ(r.exit_code, 0);
  const std::string line = "*/2 * * * * " + RealPath(XVLTX_BINARY) + " -nogui -q -checkschedule\n";
  EXPECT_EQ(Table(), line);
  // The run tells the line it installed, and a second one the line it found.
  EXPECT_EQ(r.out, "Installed the crontab line: " + line) << r.out;
  auto again = testsupport::RunXvltx({"-crontab_program", program_, "-enablecron"}, dir_.path());
  EXPECT_EQ(again.exit_code, 0);
  EXPECT_EQ(again.out, "The crontab already holds the scheduler line: " + line) << again.out;
  auto quiet = testsupport::RunXvltx({"-crontab_program", program_, "-enablecron", "-q"}, dir_.path());
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.out, "");
  // A crontab program that fails or is missing: status 5, told, and no "Done.".
  for (const std::string& failing : {std::string("/bin/false"), dir_.file("nothere")}) {
    auto bad = testsupport::RunXvltx({"-crontab_program", failing, "-enablecron"}, dir_.path());
    EXPECT_EQ(bad.exit_code, 5) << failing << bad.out;
    EXPECT_NE(bad.out.find("xvltx: cannot install the crontab line with: " + failing + ": "), std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("Done."), std::string::npos) << bad.out;
  }
}

// A line end in the program's path would split the crontab line: refused,
// and the table stays as it was.
TEST_F(FakeCrontab, AProgramPathWithALineEndIsRefused) {
  const std::string folder = dir_.file("a\nb");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(testsupport::RunProgram({"/bin/cp", XVLTX_BINARY, folder + "/xvltx"}).exit_code, 0);
  ASSERT_TRUE(WriteFile(dir_.file("table"), "keep me\n"));
  auto r = testsupport::RunProgram({folder + "/xvltx", "-crontab_program", program_, "-enablecron"}, dir_.path(),
                                   {std::string("VLTXHOME=") + XVLTX_HOME_DIR});
  EXPECT_EQ(r.exit_code, 5) << r.out;
  EXPECT_NE(r.out.find("the program's path holds a control character"), std::string::npos) << r.out;
  EXPECT_EQ(Table(), "keep me\n");
  EXPECT_FALSE(FileExists(dir_.file("installed_from")));
}
