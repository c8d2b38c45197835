// Failures told through the command line: each makes its documented exit
// status and one message on standard error that names the file and why.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::RemoveTree;
using testsupport::StoredHits;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::RunXvltx;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

std::string Lines(int n, int first_day = 1) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    char line[200];
    snprintf(line, sizeof line,
             "10.0.%d.%d - - [%02d/Mar/2026:10:%02d:%02d +0000] \"GET /p%d.html HTTP/1.0\" 200 %d\n",
             i / 250, i % 250 + 1, first_day + (i / 3600) % 20, (i / 60) % 60, i % 60, i % 7, 100 + i);
    text += line;
  }
  return text;
}

std::string Gzip(const std::string& text) {
  // compressBound covers the zlib format; the 64 spare bytes leave room for the larger gzip header
  // and trailer, so that one deflate call with Z_FINISH can end the stream.
  uLongf size = compressBound(text.size()) + 64;
  std::string out(size, '\0');
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper with its own CRC instead of
  // a zlib one.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Bzip2(const std::string& text) {
  // bzip2 can make incompressible data slightly larger; one percent plus 600 bytes is the room its
  // library asks for, and this gives 100 bytes more.
  unsigned size = static_cast<unsigned>(text.size() + text.size() / 100 + 700);
  std::string out(size, '\0');
  // Takes the room available from `size` and puts the compressed length back into it. The small
  // blocks matter to the cut-short test: a bzip2 block can be unpacked only when all of it is
  // there, and 6,000 lines of some 75 bytes fill several, so half the file still yields lines.
  BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                           static_cast<unsigned>(text.size()), 1, 0, 0);  // 100k blocks
  out.resize(size);
  return out;
}

