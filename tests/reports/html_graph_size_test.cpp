// The HTML writer sizes its graph frames and graph-wide tables with the
// graph units' sizes, also when it writes pages for another format's run.
#include <gtest/gtest.h>

#include <string>

#include "reports/html_file.h"
#include "settings/settings_record.h"
#include "support/test_support.h"

TEST(HtmlGraphSize, HelpLinkTableFollowsTheGraphWidth) {
  struct Case {
    int format;
    int wider;
    const char* width;
  } cases[] = {{0, 0, "width=600>"}, {0, 1, "width=900>"}, {3, 0, "width=732>"}};
  for (const Case& c : cases) {
    SetDefaultSettings(&gSettings, 1);
    gSettings.reportformat = static_cast<uint8_t>(c.format);
    gSettings.wider = static_cast<uint8_t>(c.wider);
    testsupport::TempDir dir;
    const std::string path = dir.file("p.html");
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    {
      htmlFile w;
      w.WriteHelpImageLink(file, "Help.gif", "Pages", "HELPCARD", "Go the Help Card.", 0);
    }
    fclose(file);
    EXPECT_NE(testsupport::ReadFile(path).find(c.width), std::string::npos) << c.width;
  }
  SetDefaultSettings(&gSettings, 1);
}
