// The command syntax overview (-h), the option tables behind it, the manual
// page made from it, and what `make install` and `make uninstall` do.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "settings/pdf_settings.h"
#include "settings/settings_table.h"
#include "settings/usage_text.h"
#include "shell/frontend.h"
#include "support/settings_support.h"
#include "support/test_support.h"

using testsupport::IsKnownOption;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunXvltx;
using testsupport::TempDir;

namespace {

std::string Overview() {
  int count = 0;
  const char* const* lines = GetUsageLines(&count);
  std::string all;
  for (int i = 0; i < count; ++i) all += lines[i];
  return all;
}

// Every option line of the overview, cut into option and description.
std::vector<std::pair<std::string, std::string>> OptionLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> rows;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::string option, description;
    if (SplitUsageLine(line, &option, &description)) rows.emplace_back(option, description);
    else EXPECT_FALSE(!line.empty() && (line[0] == '-' || line[0] == '+') && line[1] != '-') << line;
  }
  return rows;
}

// "-d or -o or -out X" gives -d, -o and -out; "-http [PORT]" gives -http.
std::vector<std::string> Names(const std::string& option) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    size_t end = option.find(" or ", start);
    std::string part = option.substr(start, end == std::string::npos ? std::string::npos : end - start);
    names.push_back(part.substr(0, part.find(' ')));
    if (end == std::string::npos) break;
    start = end + 4;
  }
  return names;
}

std::string Roff(const std::string& text) {
  std::string out = text[0] == '.' ? "\\&" : "";
  for (char c : text) out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
  return out;
}

}  // namespace

TEST(Help, PrintsTheOverviewOfTheOptionTables) {
  TempDir dir;
  auto r = RunXvltx({"-h"}, dir.path());
  EXPECT_EQ(r.exit_code, 0);
  // A usage line first, then the overview and nothing else: no status, no summary.
  EXPECT_EQ(r.out, std::string(kUsageSynopsis) + Overview());
  EXPECT_EQ(r.out.rfind("Usage: xvltx [options] log...", 0), 0u) << r.out.substr(0, 80);
}

// -usecustomformat sends users to the custom_ options: the overview and the
// manual page say what their numbers mean.
TEST(Help, ExplainsTheItemsAndCodesOfTheUserLayout) {
  const std::string page = ReadFile(XVLTX_MANPAGE);
  for (const std::string& text : {Overview(), page}) {
    for (const char* item : {"0 date", "1 time", "2 status", "3 client", "5 request line", "6 user agent",
                             "7 bytes sent", "10 referrer", "12 virtual host", "16 cookie"})
      EXPECT_NE(text.find(item), std::string::npos) << item;
    for (const char* code : {"4 DD/MM/YY", "5 YYYY", "7 Unix time", "1 HH:MM:SS", "2 1:40 PM"})
      EXPECT_NE(text.find(code), std::string::npos) << code;
  }
}

// The example the overview gives reads its line as told.
TEST(Help, TheUserLayoutExampleReadsItsLine) {
  TempDir dir;
  ASSERT_TRUE(testsupport::WriteFile(dir.file("custom.log"),
                                     "2024-03-07,10:32:18,10.0.0.1,\"GET /index.html HTTP/1.0\",200\n"
                                     "2024-03-07,10:33:02,10.0.0.2,\"GET /about.html HTTP/1.0\",200\n"));
  const std::string all = Overview();
  const size_t from = all.find("read with -usecustomformat");
  ASSERT_NE(from, std::string::npos);
  std::vector<std::string> args = {"custom.log", "-o", "r/report.csv", "-reportformat", "comma", "-q1"};
  std::string words = all.substr(from + 10, all.find("\n-", from) - from - 10);
  for (size_t start = 0; start < words.size();) {
    size_t end = words.find_first_of(" \n", start);
    if (end == std::string::npos) end = words.size();
    if (end > start) args.push_back(words.substr(start, end - start));
    start = end + 1;
  }
  auto r = RunXvltx(args, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("2 hits counted, 0 lines rejected"), std::string::npos) << r.out;
}