// xvltx with a time limit: a log that blocks (a FIFO) must not hang the tests.
RunResult RunCli(const std::vector<std::string>& args, const std::string& cwd) {
  // timeout ends a run after 60 seconds with status 124, which none of the tests expects, so a
  // hang shows up as a wrong exit status.
  std::vector<std::string> argv{"/usr/bin/timeout", "60", XVLTX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // HOME is the test's own folder, so whatever the program keeps there stays out of the user's
  // home and goes away with the folder.
  return RunProgram(argv, cwd,
                    {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + cwd});
}

// Zips access.log with /usr/bin/python3: `members` writes crc.zip (and any
// other archive), then the first member's bytes change after its CRC was taken.
RunResult MakeZips(const std::string& members, const std::string& cwd) {
  // The byte changed is the 'p' of the first "GET /p3", five characters into the match, which
  // turns the request into "GET /93.html". The line keeps its length and still reads as a hit, so
  // only the CRC gives the damage away. The member must be stored uncompressed for the search to
  // find it.
  return RunProgram({"/usr/bin/python3", "-c",
                     "import zipfile\n" + members +
                         "b=bytearray(open('crc.zip','rb').read()); i=b.find(b'GET /p3'); b[i+5]=ord('9')\n"
                         "open('crc.zip','wb').write(b)\n"},
                    cwd);
}

// Goes on one character after each match, so overlapping matches count as well: "aa" is found
// twice in "aaa". The tests use it to show that a message is told exactly once.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

namespace {

// Every file of a folder by name, hidden ones included.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  // Written to a pipe, ls puts one name on each line, sorted, so two lists of an unchanged folder
  // compare equal. -A leaves out only "." and "..".
  RunResult r = RunProgram({"/bin/ls", "-A", folder}, folder);
  size_t start = 0;
  for (size_t end = r.out.find('\n'); end != std::string::npos; end = r.out.find('\n', start)) {
    // Takes the text between two line ends; a name that itself held a line end would come out as
    // two.
    names.push_back(r.out.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace

// Runs one command line for each kind of failure, all in one folder, with a separate report folder
// for the cases that name one, so that no case sees the output of another.
TEST(ExitStatus, EachFailureHasItsStatusAndOneMessage) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(20)));
  ASSERT_TRUE(WriteFile(dir.file("garbage.log"), "this is no log line\nnor is this\n"));
  ASSERT_EQ(mkdir(dir.file("logdir").c_str(), 0755), 0);
  // Opening a FIFO for reading blocks until somebody writes to it, so the program has to look at
  // the kind of file before it opens it.
  ASSERT_EQ(mkfifo(dir.file("pipe.log").c_str(), 0644), 0);
  ASSERT_TRUE(WriteFile(dir.file("plainfile"), "x"));
  ASSERT_TRUE(WriteFile(dir.file("bad.vxs"), "not a settings file\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
    // Compared as a part of the output. The case with good.log before missing.log shows that one
    // unreadable log is enough for status 2, even beside a good one.
    std::string message;  // expected on standard error, with the file's name
  } cases[] = {
      {{"-o", "r1/index.html", "good.log"}, 0, ""},
      {{}, 2, "no log given"},
      {{"-o", "r2/index.html", "missing.log"}, 2, "cannot open log: missing.log: No such file or directory"},
      {{"-o", "r3/index.html", "logdir"}, 2, "logdir: is a directory"},
      {{"-o", "r4/index.html", "pipe.log"}, 2, "pipe.log: is a pipe or device, not a log file; save the data to a file"},
      {{"-o", "r5/index.html", "garbage.log"}, 2,
       "log format not recognised: garbage.log: no line matched a known format; describe the layout with "
       "-usecustomformat"},
      {{"-o", "r6/index.html", "good.log", "missing.log"}, 2, "missing.log"},
      {{"-o", "plainfile/sub/index.html", "good.log"}, 3, "cannot make the output folder: plainfile/sub"},
      {{"-r", "bad.vxs", "good.log"}, 1, "cannot read settings file: bad.vxs"},
      {{"-r", "none.vxs", "good.log"}, 1, "none.vxs: No such file or directory"},
      {{"-sort", "bogus", "-o", "r7/index.html", "good.log"}, 1, "bad value for option -sort: bogus"},
      {{"-reportformat", "bogus", "-o", "r8/index.html", "good.log"}, 1,
       "bad value for option -reportformat: bogus"},
      {{"-sdate", "13/45/2026", "-o", "r9/index.html", "good.log"}, 1, "bad value for option -sdate"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exit_code, c.status) << shown << "\n" << r.out;
    if (c.status == 0) {
      EXPECT_EQ(Count(r.out, "; report: "), 1u) << shown << r.out;
      // The prefix "xvltx: " marks errors and warnings, so a good run must not print it at all.
      EXPECT_EQ(r.out.find("xvltx: "), std::string::npos) << shown << r.out;
    } else {
      // The status appears in the text as well as in the exit code, and both have to agree.
      EXPECT_NE(r.out.find("(exit status " + std::to_string(c.status) + ": "), std::string::npos) << shown << r.out;
      EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << shown << r.out;
      EXPECT_NE(r.out.find(c.message), std::string::npos) << shown << "\n" << r.out;
    }
  }
}

// A folder the user may not write is told as such, not as the missing
// folder below it. Run as an unprivileged account (root may write anywhere).
TEST(ExitStatus, AnUnwritableFolderIsToldAsPermissionDenied) {
  char made[] = "/tmp/xvltx-perm-XXXXXX";
  // mkdtemp makes the folder for its owner alone (mode 0700). The other account must enter it and
  // create files in it, hence the chmod to 0777 that follows.
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string top = made;
  ASSERT_EQ(chmod(top.c_str(), 0777), 0);
  testsupport::UnprivilegedRun as_user;
  std::string why;
  if (!testsupport::PrepareUnprivilegedRun(top, &as_user, &why)) {
    // This folder is not a TempDir, so it has to be removed by hand on the way out here as well as
    // at the end.
    RemoveTree(top);
    GTEST_SKIP() << why;
  }
  // No write bit for anyone: the account can look into the folder but cannot make "r" or "db" in
  // it.
  ASSERT_EQ(mkdir((top + "/locked").c_str(), 0555), 0);
  ASSERT_TRUE(WriteFile(top + "/good.log", Lines(20)));
  // Sets the mode outright, because a strict umask could have left the log unreadable to the other
  // account, and the run would then fail for the wrong reason.
  ASSERT_EQ(chmod((top + "/good.log").c_str(), 0644), 0);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string told;
  } cases[] = {
      {{"-o", "locked/r/index.html", "good.log"}, 3,
       "xvltx: cannot make the output folder: locked/r: Permission denied\n"},
      {{"-database_active", "-database_file", "locked/db/stats", "-o", "r/index.html", "good.log"}, 4,
       "xvltx: cannot make the database folder: locked/db: Permission denied\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = as_user.argv;
    // With -q the error message is all that is printed, which lets the output be compared whole
    // below rather than searched.
    argv.push_back("-q");
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(argv, top, {"VLTXHOME=" + as_user.home, "HOME=" + top});
    EXPECT_EQ(r.exit_code, c.status) << r.out;
    EXPECT_EQ(r.out, c.told);
  }
  RemoveTree(top);
}

// Help, the schedule check and a call without arguments all end before a report is due. The folder
// is listed once after the three of them, so a stray folder from any of them would be found.
TEST(ExitStatus, HelpAndScheduleCheckMakeNoFolder) {
  TempDir dir;
  RunResult help = RunCli({"-h"}, dir.path());
  EXPECT_EQ(help.exit_code, 0) << help.out;
  EXPECT_NE(help.out.find("Exit status: 0 every log read"), std::string::npos) << help.out;
  RunResult check = RunCli({"-checkschedule"}, dir.path());
  EXPECT_EQ(check.exit_code, 0) << check.out;
  RunResult none = RunCli({}, dir.path());
  EXPECT_EQ(none.exit_code, 2) << none.out;
  // No report folder made (the scheduler keeps its transcript in HOME).
  for (const std::string& name : FolderNames(dir.path()))
    EXPECT_TRUE(name == "debug_log.txt" || name == "Library") << name;
}

// Passes in two ways: either the PDF exists after status 0, or the run says that nothing was
// written and exits with 3. What may not happen is a success without a file.
TEST(ExitStatus, AReportFormatThatWritesNothingFails) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  RunResult r = RunCli({"-reportformat", "pdf", "-o", "out/report.pdf", "good.log"}, dir.path());
  if (r.exit_code == 0) {
    EXPECT_TRUE(FileExists(dir.file("out/report.pdf"))) << r.out;  // a writer for it exists
  } else {
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_NE(r.out.find("xvltx: report format 2 wrote nothing: out/report.pdf"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos) << r.out;
  }
}

TEST(ExitStatus, InstalledProgramFindsItsHomeFolder) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  std::string build = XVLTX_BINARY;
  // Cuts the program's name off its path, which leaves the build folder that cmake --install
  // needs.
  build.resize(build.rfind('/'));
  // DESTDIR is put in front of the prefix, so the files land in root/opt/x below the test's folder
  // and the real /opt is not touched. The program therefore runs from a place other than its
  // prefix and has to find its data relative to itself.
  RunResult installed = RunProgram({"/usr/bin/cmake", "--install", build, "--prefix", "/opt/x"}, dir.path(),
                                   {"DESTDIR=" + dir.file("root")});
  ASSERT_EQ(installed.exit_code, 0) << installed.out;
  ASSERT_TRUE(FileExists(dir.file("root/opt/x/share/xvltx/VTXSettings.txt")));
  // No VLTXHOME: the program looks beside itself first.
  RunResult r = RunProgram({"/usr/bin/env", "-u", "VLTXHOME", dir.file("root/opt/x/bin/xvltx"), "-o",
                            "out/index.html", "good.log"},
                           dir.path(), {"HOME=" + dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(FileExists(dir.file("out/index.html")));
}

TEST(ExitStatus, ReportFoldersFollowTheUmask) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  // The umask is set in a shell that then becomes the program through exec, so the exit status is
  // the program's own.
  RunResult r = RunProgram({"/bin/sh", "-c", std::string("umask 022; exec ") + XVLTX_BINARY +
                                                 " -o out/a/index.html good.log"},
                           dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const char* folder : {"out", "out/a"}) {
    struct stat st;
    ASSERT_EQ(stat(dir.file(folder).c_str(), &st), 0);
    // A folder asked for with 0777 gets 0755 under umask 022. The mask 07777 keeps the set-id and
    // sticky bits in the comparison, so an extra one would fail it too.
    EXPECT_EQ(st.st_mode & 07777, 0755u) << folder;
  }
}

TEST(DamagedInput, CompressedLogsCutShortAreToldWithTheLinesRead) {
  TempDir dir;
  // Large enough that half of each compressed file still unpacks to a good number of lines.
  const std::string text = Lines(6000);
  const std::string gz = Gzip(text);
  const std::string bz = Bzip2(text);
  ASSERT_TRUE(WriteFile(dir.file("whole.gz"), gz));
  ASSERT_TRUE(WriteFile(dir.file("cut.gz"), gz.substr(0, gz.size() / 2)));
  ASSERT_TRUE(WriteFile(dir.file("cut.bz2"), bz.substr(0, bz.size() / 2)));
  std::string broken = gz;
  // XOR with a value other than zero is certain to change the byte, whatever it was. It sits in
  // the middle of the compressed data, well away from the header and the CRC at the end.
  broken[gz.size() / 2] = static_cast<char>(broken[gz.size() / 2] ^ 0x55);
  ASSERT_TRUE(WriteFile(dir.file("broken.gz"), broken));
  ASSERT_TRUE(WriteFile(dir.file("access.log"), text));
  // A stored member whose bytes changed after the CRC was taken.
  RunResult made = MakeZips(
      "zipfile.ZipFile('crc.zip','w',zipfile.ZIP_STORED).write('access.log')\n"
      "zipfile.ZipFile('whole.zip','w',zipfile.ZIP_DEFLATED).write('access.log')\n",
      dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.out;

  // The undamaged files come first: they show that both formats are read to the last line, so the
  // failures below are due to the damage alone.
  for (const char* whole : {"whole.gz", "whole.zip"}) {
    RunResult r = RunCli({"-o", std::string("w_") + whole + "/index.html", whole}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << whole << r.out;
    EXPECT_NE(r.out.find("Read 1 of 1 logs, 6,000 lines"), std::string::npos) << whole << r.out;
  }
  // The reason for broken.gz is left loose, because a changed byte may show as an invalid code at
  // once or only later as a wrong checksum. The CRC of a zip member can be judged only at its end,
  // which is why all 6000 lines are read there.
  struct Case {
    const char* log;
    const char* reason;
  } cases[] = {{"cut.gz", "cut short after "},
               {"cut.bz2", "cut short after "},
               {"broken.gz", " after "},
               {"crc.zip", "CRC error in member access.log after 6000 lines"}};
  for (const Case& c : cases) {
    RunResult r = RunCli({"-o", std::string("o_") + c.log + "/index.html", c.log}, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.log << r.out;
    const std::string told = std::string("xvltx: damaged log: ") + c.log + ": ";
    const size_t at = r.out.find(told);
    ASSERT_NE(at, std::string::npos) << c.log << r.out;
    // The search starts at the message found above, so words elsewhere in the output cannot
    // satisfy it.
    EXPECT_NE(r.out.find(c.reason, at), std::string::npos) << c.log << r.out;
    // The lines read before the damage stay counted.
    const size_t after = r.out.find(" after ", at);
    // " after " has 7 characters, so the number begins at after + 7. atol stops at the first
    // character that is no digit: "6000 lines" gives 6000.
    const long told_lines = std::atol(r.out.c_str() + after + 7);
    EXPECT_GT(told_lines, 0) << c.log << r.out;
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos) << c.log;
  }
}

TEST(DamagedInput, ByteOrderMarkBeforeTheFirstLineIsSkipped) {
  TempDir dir;
  // The marked line is the only one in the log, so if the mark were taken as part of the host
  // field and the line rejected, no hit would be left.
  ASSERT_TRUE(WriteFile(dir.file("bom.log"), "\xEF\xBB\xBF" + Lines(1)));
  RunResult r = RunCli({"-o", "r/index.html", "bom.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("1 lines: 1 hits counted, 0 lines rejected"), std::string::npos) << r.out;
}


TEST(ReportWriting, AWriteErrorStopsTheRunAndNamesTheFile) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(50)));
  ASSERT_EQ(mkdir(dir.file("full").c_str(), 0755), 0);
  // Each write to /dev/full fails with "No space left on device", which gives a full disk without
  // filling one. The link makes the report page itself lead there.
  ASSERT_EQ(symlink("/dev/full", dir.file("full/index.html").c_str()), 0);
  RunResult r = RunCli({"-o", "full/index.html", "good.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_NE(r.out.find("xvltx: cannot write report file: full/index.html: No space left on device"),
            std::string::npos)
      << r.out;
  // The pages that would follow the failed one must not add messages of their own.
  EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << r.out;
  EXPECT_EQ(r.out.find("Report Completed."), std::string::npos) << r.out;
}

namespace {

// Every file of a folder with its bytes, hidden ones included.
std::vector<std::pair<std::string, std::string>> FolderFiles(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  // Pairs come in the sorted order of FolderNames, so comparing two results finds added, missing,
  // renamed and changed files alike.
  for (const std::string& name : FolderNames(folder)) files.emplace_back(name, ReadFile(folder + "/" + name));
  return files;
}

}  // namespace

// A run whose page fails part-way (a file-size limit stands for a full disk,
// early on a large page or late among many) replaces not one page of the
// earlier report and leaves no temporary; into a new folder it leaves no
// folder. The program is not killed by SIGXFSZ but tells the failed write.
TEST(ReportWriting, AFailedRunLeavesTheEarlierReportByteForByte) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("old.log"), Lines(40)));
  // More lines, hosts and days than old.log, so pages of the new report would differ from the old
  // ones if any were put in place.
  ASSERT_TRUE(WriteFile(dir.file("new.log"), Lines(3000, 3)));
  ASSERT_EQ(RunCli({"-o", "out/index.html", "old.log"}, dir.path()).exit_code, 0);
  const auto before = FolderFiles(dir.file("out"));
  // The report must consist of many files, or a failure late among them would not be tested.
  ASSERT_GT(before.size(), 100u);
  // ulimit -f counts in blocks, of 512 or 1024 bytes depending on the shell, and bounds the size
  // of each single file, not their sum. The lower limit stops the run at a smaller page than the
  // higher one does.
  for (const char* limit : {"ulimit -f 24;", "ulimit -f 100;"}) {
    for (const char* out : {"out/index.html", "fresh/deep/index.html"}) {
      SCOPED_TRACE(std::string(limit) + " " + out);
      // The limit is set in the shell and stays in force across exec. Going past it raises
      // SIGXFSZ, which kills a process by default; only when the signal is ignored or handled does
      // the write return "File too large".
      RunResult r = RunProgram({"/bin/sh", "-c", std::string(limit) + " exec " + XVLTX_BINARY + " -o " + out + " new.log"},
                               dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
      EXPECT_EQ(r.exit_code, 3) << r.out;
      EXPECT_NE(r.out.find("File too large"), std::string::npos) << r.out;
      EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << r.out;
      EXPECT_NE(r.out.find("; no report (exit status 3"), std::string::npos) << r.out;
    }
    // Checked after both outputs, since the run into the new folder must leave the earlier report
    // alone too.
    EXPECT_TRUE(FolderFiles(dir.file("out")) == before);
    EXPECT_FALSE(FileExists(dir.file("fresh")));
  }
}

namespace {

// The name "stats" gets its ending from the program: the tests find the database as stats.vdb in
// the folder of the run.
const std::vector<std::string> kDatabaseArgs = {"-database_active", "-database_no_report",
                                                "-database_file", "stats"};

// Gives the arguments for one run on the shared database. The log comes last, after the options
// and their values.
std::vector<std::string> WithDatabase(const std::string& log) {
  std::vector<std::string> args = kDatabaseArgs;
  args.push_back("-o");
  args.push_back("out/index.html");
  args.push_back(log);
  return args;
}

}  // namespace

// A run that took an unreadable database for an empty one would replace all the stored history
// with one log. The file has to stay as it is, damaged or not, so that its owner can still rescue
// it.
TEST(StatisticsDatabase, OneThatFailsToLoadIsNeverSavedOver) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(30)));
  // Starts on day 5, after the last time in the database, so its hits would be new ones if the
  // database could be loaded.
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Lines(30, 5)));
  ASSERT_EQ(RunCli(WithDatabase("a.log"), dir.path()).exit_code, 0);
  const std::string good = ReadFile(dir.file("stats.vdb"));
  ASSERT_EQ(StoredHits(dir.file("stats.vdb")), 30);
  // One file begins like a real database and breaks off; the other is none from its first byte.
  // Each goes through a different point of failure in loading.
  for (const std::string& bad : {good.substr(0, good.size() / 2), std::string("not a database\n")}) {
    ASSERT_TRUE(WriteFile(dir.file("stats.vdb"), bad));
    RunResult r = RunCli(WithDatabase("b.log"), dir.path());
    EXPECT_EQ(r.exit_code, 4) << r.out;
    EXPECT_NE(r.out.find("xvltx: cannot load statistics database: stats.vdb: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("move the file away"), std::string::npos) << r.out;
    // Compared with the bad bytes, not the good ones: the program may neither repair nor truncate
    // the file.
    EXPECT_EQ(ReadFile(dir.file("stats.vdb")), bad);
  }
}

// A file-size limit while the database is saved: the save fails with the
// file named, the database stays as it was and no temporary or lock is left.
TEST(StatisticsDatabase, AFileSizeLimitLeavesItAsItWas) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("small.log"), Lines(50)));
  // 60,000 lines run from day 3 to day 19, so the new database has far more to hold than the one
  // made from 50 lines.
  ASSERT_TRUE(WriteFile(dir.file("big.log"), Lines(60000, 3)));
  ASSERT_EQ(RunCli(WithDatabase("small.log"), dir.path()).exit_code, 0);
  const std::string before = ReadFile(dir.file("stats.vdb"));
  std::string args;
  for (const std::string& a : WithDatabase("big.log")) args += " " + a;
  // In blocks of 1024 bytes the limit lies 3 to 4 KB above the size of the old file: 10,000 bytes
  // give 9 + 4 = 13 blocks, or 13,312 bytes. The larger database therefore fails while it is being
  // written, not at its first byte.
  RunResult r = RunProgram({"/bin/sh", "-c", "ulimit -f " + std::to_string(before.size() / 1024 + 4) + "; exec " +
                                                 XVLTX_BINARY + args},
                           dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  EXPECT_EQ(r.exit_code, 4) << r.out;
  EXPECT_NE(r.out.find("xvltx: cannot save statistics database: stats.vdb: File too large"), std::string::npos)
      << r.out;
  // Said once, and the summary does not name the database as the run's result.
  EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << r.out;
  EXPECT_NE(r.out.find("; no report (exit status 4: "), std::string::npos) << r.out;
  // Equal bytes show that the new content was not written over the old file in place.
  EXPECT_EQ(ReadFile(dir.file("stats.vdb")), before);
  for (const std::string& name : FolderNames(dir.path()))
    EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".lock") == std::string::npos) << name;
}

