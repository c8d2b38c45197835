#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <sys/stat.h>

#include <map>
#include <vector>
#include <string>

#include "common/run_failures.h"
#include "common/state.h"
#include "engine/core/diagnostics.h"
#include "net/net_peers.h"
#include "netclient/smtp.h"
#include "settings/input_logs.h"
#include "settings/settings_record.h"
#include "shell/ftp_upload.h"
#include "shell/postprocess.h"
#include "common/written_files.h"
#include "shell/split_run.h"
#include "support/test_support.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Entry names and contents of a zip archive.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  std::map<std::string, std::string> out;
  unzFile uf = unzOpen(path.c_str());
  if (!uf) return out;
  for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
    char name[1024];
    unz_file_info info;
    unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    std::string data;
    if (unzOpenCurrentFile(uf) == UNZ_OK) {
      char buf[4096];
      int n;
      while ((n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
      unzCloseCurrentFile(uf);
    }
    out[name] = data;
  }
  unzClose(uf);
  return out;
}

class PostProcess : public testing::Test {
 protected:
  void SetUp() override {
    SetDefaultSettings(&gSettings, 0);
    SetProcessStatus(0);
    out = dir.file("report.html");
    std::snprintf(gSettings.out, sizeof gSettings.out, "%s", out.c_str());
    PreProcessReport();
  }
  void TearDown() override {
    StopWrittenFileList();
    AddInputLog("", 0);
    gInputLogs.count = 0;
    SetDefaultSettings(&gSettings, 0);
  }
  void Write(const std::string& name, const std::string& bytes) {
    FILE* f = OpenOutputFile(dir.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  TempDir dir;
  std::string out;
};

TEST(ZipName, FromTheOutputPath) {
  struct Case {
    const char* out;
    const char* zip;  // nullptr: no zip name
  } cases[] = {
      {"/r/site.com/report.html", "/r/site.com/report.zip"},
      {"/r/site.com/report", nullptr},  // a '.' of a folder is no extension
      {"/r/all.zip.html", "/r/all.zip.html"},
      {"report.csv", "report.zip"},
  };
  for (const Case& c : cases) {
    char name[256];
    const bool made = MakeZipName(c.out, name, sizeof name);
    EXPECT_EQ(made, c.zip != nullptr) << c.out;
    if (made && c.zip) {
      EXPECT_STREQ(name, c.zip);
    }
  }
}

TEST_F(PostProcess, ZipHoldsEveryWrittenFileUnderItsPath) {
  Write("report.html", "<html>report</html>");
  ASSERT_EQ(mkdir(dir.file("img").c_str(), 0700), 0);
  Write("img/graph.png", std::string("\x89PNG\0\1\2", 7));
  char zip[1024];
  ASSERT_EQ(ZipWrittenFiles(out.c_str(), zip, sizeof zip, 0), 0);
  EXPECT_EQ(std::string(zip), dir.file("report.zip"));
  const auto entries = ZipEntries(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries.at(dir.file("report.html").substr(1)), "<html>report</html>");
  EXPECT_EQ(entries.at(dir.file("img/graph.png").substr(1)), std::string("\x89PNG\0\1\2", 7));
  EXPECT_TRUE(FileExists(dir.file("report.html")));

  // With the delete flag the zipped files go.
  ASSERT_EQ(ZipWrittenFiles(out.c_str(), zip, sizeof zip, 1), 0);
  EXPECT_FALSE(FileExists(dir.file("report.html")));
  EXPECT_FALSE(FileExists(dir.file("img/graph.png")));
}

TEST_F(PostProcess, CompressedLogsAreNamedByTheirGzipFiles) {
  WriteFile(dir.file("a.log"), std::string(3000, 'a'));
  WriteFile(dir.file("b.log.gz"), "already");
  AddInputLog(dir.file("a.log").c_str(), 0);
  AddInputLog(dir.file("b.log.gz").c_str(), 1);
  AddInputLog(dir.file("missing.log").c_str(), 2);
  gSettings.postproc_larchive = 1;
  gSettings.postproc_deletelog = 1;
  testing::internal::CaptureStderr();
  PostProcessReport(0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "xvltx: cannot compress log: " + dir.file("missing.log") + ": No such file or directory\n");
  ClearRunFailures();
  ASSERT_EQ(gInputLogs.count, 3);
  EXPECT_EQ(std::string(gInputLogs.names[0]), dir.file("a.log.gz"));
  EXPECT_EQ(std::string(gInputLogs.names[1]), dir.file("b.log.gz"));
  EXPECT_EQ(std::string(gInputLogs.names[2]), dir.file("missing.log"));  // nothing was made of it
  EXPECT_TRUE(FileExists(dir.file("a.log.gz")));
  EXPECT_FALSE(FileExists(dir.file("a.log")));
  EXPECT_EQ(ReadFile(dir.file("b.log.gz")), "already");
  EXPECT_EQ(gSettings.postproc_deletelog, 0);
  EXPECT_EQ(CountWrittenFiles(), 0);
}

TEST_F(PostProcess, AStoppedRunSkipsEverything) {
  Write("report.html", "x");
  gSettings.postproc_rarchive = 1;
  PostProcessReport(1);
  EXPECT_FALSE(FileExists(dir.file("report.zip")));
  EXPECT_EQ(CountWrittenFiles(), 0);
}

// A run that failed, even one that went to its end with errors (here a
// second log is missing), compresses, deletes and zips nothing.
TEST(PostProcessRun, NothingAfterAFailedRun) {
  TempDir dir;
  const std::string line = "10.0.0.1 - - [10/Oct/2023:13:00:00 +0000] \"GET / HTTP/1.0\" 200 10 \"-\" \"M\"\n";
  ASSERT_TRUE(WriteFile(dir.file("good.log"), line));
  auto run = testsupport::RunXvltx({dir.file("good.log"), dir.file("missing.log"), "-post_compresslog",
                                    "-postproc_deletelog", "-post_zipreport", "-o", dir.file("r/index.html")},
                                   dir.path(), {"HOME=" + dir.path()});
  EXPECT_EQ(run.exit_code, 2) << run.out;
  EXPECT_EQ(ReadFile(dir.file("good.log")), line);
  EXPECT_FALSE(FileExists(dir.file("good.log.gz")));
  EXPECT_FALSE(FileExists(dir.file("r/index.zip")));
}

TEST_F(PostProcess, ZipMadeOnlyForTheMailIsAttachedThenDeleted) {
  REQUIRE_PYTHON_MODULE("aiosmtpd", "python3-aiosmtpd");
  testpeers::Peer sink("smtp_peer.py", {dir.file("mail")});
  ASSERT_GT(sink.port(), 0);
  const int saved = gSmtpPort;
  gSmtpPort = sink.port();
  Write("report.html", "<html>report</html>");
  gSettings.post_emailon = 1;
  gSettings.post_emailattachreport = 1;
  std::snprintf(gSettings.post_email, sizeof gSettings.post_email, "a@x.test");
  std::snprintf(gSettings.post_emailsmtp, sizeof gSettings.post_emailsmtp, "127.0.0.1");
  gSettings.post_emailmsg[0] = 'o';
  gSettings.post_emailmsg[1] = 'k';
  gSettings.post_emailmsg[2] = '\0';
  PostProcessReport(0);
  gSmtpPort = saved;
  const std::string mail = ReadFile(dir.file("mail"));
  EXPECT_NE(mail.find("\r\n\r\nVeltrax Notification\r\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Content-Type: application/zip; name=\"report.zip\""), std::string::npos);
  EXPECT_FALSE(FileExists(dir.file("report.zip")));
  EXPECT_TRUE(FileExists(dir.file("report.html")));
}

class PostProcessFtp : public PostProcess {
 protected:
  void SetUp() override {
    REQUIRE_PYTHON_MODULE("pyftpdlib", "python3-pyftpdlib");
    PostProcess::SetUp();
    ASSERT_EQ(mkdir(server.file("site").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(server.file("site/img").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(server.file("logs").c_str(), 0700), 0);
    peer = std::make_unique<testpeers::Peer>("ftp_peer.py", std::vector<std::string>{server.path()});
    ASSERT_GT(peer->port(), 0);
    host = "127.0.0.1:" + std::to_string(peer->port());
  }
  TempDir server;
  std::unique_ptr<testpeers::Peer> peer;
  std::string host;
};

// A failed upload names the location with its whole password masked,
// whatever characters the password holds.
TEST_F(PostProcess, AFailedUploadMasksTheWholePassword) {
  Write("report.html", "<html>report</html>");
  gSettings.post_upreport = 1;
  std::snprintf(gSettings.post_reportloc, sizeof gSettings.post_reportloc, "%s",
                "ftp://u:a/b@c-secret@127.0.0.1:1/site/");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  PostProcessReport(0);
  const std::string told = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_EQ(told.find("secret"), std::string::npos) << told;
  EXPECT_EQ(told.find("a/b"), std::string::npos) << told;
  EXPECT_NE(told.find("cannot upload the report to: ftp://u:****@127.0.0.1:1/site/"), std::string::npos) << told;
}

TEST_F(PostProcessFtp, ReportAndLogsAreUploaded) {
  Write("report.html", "<html>report</html>");
  ASSERT_EQ(mkdir(dir.file("img").c_str(), 0700), 0);
  Write("img/graph.png", "png");
  WriteFile(dir.file("access.log"), "127.0.0.1 - - line\n");
  AddInputLog(dir.file("access.log").c_str(), 0);
  gSettings.post_upreport = 1;
  std::snprintf(gSettings.post_reportloc, sizeof gSettings.post_reportloc, "ftp://u:p@ss@%s/site/",
                host.c_str());
  gSettings.post_uplog = 1;
  gSettings.postproc_larchive = 1;
  std::snprintf(gSettings.post_logloc, sizeof gSettings.post_logloc, "ftp://u:p@ss@%s/logs",
                host.c_str());
  DebugLevel = 1;
  PostProcessReport(0);
  DebugLevel = 0;
  EXPECT_EQ(ReadFile(server.file("site/report.html")), "<html>report</html>");
  EXPECT_EQ(ReadFile(server.file("site/img/graph.png")), "png");
  EXPECT_TRUE(FileExists(server.file("logs/access.log.gz")));
  EXPECT_EQ(ReadFile(server.file("logs/access.log.gz")), ReadFile(dir.file("access.log.gz")));
  const std::string debug = ReadFile(testsupport::ScratchDir() + "/debug_log.txt");
  EXPECT_NE(debug.find("Your usage report has been uploaded to ftp://u:****@"), std::string::npos);
  EXPECT_EQ(debug.find("p@ss"), std::string::npos);
}

TEST_F(PostProcessFtp, ZippedReportIsSentAndFailuresAreCounted) {
  Write("report.html", "<html>report</html>");
  const std::string location = "ftp://u:p@ss@" + host + "/site/";
  ASSERT_EQ(ZipWrittenFiles(out.c_str(), nullptr, 0, 0), 0);
  EXPECT_EQ(FtpUploadReport(location.c_str(), 1, 1, out.c_str()), 0);
  EXPECT_FALSE(ZipEntries(server.file("site/report.zip")).empty());
  EXPECT_FALSE(FileExists(dir.file("report.zip")));  // sent, so deleted

  // Into a folder the server lacks: not sent, and the local file stays.
  const std::string nowhere = "ftp://u:p@ss@" + host + "/none/";
  EXPECT_NE(FtpUploadReport(nowhere.c_str(), 1, 0, out.c_str()), 0);
  EXPECT_TRUE(FileExists(dir.file("report.html")));
  testing::internal::CaptureStdout();
  EXPECT_EQ(FtpUploadReport(("ftp://u:wrong@" + host + "/site/").c_str(), 0, 0, out.c_str()), 1);
  const std::string shown = testing::internal::GetCapturedStdout();
  // The run's summary and standard error tell it; no prose on standard output.
  EXPECT_EQ(shown, "") << shown;
}

}  // namespace

namespace {

// Log lines that compress little (a gzip file about a quarter of the log).
std::string LooseLines(int n) {
  std::string text;
  unsigned long long x = 88172645463325252ULL;
  for (int i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char line[200];
    snprintf(line, sizeof line, "10.%llu.%llu.%llu - - [01/Mar/2026:10:%02d:%02d +0000] \"GET /p%llx.html HTTP/1.0\" 200 %llu\n",
             x % 256, (x >> 8) % 256, (x >> 16) % 256, (i / 60) % 60, i % 60, x, x % 100000);
    text += line;
  }
  return text;
}

}  // namespace

// A step after the run that fails tells the file and why, makes the exit
// status 3 and leaves the logs as they were.
TEST(PostProcessRun, AFailedStepIsToldAndTheLogsStay) {
  TempDir dir;
  const std::string log = LooseLines(20000);
  ASSERT_TRUE(WriteFile(dir.file("big.log"), log));
  ASSERT_TRUE(WriteFile(dir.file("small.log"), log.substr(0, 2000)));
  ASSERT_EQ(mkdir(dir.file("small.log.gz").c_str(), 0755), 0);  // the target cannot be made
  ASSERT_EQ(mkdir(dir.file("r4").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFile(dir.file("r4/index"), "an earlier front page\n"));
  struct Case {
    std::vector<std::string> args;
    std::string limit;  // shell prefix
    std::string told;
    const char* log;
  } cases[] = {
      // A file-size limit stands for a full disk: the gzip file cannot grow.
      {{"big.log", "-post_compresslog", "-postproc_deletelog", "-o", "r1/index.html"}, "ulimit -f 300;",
       "xvltx: cannot compress log: big.log: File too large\n", "big.log"},
      {{"small.log", "-post_compresslog", "-postproc_deletelog", "-o", "r2/index.html"}, "",
       "xvltx: cannot compress log: small.log: Is a directory\n", "small.log"},
      {{"small.log", "-post_uplog", "-post_logloc", "backup/logs", "-postproc_deletelog", "-o", "r3/index.html"}, "",
       "xvltx: cannot upload the logs to: backup/logs: not an FTP URL (ftp://user:password@host/path/)\n",
       "small.log"},
      {{"small.log", "-post_emailon", "-post_email", "a@example.com", "-o", "r5/index.html"}, "",
       "xvltx: cannot send the notification mail to: a@example.com: no mail server set\n", "small.log"},
      // An existing file without an extension is the front page, not a folder.
      {{"small.log", "-post_zipreport", "-o", "r4/index"}, "",
       "xvltx: cannot name the zip file of: r4/index: the report name has no extension to replace by .zip\n",
       "small.log"},
  };
  for (const Case& c : cases) {
    Output r = RunOn(c.args, dir.path(), false, c.limit);
    EXPECT_EQ(r.status, 3) << c.told << r.out << r.err;
    EXPECT_EQ(r.err, c.told);
    EXPECT_NE(r.out.find("report: r"), std::string::npos) << r.out;  // the report itself was written
    EXPECT_EQ(ReadFile(dir.file(c.log)), c.log == std::string("big.log") ? log : log.substr(0, 2000)) << c.log;
  }
  EXPECT_FALSE(FileExists(dir.file("big.log.gz")));
}
