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
  EXPECT_EQ(r.out, Overview());  // nothing else: no status, no summary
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
}