// The other writers under a file-size limit: each tells the file and why,
// leaves what was there and no temporary.
TEST(ExitStatus, AFileSizeLimitIsAFailedWriteForEveryWriter) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("s.vxs"), "#Veltrax settings\ntheme 2\n"));
  std::string log;
  // 40 pieces of 500 lines make 20,000 lines, about 1.5 MB, so that even the compressed copy
  // passes the limit of 16 blocks.
  for (int i = 0; i < 40; ++i) log += Lines(500, 1 + i % 20);
  ASSERT_TRUE(WriteFile(dir.file("c.log"), log));
  struct Case {
    std::string args;
    int status;
    std::string told;
  } cases[] = {
      {"-theme 3 -saveprefs s.vxs", 1, "xvltx: cannot write settings file: s.vxs: File too large"},
      {"c.log -convert2bzip", 2, "xvltx: cannot compress log: c.log: File too large"},
      {"c.log -convert2gzip", 2, "xvltx: cannot compress log: c.log: File too large"},
  };
  for (const Case& c : cases) {
    // -q keeps progress out of the output. The arguments are joined into the shell's command line
    // as plain text, so they may hold nothing that the shell would interpret.
    RunResult r = RunProgram({"/bin/sh", "-c", std::string("ulimit -f 16; exec ") + XVLTX_BINARY + " -q " + c.args},
                             dir.path(), {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
    EXPECT_EQ(r.exit_code, c.status) << c.args << r.out;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
  }
  EXPECT_EQ(ReadFile(dir.file("s.vxs")), "#Veltrax settings\ntheme 2\n");
  // Compressing replaces a log by its packed copy, so a failure must come out before the original
  // is deleted.
  EXPECT_EQ(ReadFile(dir.file("c.log")), log);
  // Exactly these two names, in sorted order: no partial .gz or .bz2 and no temporary is left
  // beside them.
  EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"c.log", "s.vxs"}));
}

