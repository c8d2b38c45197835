/*
 * The tests check the table of interface texts: the built-in English set, the parser for language
 * text, and LoadLanguage, which lays a .lang file from the home folder over English. The table is
 * global, so a test that changes it loads English again with force, either itself or through the
 * fixture's TearDown. A file line such as {rl02} names a group and a number within it, and the
 * tests check which numbered slot that line reaches.
 */
#include "settings/lang_strings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "settings/home_folder_access.h"
#include "support/test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

const char kV4Header[] = "// Test language\r\n// Version 4.0\r\n";

// Points the home folder at a temp folder holding the given .lang files.
class LanguageFiles : public ::testing::Test {
 protected:
  // The old home folder is kept before the switch, and the Languages subfolder is made because
  // Lang writes its files there without creating it.
  void SetUp() override {
    saved_home_ = GetHomeFolder();
    SetHomeFolder(dir_.path().c_str());
    ASSERT_EQ(0, mkdir_languages());
  }
  // The home folder goes back first, so that the forced load of English no longer looks in the
  // temp folder, which is removed along with the fixture.
  void TearDown() override {
    SetHomeFolder(saved_home_.c_str());
    LoadLanguage("English", 1);
  }
  int mkdir_languages() { return mkdir(dir_.file("Languages").c_str(), 0700); }
  void Lang(const std::string& name, const std::string& body) {
    ASSERT_TRUE(WriteFile(dir_.file("Languages/" + name + ".lang"), body));
  }
  TempDir dir_;
  std::string saved_home_;
};

TEST(BuiltinEnglish, HoldsEveryTextInItsSlot) {
  LoadLanguage("English", 1);
  int filled = 0;
  for (int i = 0; i <= kLangStringLast; ++i) {
    if (GetLangString(i)) {
      ++filled;
      EXPECT_STREQ(GetLangString(i), GetEnglishLangString(i)) << i;
    }
  }
  EXPECT_EQ(filled, 766);

  struct Slot {
    int n;
    const char* text;
  } const samples[] = {
      {2, "Server Load Statistics"}, {40, "Time Period"},
      {56, "Live Clip Access Information"}, {59, "Summary"},
      {60, "Hourly"}, {158, "Key Visitors' Traffic Summary"},
      {204, "Files Uploaded"}, {303, "Routes taken to %s"},
      {315, "Video Clip"}, {339, "Langage"}, {361, "Webcast Reports"},
      {364, "Sunday"}, {427, "mins"},
      {449, "Note: This listing has been truncated due to the session limit (sessionLimit) setting."},
      {507, "Not Enough Bandwidth (453)"}, {510, "UTF-8"}, {511, "Default"},
      {556, "Cote d'Ivoire"}, {604, "South Georgia & Sandwich Islands"},
      {765, "Business Organizations "}, {771, "General Information"},
      {774, "US Organizations"}, {787, "Search Bots"},
  };
  for (const Slot& s : samples) {
    ASSERT_NE(GetLangString(s.n), nullptr) << s.n;
    EXPECT_STREQ(GetLangString(s.n), s.text) << s.n;
  }
  // These 23 gaps and the 766 texts counted above make up slots 0 to 788. A gap gives a null
  // pointer, not an empty string, so callers must check before they print.
  for (int empty : {0, 1, 41, 42, 57, 58, 205, 206, 362, 363, 428, 429, 450, 451, 468, 469, 508,
                    509, 512, 513, 772, 773, 788})
    EXPECT_EQ(GetLangString(empty), nullptr) << empty;
  // The key packs the four characters after the brace into one number, first character highest:
  // "rl02" becomes 0x726C3032.
  EXPECT_EQ(LangStringTable[60].key, static_cast<uint32_t>('r' << 24 | 'l' << 16 | '0' << 8 | '2'));
}

