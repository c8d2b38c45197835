// The real binary writes an RTF report: one document that unrtf reads, the
// parts gone, and log text that spells RTF shown as text.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using testsupport::FilesIn;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RtfEndToEnd, HostileLogGivesOneReadableDocument) {
  testsupport::TempDir dir;
  const std::string report = dir.file("report.rtf");
  testsupport::RunResult run = testsupport::RunXvltx(
      {std::string(XVLTX_FIXTURES_DIR) + "/rtf_hostile.log", "-reportformat", "rtf", "-o", report},
      dir.path());
  ASSERT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("; report: "), std::string::npos) << run.out;
  // The parts were joined and deleted.
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"report.rtf"});

  const std::string doc = testsupport::ReadFile(report);
  ASSERT_EQ(doc.rfind("{\\rtf1\\ansi", 0), 0u);
  EXPECT_EQ(Count(doc, "{\\rtf1"), 1u);
  EXPECT_EQ(Count(doc, "{\\comment ! THE END !}"), 1u);
  // Log text never opens a group or a field of its own.
  EXPECT_EQ(doc.find("{\\par}"), std::string::npos);
  EXPECT_NE(doc.find("/a\\{\\\\par\\}b.html"), std::string::npos);
  EXPECT_EQ(Count(doc, "\\fldinst"), Count(doc, "\\fldinst {\\f1\\cf1  HYPERLINK \""));
  EXPECT_EQ(doc.find("HYPERLINK \"file:"), std::string::npos);

  testsupport::RunResult text = testsupport::RunProgram({"/usr/bin/unrtf", "--text", report});
  ASSERT_EQ(text.exit_code, 0) << "unrtf (Debian package unrtf) must be installed\n" << text.out;
  const char* const lines[] = {
      "Access Statistics \n",
      "/index.html \t 3 \t 60.0% \t 2.9kB \t 54.5% \t 3 \t 00:11 \t 3 \t 0 \n",
      "/a{\\par}b.html \t 1 \t 20.0% \t 500 \t 9.09% \t 1 \t 00:00 \t 1 \t 0 \n",
      // The mean time of the totals is over their sessions: 35 s / 5.
      "\t  3 \t Totals \t 5 \t 100% \t 5.4kB \t 100% \t 5 \t 00:07 \t 5 \t 0 \n",
  };
  for (const char* line : lines) EXPECT_NE(text.out.find(line), std::string::npos) << line;
}