// Without a lock two runs could both load the same database, and the later save would drop the
// hits of the earlier one. The first half starts two runs together; the second holds the lock
// itself to see a run wait.
TEST(StatisticsDatabase, TwoRunsOnOneDatabaseDoNotInterleave) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(300)));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Lines(200, 8)));
  ASSERT_TRUE(WriteFile(dir.file("c.log"), Lines(100, 15)));
  // A temporary file left by a killed save is no obstacle.
  ASSERT_TRUE(WriteFile(dir.file("stats.vdb.tmp"), "half a database"));
  std::string both;
  for (const char* log : {"a.log", "b.log"}) {
    both += std::string(XVLTX_BINARY);
    for (const std::string& a : WithDatabase(log)) both += " " + a;
    // Each run goes to the background with its output in its own file, so the two overlap and
    // their messages do not mix.
    both += " > " + std::string(log) + ".out 2>&1 & ";
  }
  RunResult r = RunProgram({"/bin/sh", "-c", both + "wait"}, dir.path(),
                           {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  // A plain "wait" gives 0 whatever the background runs returned, so this shows only that the
  // shell worked. The real check is the sum of 300 and 200 hits below.
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 500)
      << ReadFile(dir.file("a.log.out")) << ReadFile(dir.file("b.log.out"));
  EXPECT_FALSE(FileExists(dir.file("stats.vdb.tmp")));

  // A run that finds the database locked says so and waits its turn.
  // The holder lets go only once the run has said that it waits.
  const std::string held =
      std::string("( flock -x 9; touch held; i=0; while [ $i -lt 600 ] && ! grep -q Waiting run.txt; "
                  "do sleep 0.1; i=$((i+1)); done ) 9>stats.vdb.lock & "
                  "while [ ! -f held ]; do sleep 0.1; done; ") +
      XVLTX_BINARY + " -database_active -database_no_report -database_file stats "
                     "-o out/index.html c.log > run.txt 2>&1; s=$?; wait; cat run.txt; exit $s";
  RunResult waited = RunProgram({"/bin/sh", "-c", held}, dir.path(),
                                {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()});
  EXPECT_EQ(waited.exit_code, 0) << waited.out;
  // The run's output was sent to run.txt and printed at the end; its status was kept in s before
  // that, since wait and cat would have replaced it.
  EXPECT_NE(waited.out.find("Waiting for another run to finish with "), std::string::npos) << waited.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 600);
}

namespace {

// One common-log line of client `client` at the given day and clock.
std::string Hit(int client, const std::string& day, const std::string& clock, const std::string& page) {
  return "10.1.0." + std::to_string(client) + " - - [" + day + ":" + clock + " +0000] \"GET /" + page +
         " HTTP/1.0\" 200 100\n";
}

// The number after the label of a summary row of the CSV report.
long CsvRow(const std::string& csv, const std::string& label) {
  // Reads the first run of digits after the first place where the label stands. Returns -1 for a
  // missing label or when no digit follows, which cannot be confused with a count of 0. Reading
  // stops at the first other character, so "8796.00" gives 8796.
  size_t at = csv.find(label);
  if (at == std::string::npos) return -1;
  at = csv.find_first_of("0123456789", at + label.size());
  return at == std::string::npos ? -1 : std::stol(csv.substr(at));
}

}  // namespace

// Library date functions tend to carry impossible values over, so that 30 Feb would become 2 Mar.
// Such lines have to be counted as invalid instead, in a format with month names and in one with
// numeric dates.
TEST(DamagedInput, ImpossibleDatesAndClocksAreInvalidLines) {
  TempDir dir;
  // The good lines are on 10 and 12 Mar 2011; no bad line may land on another
  // day or take its neighbour's time.
  const std::string good = Hit(1, "10/Mar/2011", "10:00:00", "a.html") + Hit(2, "12/Mar/2011", "23:59:59", "b.html");
  std::string common = good;
  // In order: a day the month lacks, day 0, day 32, hour 25, a clock out of range in all three
  // parts, and the year 0.
  for (const auto& [day, clock] : std::vector<std::pair<std::string, std::string>>{
           {"30/Feb/2011", "10:00:00"}, {"00/Mar/2011", "10:00:00"}, {"32/Mar/2011", "10:00:00"},
           {"11/Mar/2011", "25:00:00"}, {"11/Mar/2011", "99:99:99"}, {"11/Mar/0000", "10:00:00"}})
    common += Hit(3, day, clock, "bad.html");
  ASSERT_TRUE(WriteFile(dir.file("common.log"), common));
  // Numeric dates reach month 13.
  ASSERT_TRUE(WriteFile(dir.file("w3c.log"),
                        "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                        "2011-03-10 10:00:00 10.1.0.1 GET /a.html 200 100\n"
                        "2011-13-01 10:00:00 10.1.0.3 GET /bad.html 200 100\n"
                        "2011-02-30 10:00:00 10.1.0.3 GET /bad.html 200 100\n"
                        "2011-03-12 23:59:59 10.1.0.2 GET /b.html 200 100\n"));
  struct Case {
    const char* log;
    long bad;
  } cases[] = {{"common.log", 6}, {"w3c.log", 2}};
  for (const Case& c : cases) {
    const std::string out = std::string("r-") + c.log;
    RunResult r = RunCli({"-reportformat", "comma", "-o", out + "/index.csv", c.log}, dir.path());
    // Bad lines beside good ones are no failure of the run: the status stays 0 and the report
    // carries their number.
    EXPECT_EQ(r.exit_code, 0) << c.log << r.out;
    std::string csv;
    // The report may be spread over several CSV files, so they are joined and searched as one
    // text.
    for (const std::string& name : FolderNames(dir.file(out)))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".csv") csv += ReadFile(dir.file(out + "/" + name));
    EXPECT_EQ(csv.find("bad.html"), std::string::npos) << c.log;
    // 11 March lies between the two good days and has no valid hit, so its name in the report
    // would mean that a bad line was counted there.
    EXPECT_EQ(csv.find("Mar 11"), std::string::npos) << c.log;
    EXPECT_EQ(csv.find("Feb"), std::string::npos) << c.log;
    EXPECT_EQ(CsvRow(csv, "Total Hits"), 2) << c.log;
    EXPECT_EQ(CsvRow(csv, "Invalid Log Entries"), c.bad) << c.log;
  }
}