TEST(BuiltinEnglish, OutOfRangeNumbersGiveNothing) {
  LoadLanguage("English", 1);
  // 789 is the first number past the table. The plain getters answer null, but the decoded one
  // gives an empty string that can be printed directly.
  for (int n : {-1, -789, 789, 100000}) {
    EXPECT_EQ(GetLangString(n), nullptr) << n;
    EXPECT_EQ(GetEnglishLangString(n), nullptr) << n;
    EXPECT_STREQ(GetLangStringDecoded(n), "") << n;
  }
}

TEST(BuiltinEnglish, DayAndMonthNames) {
  LoadLanguage("English", 1);
  char days[7 * 16 + 1];
  char months_a[12 * 16];
  char months_b[12 * 16];
  // The buffer is filled with 'x' so that the zero byte checked at offset 112, just after seven
  // names of 16 bytes, must come from the call itself.
  memset(days, 'x', sizeof days);
  LoadDayMonthNames(days, months_a, months_b);
  EXPECT_STREQ(days, "Sunday");
  EXPECT_STREQ(days + 6 * 16, "Saturday");
  EXPECT_EQ(days[7 * 16], '\0');
  EXPECT_STREQ(months_a, "Jan");
  EXPECT_STREQ(months_b + 11 * 16, "Dec");
}

TEST(ParseLanguage, TextLineRules) {
  LoadLanguage("English", 1);
  std::string text =
      "// Version 4\r\n"
      "// Report title (Long) = {rlNN}\r\n"
      "{rl12},Seiten\r\n"
      "{rl??},Seiten Verlauf\r\n"
      "// Server Statistics = {ssNN}\r\n"
      "{ss05},Range // old comment\r\n"
      "{rl02},Wrong group\r\n"
      "{ss06},Bis\tnote\r\n"
      "// Unknown = {zzNN}\r\n"
      "{ss07},Still ss\r\n"
      "{ss08}no comma here\r\n"
      "{ss09},Never read\r\n";
  ParseLanguageText(text.data());
  EXPECT_STREQ(GetLangString(70), "Seiten");
  EXPECT_STREQ(GetLangString(71), "Seiten Verlauf");
  EXPECT_STREQ(GetLangString(6), "Range ");
  EXPECT_STREQ(GetLangString(60), "Hourly");  // rl line under the ss header is ignored
  EXPECT_STREQ(GetLangString(7), "Bis");
  EXPECT_STREQ(GetLangString(8), "Still ss");  // unknown group keeps the current one
  EXPECT_STREQ(GetLangString(9), "Total Cached Hits");  // the line without ',' ends the parse
  EXPECT_STREQ(GetLangString(10), "Total Failed Hits");
  EXPECT_TRUE(IsLanguageLoaded());
  LoadLanguage("English", 1);
}

TEST(ParseLanguage, IndexPastTheTableEndsTheParse) {
  LoadLanguage("English", 1);
  std::string text =
      "// Version 5\n// Countries = {coNN}\n{co01},Andorra la Vella\n{co300},X\n{co02},Never\n";
  ParseLanguageText(text.data());
  // co01 is slot 514, so co300 would be slot 813, past the end of the table. The parse stops
  // there, and the co02 line after it leaves slot 515 in English.
  EXPECT_STREQ(GetLangString(514), "Andorra la Vella");
  EXPECT_STREQ(GetLangString(515), "United Arab Emirates");
  // A null text leaves the table empty instead of falling back to English, so the built-in texts
  // have to be loaded again afterwards.
  ParseLanguageText(nullptr);
  EXPECT_EQ(GetLangString(60), nullptr);
  LoadLanguage("English", 1);
}

