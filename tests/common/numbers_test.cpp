/*
 * Checks number parsing and formatting at the limits of their types. The parsers skip spaces and
 * stop at the first other character, with ParseByteCount also reporting bad input through a flag.
 * The formatters are compared by text and, where they return one, by length, including the most
 * negative values, which have no positive counterpart. The last tests cover dates taken from file
 * names and sums that stop at the 32-bit limits.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ParseNumbers, Decimal) {
  int count = -1;
  // The space between the digits is skipped and 'x' ends the number; the count is of digits, 2,
  // not of characters read.
  EXPECT_EQ(ParseDecimalCount(" 1 2x", &count), 12);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ParseDecimal("-5"), 0);
  EXPECT_EQ(ParseDecimal(nullptr), 0);
  // count still holds 2 from the call above, so the 0 expected next shows that it is written even
  // when no digit is found.
  EXPECT_EQ(ParseDecimalCount("abc", &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ParseDecimal("2147483647"), 2147483647);
  ParseDecimal("99999999999999999999");  // wraps without undefined behaviour
}

// An empty field or "-" is a valid 0, while a leading letter is bad. The largest value ends in
// 807: the same digits ending in 808 no longer fit and give 0 with the flag set, not a wrapped or
// clamped number.
TEST(ParseNumbers, ByteCountsFitOrAreBad) {
  struct Case {
    const char* text;
    int64_t value;
    bool bad;
  } cases[] = {
      {"27154", 27154, false},
      {"-", 0, false},
      {"", 0, false},
      {"12 34", 1234, false},
      {"9223372036854775807", INT64_MAX, false},
      {"922337203685477580", 922337203685477580, false},
      {"9223372036854775808", 0, true},
      {"99999999999999999999", 0, true},
      {"x1", 0, true},
  };
  for (const Case& c : cases) {
    bool bad = false;
    EXPECT_EQ(ParseByteCount(c.text, &bad), c.value) << c.text;
    EXPECT_EQ(bad, c.bad) << c.text;
  }
}

TEST(ParseNumbers, HexAndBigEndian) {
  EXPECT_EQ(ParseHex("1aF"), 0x1AFu);
  // Eight digits fill 32 bits; the ninth is ignored instead of pushing the first one out.
  EXPECT_EQ(ParseHex("123456789"), 0x12345678u);
  EXPECT_EQ(ParseHex("g1"), 0u);
  EXPECT_EQ(ParseHex(nullptr), 0u);
}

TEST(FormatNumbers, DecimalWithWidth) {
  EXPECT_STREQ(IntToDecimal(7, 3), "007");
  // The width counts digits and not the sign, so -7 at width 3 takes four characters.
  EXPECT_STREQ(IntToDecimal(-7, 3), "-007");
  EXPECT_STREQ(IntToDecimal(0, 0), "0");
  EXPECT_STREQ(IntToDecimal(INT32_MIN, 0), "-2147483648");
  EXPECT_STREQ(Int64ToDecimal(INT64_MIN, 0), "-9223372036854775808");
  EXPECT_STREQ(Int64ToDecimal(5, 12), "000000000005");
  EXPECT_EQ(std::strlen(IntToDecimal(1, 99)), 15u);  // width is capped
}

// The sign must not count as a digit: -100 stays "-100" and -123456 gets a single comma.
TEST(FormatNumbers, Grouped) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},          {999, "999"},        {1000, "1,000"},
      {-1234, "-1,234"}, {-123456, "-123,456"}, {1234567890, "1,234,567,890"},
      {-100, "-100"},
  };
  char out[kNumberTextSize];
  for (const Case& c : cases) {
    int n = FormatInt64Grouped(c.value, out);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    // The same rows also test the int form. The guard keeps the cast from changing a value beyond
    // the int range; the present rows all fit.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
      FormatIntGrouped(static_cast<int>(c.value), out);
      EXPECT_STREQ(out, c.text);
    }
  }
  // The longest text: a sign, 19 digits and six commas, so out needs 27 bytes with the NUL.
  FormatInt64Grouped(INT64_MIN, out);
  EXPECT_STREQ(out, "-9,223,372,036,854,775,808");

  FormatRealGrouped(1234.5, out);
  EXPECT_STREQ(out, "1,234.50");
  FormatRealGrouped(-1234567.891, out);
  EXPECT_STREQ(out, "-1,234,567.89");
  FormatRealGrouped(12.0, out);
  EXPECT_STREQ(out, "12.00");

  char text[32] = "1234.5678";
  // Works in place and returns the new length. The text grows from 9 to 10 characters, so the
  // buffer must have room to spare.
  EXPECT_EQ(InsertThousandsSeparators(text), 10);
  EXPECT_STREQ(text, "1,234.5678");  // digits after the point never grouped
}

// The count is divided by the base until it falls below it or tb is reached: 1500000 / 1000 / 1000
// gives 1.50 mb. Plain bytes use "b " with a space, so every unit is two characters wide.
TEST(FormatNumbers, ByteSizeUnits) {
  struct Case {
    int64_t count;
    const char* text;
  } cases[] = {
      {0, "0.00 b "},
      {999, "999.00 b "},
      {1000, "1.00 kb"},
      {1500000, "1.50 mb"},
      {2500000000LL, "2.50 gb"},
      {7000000000000LL, "7.00 tb"},
      {5000000000000000LL, "5000.00 tb"},  // no unit above tb
  };
  char out[32];
  for (const Case& c : cases) {
    int n = FormatByteSize(c.count, out, sizeof out, 1000);
    EXPECT_STREQ(out, c.text) << c.count;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
  }
  // "1.50 mb" needs eight bytes with its NUL; six keep the first five characters.
  char small[6];
  FormatByteSize(1500000, small, sizeof small, 1000);
  EXPECT_STREQ(small, "1.50 ");
  FormatByteSize(2048, out, sizeof out, 1024);
  EXPECT_STREQ(out, "2.00 kb");
}

TEST(SixDigitDate, ReadsYearMonthDay) {
  // 26 June 2003 00:00: 12229 days after 1970-01-01.
  EXPECT_EQ(ParseSixDigitDate("ex030626.log"), 12229 * 86400);
  // Separators between the digits are skipped. Year 99 is 1999, while 00 in the next case is 2000.
  EXPECT_EQ(ParseSixDigitDate("access-99-12-31"), 10956 * 86400);
  EXPECT_EQ(ParseSixDigitDate("ex000229"), 11016 * 86400);  // leap day 2000
  EXPECT_EQ(ParseSixDigitDate("in700101"), 0);  // the epoch itself is 0 anyway
  EXPECT_EQ(ParseSixDigitDate("ex0306"), 0);    // fewer than six digits
  EXPECT_EQ(ParseSixDigitDate("ex031326"), 0);  // month 13
  EXPECT_EQ(ParseSixDigitDate("ex030600"), 0);  // day 0
  EXPECT_EQ(ParseSixDigitDate("ex400101"), 0);  // beyond a 32-bit time value
  // The last day of 2037 is 2,145,830,400 seconds, still below 2,147,483,647.
  EXPECT_EQ(ParseSixDigitDate("ex371231"), 24836 * 86400);
}

}  // namespace

// The 2^40 rows show that n is not narrowed first: its low 32 bits are all zero, which would leave
// the total unchanged. Opposite signs at the limit must still add exactly, to 0.
TEST(ClampedSums, DurationsHoldAtTheInt32Limits) {
  struct Case {
    int32_t total;
    int64_t n;
    int32_t sum;
  } cases[] = {
      {5, 7, 12},
      {INT32_MAX - 1, 1, INT32_MAX},
      {INT32_MAX, 1, INT32_MAX},
      {2000000000, 2000000000, INT32_MAX},
      {0, int64_t{1} << 40, INT32_MAX},
      {INT32_MIN, -1, INT32_MIN},
      {-5, -(int64_t{1} << 40), INT32_MIN},
      {INT32_MAX, -INT32_MAX, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AddClamped32(c.total, c.n), c.sum) << c.total << " + " << c.n;
}