TEST(DamagedInput, SessionTimesJumpingBackAndAcrossDecadesDoNotOverflow) {
  TempDir dir;
  // One visitor swings between 2011 and 2026 and back, each swing a new
  // session some fifteen years long; the sum leaves 32 bits far behind.
  std::string log;
  // Each round has one hit in 2026, then one in 2011, then one an hour earlier still. From 2011 to
  // 2026 are 5,479 days or 473,385,600 seconds; five such spans make 2,366,928,000, already more
  // than the 2,147,483,647 a signed 32-bit number holds, and there are twelve rounds.
  for (int i = 0; i < 12; ++i) {
    const std::string day = std::to_string(10 + i) + "/Mar/";
    log += Hit(1, day + "2026", "10:00:00", "p.html");
    log += Hit(1, day + "2011", "10:00:00", "q.html");
    log += Hit(1, day + "2011", "09:00:00", "r.html");
  }
  ASSERT_TRUE(WriteFile(dir.file("swing.log"), log));
  RunResult r = RunCli({"-o", "out/index.html", "swing.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The undefined-behaviour sanitizer starts its reports with these words. In a build without it,
  // this check finds nothing and the exit status has to do.
  EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; report: out/index.html\n"), std::string::npos) << r.out;
}

// A temporary is recognised by its name alone: a dot, the name of a page, a dot and exactly six
// letters or digits. Both runs that clean up are given the same leftovers and the same near
// misses.
TEST(ReportWriting, LeftoverTemporariesOfAKilledRunAreRemoved) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(20)));
  ASSERT_EQ(RunCli({"-o", "out/index.html", "good.log"}, dir.path()).exit_code, 0);
  // What a killed run leaves (the temporaries of pages this run writes) goes;
  // anything else, however alike, stays.
  const std::vector<std::string> leftovers = {".index.html.Ab12Cd", ".index.html.000000", ".index.htm.Ab12Cd",
                                              ".Daily.gif.x1Y2z3", ".report.pdf.QQ11ww"};
  // Each name misses the pattern in one way: five characters at the end, a '-' among the six, no
  // dot in front, or something after the six. "backup" does have six letters, so for those names
  // only the part before it tells that they are not temporaries.
  const std::vector<std::string> others = {".index.html.Ab12C", ".index.html.Ab1-Cd", ".notes.backup",
                                           "index.html.Ab12Cd", ".profile.backup", ".data.csv.backup",
                                           ".index.html.Ab12Cd.x"};
  for (const std::string& name : leftovers) ASSERT_TRUE(WriteFile(dir.file("out/" + name), "half a page"));
  for (const std::string& name : others) ASSERT_TRUE(WriteFile(dir.file("out/" + name), "mine"));
  // The name fits the pattern in full; only its being a link and not a plain file protects it.
  ASSERT_EQ(symlink("index.html", dir.file("out/.index.html.Link01").c_str()), 0);
  RunResult r = RunCli({"-o", "out/index.html", "good.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (const std::string& name : leftovers) EXPECT_FALSE(FileExists(dir.file("out/" + name))) << name;
  for (const std::string& name : others) EXPECT_EQ(ReadFile(dir.file("out/" + name)), "mine") << name;
  struct stat st;
  // lstat looks at the link itself, so it would not be misled by the state of the page the link
  // points to.
  EXPECT_EQ(lstat(dir.file("out/.index.html.Link01").c_str(), &st), 0);  // not a file we made
  EXPECT_NE(ReadFile(dir.file("out/index.html")).find("<html"), std::string::npos);
  // A run of another format (one file) removes what an HTML run left.
  for (const std::string& name : leftovers) ASSERT_TRUE(WriteFile(dir.file("out/" + name), "half a page"));
  r = RunCli({"-o", "out/report.rtf", "good.log"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (const std::string& name : leftovers) EXPECT_FALSE(FileExists(dir.file("out/" + name))) << name;
  for (const std::string& name : others) EXPECT_EQ(ReadFile(dir.file("out/" + name)), "mine") << name;
}

// The whole command line has to be judged before anything is done, so a mistake in the last
// argument stops the work of the first. Each case gives the start of its message, up to the part
// that matters.
TEST(ExitStatus, CommandLineMistakesStopBeforeAnyWork) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string told;
  } cases[] = {
      {{"-0", "out/index.html", "good.log"}, 1, "xvltx: unknown option: -0: see xvltx -h"},
      {{"--out", "out/index.html", "good.log"}, 1, "xvltx: unknown option: --out: see xvltx -h"},
      {{"good.log", "-o"}, 1, "xvltx: option needs a value: -o: see xvltx -h"},
      {{"-timeslot", "ten", "-o", "out/index.html", "good.log"}, 1,
       "xvltx: bad value for option -timeslot: ten: expected a whole number (see xvltx -h)"},
      {{"-database_active", "-database_file", "db{YYYY_BEG}", "-o", "out/index.html", "good.log"}, 1,
       "xvltx: bad value for option -database_file: db{YYYY_BEG}: expected a name without first- or last-day"},
      // -http takes a port from 1 to 65535 and nothing else; it starts no server then.
      {{"-http", "abc"}, 1, "xvltx: bad value for option -http: abc: expected a whole number from 1 to 65535"},
      {{"-http", "0"}, 1, "xvltx: bad value for option -http: 0: expected"},
      {{"-http", "99999"}, 1, "xvltx: bad value for option -http: 99999: expected"},
      {{"-http", "0.0.0.0:8080"}, 1, "xvltx: bad value for option -http: 0.0.0.0:8080: expected"},
      {{"-http", "127.0.0.2"}, 1, "xvltx: bad value for option -http: 127.0.0.2: expected"},
      {{"-http_address", "X"}, 1, "xvltx: unknown option: -http_address"},
      {{"-httpd"}, 1, "xvltx: unknown option: -httpd"},
      // Names that only begin like a real option, and stray or bad values.
      {{"-post_emialon", "good.log"}, 1, "xvltx: unknown option: -post_emialon"},
      {{"-preproc_delte", "good.log"}, 1, "xvltx: unknown option: -preproc_delte"},
      {{"-dnsAmout", "5", "good.log"}, 1, "xvltx: unknown option: -dnsAmout"},
      {{"good.log", "5"}, 1, "xvltx: unexpected argument: 5"},
      {{"-dns_timeout", "5x", "good.log"}, 1, "xvltx: bad value for option -dns_timeout: 5x"},
      {{"-dns_retries"}, 1, "xvltx: option needs a value: -dns_retries"},
      {{"-weekstartday", "7", "good.log"}, 1, "xvltx: bad value for option -weekstartday: 7"},
      // A mistake after a switch that does work stops it too.
      {{"-enablecron", "-crontab_program", "/bin/false", "-bogus"}, 1, "xvltx: unknown option: -bogus"},
      {{"-o", "out/index.html", "nonexist/access"}, 2, "xvltx: cannot open log: nonexist/access: No such file"},
      {{"-o", "out/index.html", "none*.log"}, 2, "xvltx: no log matches: none*.log"},
  };
  for (const Case& c : cases) {
    RunResult r = RunCli(c.args, dir.path());
    EXPECT_EQ(r.exit_code, c.status) << c.args[0] << r.out;
    EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << c.args[0] << r.out;
    EXPECT_NE(r.out.find(c.told), std::string::npos) << c.args[0] << r.out;
    // The cases with status 2 have a correct command line and fail on the log, so the checks that
    // nothing was begun apply to status 1 only.
    if (c.status == 1) {
      EXPECT_EQ(r.out.find("Processing Log"), std::string::npos) << c.args[0] << r.out;
      EXPECT_FALSE(FileExists(dir.file("out"))) << c.args[0];
    }
  }
}

// Each log can be opened, but no hit of it ends up in the statistics, each time for another cause.
// The run must name that cause and must not replace a good report by an empty one.
TEST(ExitStatus, ARunThatAnalysesNoHitFailsAndLeavesTheReport) {
  TempDir dir;
  const std::string w3c = "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n";
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  ASSERT_TRUE(WriteFile(dir.file("empty.log"), ""));
  ASSERT_TRUE(WriteFile(dir.file("nofields.log"), "#Software: test\n#Fields:\n2016-01-01 10:00:00 1.2.3.4 GET /a 200 9\n"));
  ASSERT_TRUE(WriteFile(dir.file("zero.log"), w3c + "2016-01-01 10:00:00 1.2.3.4 GET /a 200 0\n"));
  // 102 fields: past the 63 a line can hold, with the URL field before or past that limit.
  std::string names, values;
  // 95 made-up fields and the 7 known ones give 102. Names and values grow together, so each value
  // stays under its own name.
  for (int i = 0; i < 95; ++i) names += " x-f" + std::to_string(i), values += " x";
  const std::string known = " date time c-ip cs-method cs-uri-stem sc-status sc-bytes";
  const std::string hit = " 2016-01-01 10:00:00 1.2.3.4 GET /a 200 9";
  // Here the known fields are the first 7, so they lie within the limit and only the rest goes
  // past it. The substr drops the leading blank, so that the line starts with its date.
  ASSERT_TRUE(WriteFile(dir.file("wide.log"), "#Fields:" + known + names + "\n" + hit.substr(1) + values + "\n"));
  // Here the known fields come last, which makes the URL field number 100.
  ASSERT_TRUE(WriteFile(dir.file("wideurl.log"), "#Fields:" + names + known + "\n" + values.substr(1) + hit + "\n"));
  // The length is given because the text holds a NUL byte, at which a string made from a plain
  // literal would end.
  ASSERT_TRUE(WriteFile(dir.file("random.log"), std::string("\x01\x9f\xee binary\x7f\n\xff\xfe\x00\x11 noise\n", 24)));
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  } cases[] = {
      {{"empty.log"}, "the logs hold no line"},
      {{"nofields.log"}, "no field list"},
      {{"wide.log"}, "no line recognised"},
      {{"wideurl.log"}, "no field list"},
      {{"-start_date", "2020/01/01", "-end_date", "2020/02/01", "good.log"}, "every hit is outside the date range"},
      {{"-ignorezerobyte", "zero.log"}, "every hit was removed by -ignorezerobyte"},
      {{"-filterIn", "url", "/nothing", "good.log"}, "every hit was removed by the filters"},
      {{"random.log"}, "log format not recognised: random.log"},
  };
  for (const Case& c : cases) {
    // Each case starts with a fresh folder holding a known text as its page, so a changed report
    // can be traced to that case.
    RemoveTree(dir.file("out"));
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(dir.file("out/index.html"), "the earlier report"));
    std::vector<std::string> args = {"-o", "out/index.html"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunCli(args, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.cause << r.out;
    EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << c.cause << r.out;
    EXPECT_NE(r.out.find(c.cause), std::string::npos) << c.cause << r.out;
    // The message must also say what became of the report already there, since the user finds a
    // page that does not come from this run.
    EXPECT_NE(r.out.find("no report written, out/index.html is left as it was"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos) << c.cause << r.out;
    EXPECT_EQ(ReadFile(dir.file("out/index.html")), "the earlier report") << c.cause;
  }
}

// Asks for a streaming conversion together with an output page. The page is never written, so the
// run may not pass for a success, and it has to undo whatever it prepared.
TEST(ExitStatus, AStreamingRunThatWritesNoReportFailsAndLeavesTheReport) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(5)));
  // Into a new folder, and over an earlier report: nothing of the run stays.
  for (bool earlier : {false, true}) {
    // The run without an earlier report goes first and must leave no folder behind; otherwise this
    // mkdir would fail in the second round.
    if (earlier) {
      ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
      ASSERT_TRUE(WriteFile(dir.file("out/index.html"), "the earlier report"));
    }
    RunResult r = RunCli({"-convert_to_streaming", "s.vxs", "-o", "out/index.html", "good.log"}, dir.path());
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(Count(r.out, "xvltx: "), 1u) << r.out;
    EXPECT_NE(r.out.find("xvltx: no report written: out/index.html: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos) << r.out;
    if (!earlier) {
      // With no earlier report, saying that it was left as it was would be untrue.
      EXPECT_EQ(r.out.find("left as it was"), std::string::npos) << r.out;
      EXPECT_FALSE(FileExists(dir.file("out"))) << "a folder with no report";
      continue;
    }
    EXPECT_NE(r.out.find("out/index.html is left as it was"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir.file("out/index.html")), "the earlier report");
    std::vector<std::string> left = FolderNames(dir.file("out"));
    // The page is the only file in the folder, so no temporary remains beside it.
    EXPECT_EQ(left, std::vector<std::string>{"index.html"}) << left.size() << " files";
  }
}

// Hits once added to the database cannot be told from the others, and reading the repaired log
// later would meet times already passed. So a damaged log keeps the whole run out of the database,
// even though many of its lines are good.
TEST(DamagedInput, ADamagedLogNeverReachesTheDatabase) {
  TempDir dir;
  // Begins on day 3, after the hits already stored, so the lines would be added if the damage went
  // unnoticed.
  const std::string text = Lines(6000, 3);
  ASSERT_TRUE(WriteFile(dir.file("first.log"), Lines(30)));
  ASSERT_EQ(RunCli(WithDatabase("first.log"), dir.path()).exit_code, 0);
  const std::string before = ReadFile(dir.file("stats.vdb"));
  ASSERT_EQ(StoredHits(dir.file("stats.vdb")), 30);

  std::string flipped = Gzip(text);
  // Changes a single bit in the middle of the compressed data.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  ASSERT_TRUE(WriteFile(dir.file("flipped.gz"), flipped));
  ASSERT_TRUE(WriteFile(dir.file("access.log"), text));
  // Two stored members: the first fails its CRC, the second is whole.
  RunResult made = MakeZips(
      "z=zipfile.ZipFile('crc.zip','w',zipfile.ZIP_STORED)\n"
      "z.write('access.log','a.log'); z.write('access.log','b.log'); z.close()\n",
      dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.out;
  for (const char* log : {"flipped.gz", "crc.zip"}) {
    RunResult r = RunCli(WithDatabase(log), dir.path());
    EXPECT_EQ(r.exit_code, 2) << log << r.out;
    EXPECT_NE(r.out.find(std::string("xvltx: damaged log: ") + log), std::string::npos) << r.out;
    // Two messages are due here, one for the log and one for the database that was not saved, so
    // the count of one used elsewhere does not apply.
    EXPECT_NE(r.out.find("xvltx: statistics database not saved, a log is damaged: stats.vdb"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(ReadFile(dir.file("stats.vdb")) == before) << log;  // byte for byte
    EXPECT_FALSE(FileExists(dir.file("stats.vdb.tmp"))) << log;
  }
  // A report of what was read may still be written.
  RunResult report = RunCli({"-o", "rep/index.html", "crc.zip"}, dir.path());
  // The report does not turn the run into a success: the status still tells of the damaged log.
  EXPECT_EQ(report.exit_code, 2) << report.out;
  EXPECT_NE(report.out.find("CRC error in member a.log"), std::string::npos) << report.out;
}

TEST(DamagedInput, AZipMembersLastLineEndsWithTheMember) {
  TempDir dir;
  // Without the cut, "...200 100" and the next member's first line make one
  // line that no parser accepts.
  std::string first = Hit(1, "10/Mar/2011", "10:00:00", "a.html") + Hit(2, "10/Mar/2011", "10:00:01", "b.html");
  // Takes off the last line end, so the member stops right after the byte count of its second
  // line.
  first.pop_back();
  ASSERT_TRUE(WriteFile(dir.file("a.log"), first));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Hit(3, "10/Mar/2011", "10:00:02", "c.html")));
  // Packs by its own script, because MakeZips would go on to damage a crc.zip that is not made
  // here.
  RunResult made = RunProgram({"/usr/bin/python3", "-c",
                               "import zipfile\n"
                               "z=zipfile.ZipFile('two.zip','w',zipfile.ZIP_DEFLATED)\n"
                               "z.write('a.log'); z.write('b.log'); z.close()\n"},
                              dir.path());
  ASSERT_EQ(made.exit_code, 0) << made.out;
  RunResult r = RunCli({"-reportformat", "comma", "-o", "r/index.csv", "two.zip"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::string csv;
  for (const std::string& name : FolderNames(dir.file("r")))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".csv") csv += ReadFile(dir.file("r/" + name));
  // Two hits from the first member and one from the second. Were the lines joined, the total would
  // fall short and an invalid line would appear below.
  EXPECT_EQ(CsvRow(csv, "Total Hits"), 3) << r.out;
  EXPECT_EQ(CsvRow(csv, "Invalid Log Entries"), 0) << r.out;
}

TEST(Environment, AThreadCountThatCannotBeUsedIsToldWithTheCountUsed) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("good.log"), Lines(20)));
  const std::vector<std::string> base = {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path()};
  // Covers zero, a negative number, one above 64, plain text, digits with text after them, a
  // variable that is set but empty, and a number too large for 64 bits. The last value, 2, is
  // valid and must give no warning.
  for (const std::string value : {"0", "-1", "1000", "abc", "2x", "", "99999999999999999999", "2"}) {
    std::vector<std::string> env = base;
    env.push_back("XVLTX_THREADS=" + value);
    RunResult r = RunProgram({XVLTX_BINARY, "-o", "out/index.html", "good.log"}, dir.path(), env);
    // A thread count that cannot be used is no reason to fail: the run goes on with another count
    // and writes its report.
    EXPECT_EQ(r.exit_code, 0) << value << r.out;
    // Ends before the count itself, so the number the program settles on is not fixed by this
    // test.
    const std::string told = "xvltx: warning: ignored: XVLTX_THREADS=" + value +
                             ": not a whole number from 1 to 64; using ";
    EXPECT_EQ(Count(r.out, told), value == "2" ? 0u : 1u) << value << r.out;
  }
}