TEST(Help, ListsEveryOptionOnceAndOnlyOptionsTheProgramTakes) {
  const std::string all = Overview();
  std::set<std::string> seen;
  for (const auto& [option, description] : OptionLines(all)) {
    EXPECT_FALSE(description.empty()) << option;
    EXPECT_TRUE(seen.insert(option).second) << "listed twice: " << option;
    for (const std::string& name : Names(option)) {
      if (name == "-server" || name == "-daemon") continue;  // chosen by main as the first argument
      EXPECT_TRUE(IsKnownOption(name.c_str()) || FrontEndSwitchId(name.c_str()) >= 0) << name;
      // A secret that the command line refuses is not offered there.
      const SettingRow* row = FindSettingRow(name.c_str() + 1);
      EXPECT_FALSE(row && (row->flags & kSettingFileOnly)) << "refused on the command line: " << name;
    }
  }
  // What the command line takes beyond the original list is there too.
  std::vector<std::string> wanted = {"-dns_server", "-dns_timeout", "-dns_retries", "-http", "-nohttp",
                                     "-crontab_program", "-enablecron", "-proxy_server", "-proxy_username",
                                     "-proxy_password", "-convert2gzip", "-convert2bzip",
                                     "-server", "-usecustomformat", "-V", "--version", "-post_upreport",
                                     "-p", "-prefsfile", "-log", "-input", "-quiet", "-?",
                                     "-post_reportloc", "-post_uplog", "-post_logloc"};
  for (const PDFSettingKeyText& key : ListPDFSettingKeys()) wanted.push_back("-" + key.name);
  std::set<std::string> listed;
  for (const std::string& option : seen)
    for (const std::string& name : Names(option)) listed.insert(name);
  for (const std::string& name : wanted) EXPECT_EQ(listed.count(name), 1u) << name;
  EXPECT_GT(listed.size(), 150u);
}

TEST(Help, NamesTheSettingsFileHeaderTheProgramWrites) {
  TempDir dir;
  ASSERT_EQ(RunXvltx({"-saveprefs", "s.vxs", "-q"}, dir.path()).exit_code, 0);  // only saves: no run
  std::string saved = ReadFile(dir.file("s.vxs"));
  const std::string header = saved.substr(0, saved.find('\n'));
  EXPECT_EQ(header.rfind("#Veltrax Riruzero 5.0.1 settings file", 0), 0u) << header;
  EXPECT_NE(Overview().find("\"" + header + "\""), std::string::npos) << header;
  EXPECT_NE(ReadFile(std::string(XVLTX_SOURCE_DIR) + "/README.md").find("\"" + header + "\""),
            std::string::npos);
}

TEST(Help, ManualPageHoldsTheSameOptionsInTheSameOrder) {
  const std::string page = ReadFile(XVLTX_MANPAGE);
  EXPECT_EQ(page, FormatManualPage());
  EXPECT_EQ(page.rfind(".TH XVLTX 1 ", 0), 0u);
  size_t at = 0;
  for (const auto& [option, description] : OptionLines(Overview())) {
    const std::string entry = ".TP\n\\fB" + Roff(option) + "\\fR\n" + Roff(description) + "\n";
    size_t found = page.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry;
    at = found + entry.size();
  }
  // The environment section names every variable the program reads.
  const std::string environment = page.substr(page.find(".SH ENVIRONMENT\n"));
  auto used = RunProgram({"/bin/sh", "-c",
                          std::string("grep -rhoE 'getenv\\(\"[A-Z_]+\"\\)|k[A-Za-z]*Variable = \"[A-Z_]+\"' ") +
                              XVLTX_SOURCE_DIR + "/src | grep -oE '\"[A-Z_]+\"' | sort -u"});
  ASSERT_EQ(used.exit_code, 0);
  std::set<std::string> names;
  for (size_t start = 0, end; (end = used.out.find('\n', start)) != std::string::npos; start = end + 1)
    names.insert(used.out.substr(start + 1, end - start - 2));
  for (const char* name : {"VLTXHOME", "XVLTX_ACCESS_TOKEN", "XVLTX_THREADS", "XVLTX_CONSOLE_PASSWORD"})
    names.insert(name);
  for (const std::string& name : names)
    EXPECT_NE(environment.find(".TP\n.B " + name + "\n"), std::string::npos) << name;
  // man reads it without complaint.
  auto shown = RunProgram({"/bin/sh", "-c", std::string("MANWIDTH=80 man -l ") + XVLTX_MANPAGE + " 2>&1 >/dev/null"});
  EXPECT_EQ(shown.out, "");
}

