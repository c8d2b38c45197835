#include <gtest/gtest.h>

#include "support/test_support.h"

using testsupport::RunXvltx;

TEST(ProgramEntry, EndsWithDone) {
  auto r = RunXvltx({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Done."), std::string::npos) << r.out;
}