namespace {

// Lines whose URL, host, user, agent, referrer and search phrase stand at and
// around every fixed buffer size a line's text passes through.
std::string FieldsAtBufferSizes() {
  std::vector<size_t> sizes;
  // Every length from 995 to 1105 is tried, 111 in all. The loop below adds six lengths around
  // each of seven powers of two, from 3 below to 2 above; for 64 these are 61 to 66. That makes
  // 153 lengths with three lines each.
  for (size_t n = 995; n <= 1105; ++n) sizes.push_back(n);
  for (size_t edge : {64u, 128u, 256u, 512u, 2048u, 4096u, 8192u})
    for (size_t n = edge - 3; n <= edge + 2; ++n) sizes.push_back(n);
  std::string log;
  for (size_t n : sizes) {
    const std::string folder = "/" + std::string(n - 1, 'd');  // a folder: '/' is appended
    // "Mozilla/5.0 " has 12 characters, so the agent is exactly n long. The smallest n is 61, so
    // the subtraction cannot go below zero.
    const std::string agent = "Mozilla/5.0 " + std::string(n - 12, 'A');
    const std::string host(n, 'h');
    log += "10.0.0.1 - - [10/Mar/2011:10:00:00 +0000] \"GET " + folder + " HTTP/1.0\" 200 100 \"http://" +
           std::string(n - 7, 'r') + "\" \"" + agent + "\"\n";
    // Host and user are capped at 255 and 300 characters, while the query and the search phrase
    // grow with n. The URL has 2n + 3 characters here.
    log += host.substr(0, 255) + " - " + host.substr(0, 300) + " [10/Mar/2011:10:00:01 +0000] \"GET " +
           folder + "?q=" + std::string(n, 's') + " HTTP/1.0\" 404 100 \"http://www.google.com/search?q=" +
           std::string(n, 'w') + "\" \"" + agent + "\"\n";
    log += "10.0.0.3 - - [10/Mar/2011:10:00:02 +0000] \"GET http://" + host + folder + " HTTP/1.0\" 200 1 \"-\" \"-\"\n";
  }
  return log;
}

}  // namespace