// The sections a manual page is expected to have, the exit statuses the
// same as the README's table.
TEST(Help, ManualPageHasExamplesExitStatusAndSeeAlso) {
  const std::string page = ReadFile(XVLTX_MANPAGE);
  for (const char* section : {".SH EXAMPLES\n", ".SH EXIT STATUS\n", ".SH SEE ALSO\n"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  const std::string readme = ReadFile(std::string(XVLTX_SOURCE_DIR) + "/README.md");
  const size_t table = readme.find("| Status | Meaning |");
  ASSERT_NE(table, std::string::npos);
  std::set<std::string> in_readme;
  for (size_t at = readme.find('\n', table) + 1; readme.compare(at, 2, "| ") == 0 || readme.compare(at, 2, "|-") == 0;
       at = readme.find('\n', at) + 1) {
    if (readme.compare(at, 2, "| ") == 0) in_readme.insert(readme.substr(at + 2, readme.find(" |", at) - at - 2));
  }
  std::set<std::string> in_page;
  for (const ExitStatusEntry& entry : ExitStatusTable()) {
    in_page.insert(entry.status);
    EXPECT_NE(page.find(std::string(".TP\n.B ") + entry.status + "\n"), std::string::npos) << entry.status;
  }
  EXPECT_EQ(in_page, in_readme);
  // Each example is a command line of the program.
  const std::string examples = page.substr(page.find(".SH EXAMPLES\n"));
  EXPECT_NE(examples.find(".nf\nxvltx \\-http 8080"), std::string::npos) << examples;
  EXPECT_NE(examples.find(".nf\nxvltx \\-enablecron"), std::string::npos) << examples;
}

TEST(Install, UninstallRemovesWhatInstallPut) {
  TempDir dest;
  const std::string build = XVLTX_BUILD_DIR;
  auto installed = RunProgram({"/bin/sh", "-c", "DESTDIR='" + dest.path() + "' cmake --install '" + build +
                                                    "' --prefix /usr/local >/dev/null"});
  ASSERT_EQ(installed.exit_code, 0) << installed.out;
  for (const char* file : {"/usr/local/bin/xvltx", "/usr/local/share/man/man1/xvltx.1",
                           "/usr/local/share/doc/xvltx/README.md", "/usr/local/share/xvltx/VTXSettings.txt"})
    EXPECT_TRUE(testsupport::FileExists(dest.path() + file)) << file;
  auto removed = RunProgram({"make", "-s", "-C", XVLTX_SOURCE_DIR, "uninstall", "BUILD_DIR=" + build});
  EXPECT_EQ(removed.exit_code, 0) << removed.out;
  auto left = RunProgram({"/usr/bin/find", dest.path(), "-mindepth", "1"});
  EXPECT_EQ(left.out, "");

  // Under a prefix that did not exist, every folder the install made goes;
  // a folder that was there before stays, and so does one that holds
  // something else. (One test: the cases share the build folder's manifest.)
  TempDir dir;
  ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", dir.file("kept/bin"), dir.file("busy")}).exit_code, 0);
  struct Case {
    std::string prefix;
    std::string left;  // what find lists afterwards below the temp folder
  };
  const std::vector<Case> cases = {
      {dir.file("fresh/opt"), dir.file("busy") + "\n" + dir.file("kept") + "\n" + dir.file("kept/bin") + "\n"},
      {dir.file("kept"), dir.file("busy") + "\n" + dir.file("kept") + "\n" + dir.file("kept/bin") + "\n"},
      {dir.file("busy/x"), dir.file("busy") + "\n" + dir.file("busy/x") + "\n" + dir.file("busy/x/share") + "\n" +
                               dir.file("busy/x/share/mine") + "\n" + dir.file("kept") + "\n" + dir.file("kept/bin") +
                               "\n"},
  };
  for (const Case& c : cases) {
    auto installed = RunProgram({"/bin/sh", "-c", "cmake --install '" + build + "' --prefix '" + c.prefix + "' >/dev/null"});
    ASSERT_EQ(installed.exit_code, 0) << installed.out;
    EXPECT_TRUE(testsupport::FileExists(c.prefix + "/bin/xvltx")) << c.prefix;
    // Something of another program's in a folder the install made.
    if (c.prefix == dir.file("busy/x")) {
      ASSERT_EQ(RunProgram({"/bin/mkdir", "-p", c.prefix + "/share/mine"}).exit_code, 0);
    }
    auto removed = RunProgram({"make", "-s", "-C", XVLTX_SOURCE_DIR, "uninstall", "BUILD_DIR=" + build});
    EXPECT_EQ(removed.exit_code, 0) << removed.out;
    auto left = RunProgram({"/bin/sh", "-c", "find '" + dir.path() + "' -mindepth 1 | sort"});
    EXPECT_EQ(left.out, c.left) << c.prefix;
    RunProgram({"/bin/rm", "-rf", dir.file("busy/x"), dir.file("fresh")});
  }
}
