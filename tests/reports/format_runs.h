// One run of a log per report format (CSV, Excel, RTF and HTML) into a
// test's folder, for tests that compare what the formats say.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

struct FormatOutputs {
  std::string csv, xls, rtf, html;
};

// Each run takes `extra` before "-reportformat" and "-o", since a settings
// file read after "-o" would set the output again.
inline FormatOutputs RunFormats(const testsupport::TempDir& dir, const std::string& log,
                                const std::vector<std::string>& extra = {}) {
  FormatOutputs o{dir.file("report.csv"), dir.file("report.xls"), dir.file("report.rtf"),
                  dir.file("html/index.html")};
  const std::pair<const char*, std::string> runs[] = {
      {"comma", o.csv}, {"excel", o.xls}, {"rtf", o.rtf}, {"html", o.html}};
  for (const auto& [format, out] : runs) {
    std::vector<std::string> args = {log};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-reportformat", format, "-o", out});
    testsupport::RunResult run = testsupport::RunXvltx(args, dir.path());
    EXPECT_EQ(run.exit_code, 0) << format << "\n" << run.out;
  }
  return o;
}