// Three logs with extreme values go through five report formats, since each format has its own
// code to put long texts and large numbers into a page. Only the comma reports are then read for
// the figures.
TEST(DamagedInput, LongFieldsHugeCountsAndFarDatesStayInBounds) {
  TempDir dir;
  const std::string huge = " 9223372036854775807 \"-\" \"Mozilla/5.0\"\n";
  // Dates before 1970 are lines the statistics cannot hold: rejected. A byte
  // count of 2^63-1 comes three times: totals stop at the largest count.
  const std::string far = "10.0.0.9 - - [01/Jan/1902:10:00:00 +0000] \"GET /a.html HTTP/1.0\" 200" + huge +
                          "10.0.0.9 - - [01/Jun/2026:23:59:59 +0000] \"GET /b.html HTTP/1.0\" 200" + huge +
                          "10.0.0.9 - - [15/Jun/1969:10:00:00 +0000] \"GET /c.zip HTTP/1.0\" 200" + huge +
                          "10.0.0.9 - - [02/Jun/2026:10:00:00 +0000] \"GET /c.zip HTTP/1.0\" 200" + huge +
                          "10.0.0.9 - - [01/Jan/1970:00:00:01 +0000] \"GET /d.html HTTP/1.0\" 200" + huge;
  ASSERT_TRUE(WriteFile(dir.file("far.log"), far));
  ASSERT_TRUE(WriteFile(dir.file("long.log"), FieldsAtBufferSizes()));
  // Date fields that are numbers but no date the run can hold.
  std::string w3c = "#Software: test\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                    "2011-03-10 10:00:00 10.1.0.1 GET /a.html 200 100\n";
  // A year of eight digits, one just above the largest signed 32-bit number, and years outside the
  // range the run can hold. Together they make the five invalid entries expected below.
  for (const char* date : {"99999999-01-01", "2147483648-01-01", "2100-01-01", "1901-12-31", "0500-06-01"})
    w3c += std::string(date) + " 10:00:00 10.1.0.3 GET /bad.html 200 100\n";
  w3c += "2011-03-12 23:59:59 10.1.0.2 GET /b.html 200 100\n";
  ASSERT_TRUE(WriteFile(dir.file("w3c.log"), w3c));

  for (const char* format : {"html", "comma", "pdf", "rtf", "excel"}) {
    for (const char* log : {"far.log", "long.log", "w3c.log"}) {
      const std::string out = std::string("r-") + format + "-" + log;
      // -sessionhistory adds the sessions to the report, so long texts and far-apart times pass
      // through that part as well.
      RunResult r = RunCli({"-reportformat", format, "-sessionhistory", "-o", out + "/index.x", log}, dir.path());
      EXPECT_EQ(r.exit_code, 0) << format << " " << log << r.out.substr(0, 3000);
      EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << format << " " << log;
      // Matches the headline of a report from one of the sanitizers, which can stand in the output
      // whatever the exit status is.
      EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << format << " " << log;
    }
  }
  // Joins all files of a comma report made in the loop above, so it can be used only after that
  // loop.
  auto csv_of = [&](const char* log) {
    std::string csv;
    const std::string out = std::string("r-comma-") + log;
    for (const std::string& name : FolderNames(dir.file(out))) csv += ReadFile(dir.file(out + "/" + name));
    return csv;
  };
  const std::string far_csv = csv_of("far.log");
  EXPECT_EQ(CsvRow(far_csv, "Total Hits"), 3);
  EXPECT_EQ(CsvRow(far_csv, "Invalid Log Entries"), 2);
  // The largest count, 2^63-1, divided by 2^20 gives 2^43 when rounded, or 8796093022208. A sum
  // that wrapped round instead of stopping would give another figure.
  EXPECT_NE(far_csv.find("Total Megabytes,8796093022208.00"), std::string::npos);  // 2^63-1 bytes
  const std::string w3c_csv = csv_of("w3c.log");
  EXPECT_EQ(CsvRow(w3c_csv, "Total Hits"), 2);
  EXPECT_EQ(CsvRow(w3c_csv, "Invalid Log Entries"), 5);
  // 1970 in this report would mean that a date which could not be converted had become time zero.
  EXPECT_EQ(w3c_csv.find("1970"), std::string::npos);
}

// The database remembers the last time it holds and takes only hits after it, which keeps a log
// read twice from being counted twice. Hits left out this way do not fail the run but have to be
// reported.
TEST(StatisticsDatabase, HitsAtOrBeforeItsLastTimeAreCountedAndWarnedOf) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(30)));  // Mar 01 2026 10:00:00 - 10:00:29
  ASSERT_EQ(RunCli(WithDatabase("a.log"), dir.path()).exit_code, 0);
  // The same log again (a rotation overlap): nothing is added, and it is told
  // with the log's own first and last times.
  RunResult again = RunCli(WithDatabase("a.log"), dir.path());
  EXPECT_EQ(again.exit_code, 0) << again.out;
  EXPECT_NE(again.out.find("xvltx: warning: 30 hits at or before the database's last time"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("(Mar 01 2026 10:00:00 - Mar 01 2026 10:00:29)"), std::string::npos) << again.out;
  EXPECT_EQ(again.out.find("2004"), std::string::npos) << again.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 30);
  // Later hits are added; the ones before the database's last time are counted.
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Lines(30) + Lines(5, 2)));
  // Of the 35 lines the first 30 are known already and the 5 of day 2 are new, so the stored total
  // goes from 30 to 35.
  RunResult overlap = RunCli(WithDatabase("b.log"), dir.path());
  EXPECT_EQ(overlap.exit_code, 0) << overlap.out;
  EXPECT_EQ(Count(overlap.out, "xvltx: warning: 30 hits at or before the database's last time"), 1u) << overlap.out;
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 35);
}

// The runs the Interrupts tests stop must still be going when the signal
// comes: a build without the sanitizers runs several times faster, so it
// reads a bigger log.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kBigLogLines = 150000;
// The delays are strings because they are put into a shell script as the argument of sleep.
constexpr char kPagesDelay[] = "0.3";    // after the pages begin
constexpr char kReadingDelay[] = "1";    // after the log begins
constexpr bool kOneThread = false;
#else
// Six times the lines of the sanitizer build, so that the faster program is still at work when the
// signal arrives.
constexpr int kBigLogLines = 900000;
constexpr char kPagesDelay[] = "0";
constexpr char kReadingDelay[] = "0.3";
constexpr bool kOneThread = true;  // and on one thread
#endif

// The environment of a run to stop, in `home`.
std::vector<std::string> StoppedRunEnv(const std::string& home) {
  std::vector<std::string> env = {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + home};
  // Without the sanitizers the run is held to one thread, which makes it last longer.
  if (kOneThread) env.push_back("XVLTX_THREADS=1");
  return env;
}

// The signal comes once while pages are written and twice while the log is read. Each time the run
// must end with the status of its signal, tell it once and clear away its temporaries and locks.
TEST(Interrupts, ASignalStopsTheRunAndLeavesNoTemporaries) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("small.log"), Lines(100)));
  ASSERT_TRUE(WriteFile(dir.file("big.log"), Lines(kBigLogLines, 3)));
  const std::string run = std::string(XVLTX_BINARY) +
                          " -database_active -database_file stats -o out/index.html big.log > run.txt 2>&1 & ";
  struct Case {
    const char* signal;
    const char* marker;  // the run has got this far
    const char* delay;
    // 128 plus the number of the signal, as shells count it: 143 for TERM (15) and 130 for INT
    // (2).
    int status;
  } cases[] = {{"TERM", "Writing Domain", kPagesDelay, 143},  // pages half written
               {"INT", "Processing Log 1.", kReadingDelay, 130},  // logs half read
               {"TERM", "Processing Log 1.", kReadingDelay, 143}};
  for (const Case& c : cases) {
    // Gives each case a database of 100 hits and a complete report for the big run to start from.
    ASSERT_EQ(RunCli({"-database_active", "-database_file", "stats", "-o", "out/index.html", "small.log"},
                     dir.path())
                  .exit_code,
              0);
    const std::string before = ReadFile(dir.file("stats.vdb"));
    // Looks for the marker every 0.05 seconds, at most 1,200 times or about a minute, then sends
    // the signal to the program's own process id. A shell without job control starts background
    // commands with SIGINT ignored, so the INT case also needs the program to set a handler of its
    // own.
    const std::string script = run +
                               "pid=$!; i=0; while [ $i -lt 1200 ] && ! grep -qa '" + c.marker +
                               "' run.txt; do sleep 0.05; i=$((i+1)); done; sleep " + c.delay +
                               "; kill -" + c.signal + " $pid; wait $pid; s=$?; cat run.txt; exit $s";
    RunResult r = RunProgram({"/bin/sh", "-c", script}, dir.path(), StoppedRunEnv(dir.path()));
    SCOPED_TRACE(std::string(c.signal) + " after " + c.marker);
    // Shows only the last 2,000 characters of the output, where the end of the run stands.
    EXPECT_EQ(r.exit_code, c.status) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(Count(r.out, std::string("xvltx: interrupted (SIG") + c.signal + ")"), 1u);
    EXPECT_EQ(r.out.find("\n\nxvltx: interrupted"), std::string::npos);  // no empty line before it
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos);
    // The database is the one before or the whole new one, never a part.
    const long hits = StoredHits(dir.file("stats.vdb"));
    // Both results are right, because the signal may come before or after the new database is put
    // in place. Whole means the 100 hits from before and every line of the big log.
    EXPECT_TRUE(ReadFile(dir.file("stats.vdb")) == before || hits == 100 + kBigLogLines) << hits;
    for (const std::string& name : FolderNames(dir.path()))
      EXPECT_TRUE(name.find(".tmp") == std::string::npos && name.find(".lock") == std::string::npos) << name;
    for (const std::string& name : FolderNames(dir.file("out")))
      EXPECT_NE(name[0], '.') << name;  // no hidden temporary page, no lock file
    // Report and database go before the next case. A database that already held the big log would
    // count the small one's hits as past and not add them.
    RemoveTree(dir.file("out"));
    ASSERT_EQ(unlink(dir.file("stats.vdb").c_str()), 0);
  }
}