TEST_F(LanguageFiles, OverlayChangesOnlyItsSlots) {
  Lang("Testish", std::string(kV4Header) + "// Report title (Long) = {rlNN}\r\n{rl02},Per Hour\r\n"
                                           "{rl03},Caf&eacute; History\r\n");
  EXPECT_EQ(LoadLanguage("Testish", 0), 0);
  EXPECT_STREQ(GetLangString(60), "Per Hour");
  // The English text stays available beside the overlay, whatever language is loaded.
  EXPECT_STREQ(GetEnglishLangString(60), "Hourly");
  EXPECT_STREQ(GetLangString(62), "Daily");
  EXPECT_STREQ(GetLangString(2), "Server Load Statistics");
  EXPECT_STREQ(GetLangString(61), "Caf&eacute; History");
  EXPECT_STREQ(GetLangStringDecoded(61), "Caf\xC3\xA9 History");
  // Same language again without force: nothing to do.
  Lang("Testish", std::string(kV4Header) + "// = {rlNN}\r\n{rl02},Changed\r\n");
  EXPECT_EQ(LoadLanguage("Testish", 0), 0);
  EXPECT_STREQ(GetLangString(60), "Per Hour");
  EXPECT_EQ(LoadLanguage("Testish", 1), 0);
  EXPECT_STREQ(GetLangString(60), "Changed");
}

// Texts are held in UTF-8 whatever set the file declares; no declaration
// means the English file's ISO-8859-1.
TEST_F(LanguageFiles, TextsAreConvertedFromTheDeclaredSetAtLoad) {
  // The sy01 line comes after the text it applies to, so the conversion has to use a set that is
  // declared later in the file.
  struct Case {
    const char* declared;
    const char* raw;
    const char* held;
  } cases[] = {
      {"{sy01},KOI8-R\r\n", "\xcc\xc9\xc3\xcf", "\xd0\xbb\xd0\xb8\xd1\x86\xd0\xbe"},
      {"{sy01},UTF-8\r\n", "\xd0\xbb\xd0\xb8", "\xd0\xbb\xd0\xb8"},
      {"", "Caf\xe9", "Caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    Lang("Coded", std::string(kV4Header) + "// = {rlNN}\r\n{rl02}," + c.raw +
                      "\r\n// = {syNN}\r\n" + c.declared);
    EXPECT_EQ(LoadLanguage("Coded", 1), 0);
    EXPECT_STREQ(GetLangString(60), c.held) << c.declared;
    // Slot 510 names the set in which the texts are held, so it reads UTF-8 even after a file that
    // declared KOI8-R.
    EXPECT_STREQ(GetLangString(510), "UTF-8");
    EXPECT_STREQ(GetLangString(59), "Summary");
  }
  LoadLanguage("English", 1);
}

TEST_F(LanguageFiles, VersionTwoFileIsRefused) {
  // The first line is a comment without a version, which makes this a version 2 file. Result 1
  // means found but refused, unlike 2 for a file that cannot be opened.
  Lang("Old", "// An old file\r\n// = {rlNN}\r\n{rl02},Per Hour\r\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadLanguage("Old", 1), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "xvltx: warning: language file ignored: Old: a version 2 file (version 4 is needed); English is used\n");
  EXPECT_STREQ(GetLangString(60), "Hourly");
}

TEST_F(LanguageFiles, FileWithoutCommentIsApplied) {
  Lang("Bare", "{rl02},No group yet\r\n");  // no group: ignored, but the file is applied
  EXPECT_EQ(LoadLanguage("Bare", 1), 0);
  EXPECT_STREQ(GetLangString(60), "Hourly");
}

TEST_F(LanguageFiles, MissingOrUnsafeNameKeepsEnglish) {
  Lang("Safe", std::string(kV4Header) + "// = {rlNN}\r\n{rl02},Escaped\r\n");
  // Evil.lang lies one level above Languages, so "../Evil" would reach a real file. Its refusal
  // therefore shows that the name itself is rejected.
  ASSERT_TRUE(WriteFile(dir_.file("Evil.lang"), std::string(kV4Header) + "// = {rlNN}\r\n{rl02},Escaped\r\n"));
  for (const char* name : {"Nowhere", "../Evil", "..", "a/b", "a\\b"}) {
    EXPECT_EQ(LoadLanguage(name, 1), 2) << name;
    EXPECT_STREQ(GetLangString(60), "Hourly") << name;
    EXPECT_EQ(OpenLanguageFile(name), nullptr) << name;
  }
  EXPECT_EQ(LoadLanguage("", 1), 2);  // English, and no English.lang in this home folder
  EXPECT_STREQ(GetLangString(60), "Hourly");
}

}  // namespace