namespace {

// Succeeds once the output shows that pages are being written. -a makes grep treat the output as
// text even if it holds other bytes.
constexpr char kWritingPages[] = "grep -qa 'Writing Domain' run.txt";

// Runs the program on `args` in `cwd` and sends it `signal` `delay` seconds
// after the shell command `ready` first succeeds.
RunResult StopWhen(const std::string& args, const std::string& cwd, const char* ready, const char* delay,
                   const char* signal) {
  // `ready` stands behind a '!', which negates one command or pipeline only, so two commands
  // joined by && would not work here. If it never succeeds, the signal is sent after about a
  // minute all the same. wait fetches the program's status, and s keeps it while cat prints the
  // output.
  const std::string script = std::string(XVLTX_BINARY) + " " + args +
                             " > run.txt 2>&1 & pid=$!; i=0; while [ $i -lt 1200 ] && ! " + ready +
                             "; do sleep 0.05; i=$((i+1)); done; sleep " + delay + "; kill -" + signal +
                             " $pid; wait $pid; s=$?; cat run.txt; exit $s";
  return RunProgram({"/bin/sh", "-c", script}, cwd, StoppedRunEnv(cwd));
}

}  // namespace

// A stopped run that made its report folder takes it away with the pages it
// wrote; a folder that was there before is not removed.
TEST(Interrupts, AStoppedRunRemovesTheReportFolderItMade) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("big.log"), Lines(kBigLogLines, 3)));
  ASSERT_EQ(mkdir(dir.file("kept").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir.file("kept/notes.txt"), "mine"));
  // The first report needs two new folders, one inside the other, and both have to go. The second
  // goes into a folder that holds a file of the user's.
  for (const char* out : {"fresh/deep/index.html", "kept/index.html"}) {
    RunResult r = StopWhen(std::string("-o ") + out + " big.log", dir.path(), kWritingPages, kPagesDelay, "TERM");
    EXPECT_EQ(r.exit_code, 143) << out << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  }
  EXPECT_FALSE(FileExists(dir.file("fresh")));
  EXPECT_EQ(ReadFile(dir.file("kept/notes.txt")), "mine");
}

// A run stopped while it replaces an earlier report, early or once many of
// its pages are complete, leaves every page and image of the earlier one as
// it was.
TEST(Interrupts, AStoppedRunLeavesTheEarlierReportAsItWas) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("small.log"), Lines(100)));
  ASSERT_TRUE(WriteFile(dir.file("big.log"), Lines(kBigLogLines, 3)));
  ASSERT_EQ(RunCli({"-o", "out/index.html", "small.log"}, dir.path()).exit_code, 0);
  const std::vector<std::string> names = FolderNames(dir.file("out"));
  // Enough pages must exist for the second case, which waits until 60 new ones are ready.
  ASSERT_GT(names.size(), 100u);
  std::vector<std::string> pages;
  for (const std::string& name : names) pages.push_back(ReadFile(dir.file("out/" + name)));
  struct Case {
    // The second condition counts the names in the folder that start with a dot. Finished pages
    // wait under such names until the whole report can replace the old one, so 60 of them mean
    // that the run is far along but has replaced nothing.
    const char* ready;
    const char* delay;
    const char* signal;
    int status;
  } cases[] = {{kWritingPages, kPagesDelay, "TERM", 143},
               {"[ $(ls -A out | grep -c '^[.]') -ge 60 ]", "0", "INT", 130}};  // 60 pages waiting
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " after " + c.ready);
    RunResult r = StopWhen("-o out/index.html big.log", dir.path(), c.ready, c.delay, c.signal);
    EXPECT_EQ(r.exit_code, c.status) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    // The same list of names means that no hidden page was left and no new page was added.
    EXPECT_EQ(FolderNames(dir.file("out")), names);
    // Collects the names of changed files, so a failure lists those and not the bytes of the
    // pages.
    std::string changed;
    for (size_t i = 0; i < names.size(); ++i)
      if (ReadFile(dir.file("out/" + names[i])) != pages[i]) changed += names[i] + " ";
    EXPECT_EQ(changed, "");
  }
}

// An allocation that fails on a counting thread must not end in a crash. The run has to stop with
// its own status, remove its files and say what became of the database.
TEST(OutOfMemory, AnAllocationFailingOnAThreadStopsTheRunWithStatus6) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(30)));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Lines(20000, 3)));
  ASSERT_EQ(RunCli(WithDatabase("a.log"), dir.path()).exit_code, 0);
  const std::string before = ReadFile(dir.file("stats.vdb"));
  // The counting threads' allocations fail at once, or part-way through the log.
  for (const char* after : {"0", "20"}) {
    SCOPED_TRACE(after);
    std::vector<std::string> args = {XVLTX_BINARY};
    for (const std::string& a : WithDatabase("b.log")) args.push_back(a);
    // Does not go through RunCli, because timeout would then load the failing library too. The
    // sanitizer options are needed for the preloaded library: the address sanitizer otherwise
    // refuses to start when its runtime is not loaded first, and leaks of the broken-off run would
    // be reported on top.
    RunResult r = RunProgram(args, dir.path(),
                             {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path(), "XVLTX_THREADS=4",
                              std::string("LD_PRELOAD=") + FAILING_NEW_LIBRARY, std::string("FAILING_NEW_AFTER=") + after,
                              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
    EXPECT_EQ(r.exit_code, 6) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(Count(r.out, "xvltx: out of memory"), 1u);
    EXPECT_EQ(r.out.find("Report Completed."), std::string::npos);
    EXPECT_TRUE(ReadFile(dir.file("stats.vdb")) == before);
    EXPECT_FALSE(FileExists(dir.file("stats.vdb.tmp")));
    // The lock file is removed as well, although the run did not end in the usual way.
    EXPECT_FALSE(FileExists(dir.file("stats.vdb.lock")));
    EXPECT_NE(r.out.find("; the statistics database stats.vdb stays as it was\n"), std::string::npos)
        << r.out.substr(0, 2000);
  }
}

// Memory that runs out once the database is saved (on the report's threads)
// is told once, saying so; the earlier report stays as it was.
TEST(OutOfMemory, WhatIsSaidOfTheDatabaseIsTrue) {
  TempDir dir;
  ASSERT_TRUE(WriteFile(dir.file("a.log"), Lines(30)));
  ASSERT_TRUE(WriteFile(dir.file("b.log"), Lines(20000, 3)));
  // Without -database_no_report, so the report follows once the database is saved, and memory can
  // run out in between.
  const std::vector<std::string> database = {"-database_active", "-database_file", "stats", "-o", "out/index.html"};
  std::vector<std::string> args = database;
  args.push_back("a.log");
  // Makes both the earlier report and a database of 30 hits.
  ASSERT_EQ(RunCli(args, dir.path()).exit_code, 0);
  const std::string before = ReadFile(dir.file("stats.vdb"));
  const auto report = FolderFiles(dir.file("out"));
  args = {XVLTX_BINARY};
  args.insert(args.end(), database.begin(), database.end());
  args.push_back("b.log");
  // 1000 instead of 0 or 20 lets the counting and the save go through, so that the failure falls
  // on the report's threads.
  RunResult r = RunProgram(args, dir.path(),
                           {std::string("VLTXHOME=") + XVLTX_HOME_DIR, "HOME=" + dir.path(), "XVLTX_THREADS=4",
                            std::string("LD_PRELOAD=") + FAILING_NEW_LIBRARY, "FAILING_NEW_AFTER=1000",
                            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
  EXPECT_EQ(r.exit_code, 6) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_EQ(Count(r.out, "xvltx: out of memory"), 1u) << r.out;
  EXPECT_EQ(r.out.find("\n\nxvltx: out of memory"), std::string::npos);
  // All 20,000 new hits are stored, which has to agree with the message that the database was
  // saved whole.
  EXPECT_EQ(StoredHits(dir.file("stats.vdb")), 30 + 20000) << r.out;
  EXPECT_NE(r.out.find("; the statistics database stats.vdb was saved whole before memory ran out\n"),
            std::string::npos)
      << r.out.substr(0, 2000);
  EXPECT_TRUE(FolderFiles(dir.file("out")) == report);
  // Together with the check above this shows the two outcomes of one run: a new database beside an
  // old report.
  EXPECT_NE(ReadFile(dir.file("stats.vdb")), before);
}
