/*
 * The tests pass options to ParseSettingOption in the three ways the program does: as command-line
 * arguments, as settings-file lines with their raw text, and as web pairs. They check the record's
 * fields, the input log list, the outcome, the printed messages and the exit status. An
 * OptionReader remembers blocks that are open between lines, so the order of lines within a test
 * matters. Options that act, such as saving or running a schedule, go through registered services,
 * which the tests replace with recorders. The last test checks the option table itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "common/run_failures.h"
#include "settings/input_logs.h"
#include "common/run_failures.h"
#include "settings/option_dispatch.h"
#include "settings/settings_table.h"
#include "settings/usage_text.h"
#include "settings_fixture.h"
#include "support/test_support.h"

namespace {

// Splits a line at blanks, as the console does.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Each test gets its own record and reader, but the output levels, the log list, the recorded
// failures and the services are global. They are therefore reset both before and after a test.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    OutputLevel = 2;
    DebugLevel = 0;
    ArgEchoFlag = 0;
    gInputLogs.count = 0;
    ClearRunFailures();  // a failure another test told must not count here
    RegisterOptionServices(OptionServices{});
  }
  void TearDown() override {
    RegisterOptionServices(OptionServices{});
    OutputLevel = 2;
    DebugLevel = 0;
    ArgEchoFlag = 0;
    gInputLogs.count = 0;
    ClearRunFailures();
  }

  // Applies every argument as the command line does; returns the counts.
  std::vector<int> CommandLine(std::vector<std::string> args) {
    args.insert(args.begin(), "xvltx");
    std::vector<const char*> argv;
    // argv only borrows the characters held in args, so args must not change from here until the
    // last call. The array has no null at its end; the argument count alone bounds it.
    for (auto& a : args) argv.push_back(a.c_str());
    std::vector<int> counts;
    for (int i = 1; i < static_cast<int>(argv.size());) {
      int n = ParseSettingOption(reader, static_cast<int>(argv.size()), argv.data(), nullptr, i, r.get(), kCallerLocal).used;
      counts.push_back(n);
      // The step relies on a count of at least 1, or the loop would not end. The count may also
      // point past the last argument when a value is missing, which the loop's test allows for.
      i += n;
    }
    return counts;
  }

  // Applies one settings-file line with its raw text; what became of it.
  OptionOutcome Apply(const std::string& line, OptionCaller caller = kCallerLocal) {
    std::vector<std::string> tokens = Tokens(line);
    std::vector<const char*> argv;
    for (auto& t : tokens) argv.push_back(t.c_str());
    // The closing null also covers an empty line, where there are no tokens: argc is then 0 and
    // argv[0] is null.
    argv.push_back(nullptr);
    return ParseSettingOption(reader, static_cast<int>(tokens.size()), argv.data(), line.c_str(), 0, r.get(), caller);
  }
  // The same, giving the arguments it used.
  int Line(const std::string& line, OptionCaller caller = kCallerLocal) { return Apply(line, caller).used; }

  std::string Capture(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    CommandLine(args);
    return testing::internal::GetCapturedStdout();
  }

  RecordHolder r;
  OptionReader reader;  // the blocks of the lines and arguments one test hands in
};

}  // namespace

// A leading '-' or '+' may be given or left out, and -l and -input reach the same option as -log.
TEST_F(Dispatch, NamesIgnoreCaseAndPrefix) {
  for (const char* form : {"-log", "+LOG", "Log", "-l", "-input"}) {
    gInputLogs.count = 0;
    EXPECT_EQ(CommandLine({form, "access.txt"}), std::vector<int>{2}) << form;
    ASSERT_EQ(gInputLogs.count, 1) << form;
    EXPECT_STREQ(gInputLogs.names[0], "access.txt");
  }
}

// A line uses up one argument even when it is empty, so a reader always moves on. On the command
// line, by contrast, the bare word "12" is taken as a log.
TEST_F(Dispatch, DigitLedAndEmptyLinesAreIgnoredInSettingsFiles) {
  EXPECT_EQ(Line("-12"), 1);
  EXPECT_EQ(Line("12"), 1);
  EXPECT_EQ(Line(""), 1);
  EXPECT_EQ(gInputLogs.count, 0);
}

// The command line is strict: a word is an option, its value or a log.
TEST_F(Dispatch, CommandLineMistakesFailWithStatusOne) {
  struct Case {
    std::vector<std::string> args;
    const char* told;  // on standard error
  } cases[] = {
      {{"-foo"}, "xvltx: unknown option: -foo: see xvltx -h\n"},
      {{"+bar"}, "xvltx: unknown option: +bar: see xvltx -h\n"},
      {{"-0", "out/index.html"}, "xvltx: unknown option: -0: see xvltx -h\n"},
      {{"--out", "x.html"}, "xvltx: unknown option: --out: see xvltx -h\n"},
      {{"-pdfTitleSize", "12"}, "xvltx: unknown option: -pdfTitleSize: see xvltx -h\n"},
      {{"-q", "-foo"}, "xvltx: unknown option: -foo: see xvltx -h\n"},
      {{"-o"}, "xvltx: option needs a value: -o: see xvltx -h\n"},
      {{"-siteurl"}, "xvltx: option needs a value: -siteurl: see xvltx -h\n"},
      {{"-timeslot", "abc"}, "xvltx: bad value for option -timeslot: abc: expected a whole number (see xvltx -h)\n"},
      {{"-sessionlimit", "5x"}, "xvltx: bad value for option -sessionlimit: 5x: expected a whole number (see xvltx -h)\n"},
      // Names that only begin like a real one, in any case.
      {{"-dnsAmout", "50"}, "xvltx: unknown option: -dnsAmout: see xvltx -h\n"},
      {{"-post_emialon"}, "xvltx: unknown option: -post_emialon: see xvltx -h\n"},
      {{"+PREPROC_DELTE"}, "xvltx: unknown option: +PREPROC_DELTE: see xvltx -h\n"},
      {{"-billingsetup_foo"}, "xvltx: unknown option: -billingsetup_foo: see xvltx -h\n"},
      // A one-character word is no log: a stray value.
      {{"5"}, "xvltx: unexpected argument: 5: not an option, an option's value or a log (see xvltx -h)\n"},
      // Values out of the documented range, or no value of the option's.
      {{"-weekstartday", "7"}, "xvltx: bad value for option -weekstartday: 7: expected a whole number from 0 to 6 (see xvltx -h)\n"},
      {{"-theme", "42"}, "xvltx: bad value for option -theme: 42: expected a whole number from 0 to 8 (see xvltx -h)\n"},
      {{"-imageformat", "tiff"}, "xvltx: bad value for option -imageformat: tiff: expected gif, jpeg, png, bmp, none or 0-3 (see xvltx -h)\n"},
      {{"-style", "4"}, "xvltx: bad value for option -style: 4: expected a whole number from 0 to 1 (see xvltx -h)\n"},
      {{"-vdsortby", "9"}, "xvltx: bad value for option -vdsortby: 9: expected a whole number from 0 to 5 (see xvltx -h)\n"},
      {{"-language", "12"}, "xvltx: bad value for option -language: 12: expected a whole number from 0 to 9 (see xvltx -h)\n"},
      {{"-html_fontsize", "99999"}, "xvltx: bad value for option -html_fontsize: 99999: expected a whole number from -32768 to 32767 (see xvltx -h)\n"},
  };
  for (const Case& c : cases) {
    // Failures stay recorded until they are cleared, so without this a status of 1 could come from
    // the case before.
    ClearRunFailures();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CommandLine(c.args);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(RunExitStatus(), 1) << c.args[0];
    EXPECT_EQ(err, c.told) << c.args[0];
    // The mistake must be told on standard error alone, without the standard output text that web
    // callers get.
    EXPECT_EQ(out.find("unknown option"), std::string::npos) << c.args[0] << out;
    // The case with -q leaves the level at 0, which would carry over into the cases after it.
    OutputLevel = 2;
  }
  // A value that may be left out, and a whole number, are no mistake.
  ClearRunFailures();
  // -timeslot takes "-30" as its value although it starts with '-', and -convert_to_w3c may stand
  // last without a name.
  CommandLine({"-timeslot", "-30", "-convert_to_w3c"});
  EXPECT_EQ(RunExitStatus(), 0);
  EXPECT_EQ(r->timeslot, -30);
  ClearRunFailures();
}

// Settings files and the web keep their warnings on standard output.
TEST_F(Dispatch, UnknownOptionsOfTheWebPrintTwoLinesUnlessQuiet) {
  ClearRunFailures();
  testing::internal::CaptureStdout();
  const char* argv[] = {"-foo", nullptr};
  ParseSettingOption(reader, 1, argv, nullptr, 0, r.get(), kCallerWeb);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "please try '-foo -h' for a command syntax overview\nunknown option (-foo)\n");
  // An unknown option from the web is only a warning and leaves the exit status at 0, while the
  // same word on the command line gives 1.
  EXPECT_EQ(RunExitStatus(), 0);
}

// A name that only begins like an option's is unknown wherever it comes
// from: a settings file tells it with its file and line (not fatal).
TEST_F(Dispatch, NamesThatOnlyBeginLikeAnOptionAreUnknown) {
  for (const char* name : {"dnsfoo", "billingsetup_foo", "preproc_foo", "postproc_foo", "post_foo", "DNRbar"}) {
    EXPECT_EQ(Apply(std::string(name) + " 1").status, OptionStatus::kUnknown) << name;
  }
  EXPECT_EQ(RunExitStatus(), 0);
  // The full name still works although it begins with the same letters as the refused dnsfoo.
  EXPECT_EQ(Apply("dnsAmount 5").status, OptionStatus::kApplied);
  EXPECT_EQ(r->dnsAmount, 5);
}

// PDF keys are matched with their case: this spelling sets the field, while -pdfTitleSize is an
// unknown option in the cases above.
TEST_F(Dispatch, PdfPrefixKeepsCase) {
  Capture({"-PDFTitleSize", "12"});
  EXPECT_EQ(r->pdf.PDFTitleSize, 12);
}

TEST_F(Dispatch, PdfValueTexts) {
  // The number is read up to the blank, so the range note behind it does no harm.
  Line("PDFTitleSize 16 # Valid Range (10 - 18)");
  EXPECT_EQ(r->pdf.PDFTitleSize, 16);
  // The value is taken from the raw line, because the tokens would split this path at its blank.
  Line("PDFBannerFile /images/my banner.jpg");
  EXPECT_STREQ(r->pdf.page.PDFBannerFile, "/images/my banner.jpg");
  // A command-line PDF option takes one value; the next option still applies.
  CommandLine({"-PDFDataSize", "12", "-log", "a.txt"});
  EXPECT_EQ(r->pdf.PDFDataSize, 12);
  EXPECT_EQ(gInputLogs.count, 1);
  // Also for a path or a name: later arguments are never joined to it.
  CommandLine({"-PDFBannerFile", "b.jpg", "-o", "r.pdf"});
  EXPECT_STREQ(r->pdf.page.PDFBannerFile, "b.jpg");
  EXPECT_STREQ(r->out, "r.pdf");
  // A paper name gives the side that the key asks for: A4Landscape is 842 as a width and 595 as a
  // height.
  CommandLine({"-PDFPageWidth", "A4Landscape", "-PDFPageHeight", "A4Landscape"});
  EXPECT_EQ(r->pdf.page.PDFPageWidth, 842);
  EXPECT_EQ(r->pdf.page.PDFPageHeight, 595);
}

TEST_F(Dispatch, BareWordsBecomeInputLogs) {
  // On the command line every bare word is a log, there or not.
  CommandLine({"access_log", "nonexist/access", "x.log", "12", "plain.txt"});
  ASSERT_EQ(gInputLogs.count, 5);
  EXPECT_STREQ(gInputLogs.names[1], "nonexist/access");
  EXPECT_STREQ(gInputLogs.names[4], "plain.txt");
  // In a settings file only a word with a log's mark is.
  gInputLogs.count = 0;
  // "access" and "plain.txt" carry no such mark and are passed over, so four of the six words
  // remain and z.bz2 lands at index 3.
  for (const char* line : {"access_log", "access", "x.log", "y.gz", "z.bz2", "plain.txt"}) Line(line);
  ASSERT_EQ(gInputLogs.count, 4);
  EXPECT_STREQ(gInputLogs.names[0], "access_log");
  EXPECT_STREQ(gInputLogs.names[3], "z.bz2");
}

TEST_F(Dispatch, CommentLinesAreIgnored) {
  // A comment line reports one argument used however many words it has, and none of those words
  // becomes a log.
  EXPECT_EQ(Line("#Veltrax settings file"), 1);
  EXPECT_EQ(Line("# Option Off: shadow"), 1);
  EXPECT_EQ(gInputLogs.count, 0);
}

TEST_F(Dispatch, UsedValuesAreNotReadAgainAsLogs) {
  // The value of -log names a log only once.
  EXPECT_EQ(CommandLine({"-log", "a.log", "-convert_to_w3c", "out.log"}), (std::vector<int>{2, 2}));
  EXPECT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(r->out, "out.log");
}

TEST_F(Dispatch, UsageTextPrintsAndLaterOptionsStillApply) {
  std::string out = Capture({"-h", "-log", "after.txt"});
  // A usage line, then the overview.
  EXPECT_EQ(out.rfind(std::string(kUsageSynopsis) +
                          "--------------------- Veltrax Analzyer AMBREL EDITION ------------------------\n",
                      0),
            0u);
  int count = 0;
  const char* const* lines = GetUsageLines(&count);
  std::string all = kUsageSynopsis;
  for (int i = 0; i < count; ++i) all += lines[i];
  // The output is the synopsis followed by the entries and nothing more, so the -log option after
  // -h prints nothing of its own.
  EXPECT_EQ(out, all);
  EXPECT_EQ(gInputLogs.count, 1);
  for (const char* form : {"--help", "help", "?"}) EXPECT_EQ(Capture({form}), all) << form;
}

TEST_F(Dispatch, UsageTextShape) {
  int count = 0;
  const char* const* lines = GetUsageLines(&count);
  // The original list comes first, as it stands; the other options follow.
  ASSERT_GT(count, kUsageEntries);
  for (int i = 0; i < kUsageEntries; ++i) EXPECT_STREQ(lines[i], UsageText[i]);
  std::string all;
  for (int i = 0; i < count; ++i) {
    const char* entry = lines[i];
    ASSERT_NE(entry, nullptr);
    // This must hold before the next check, since for an empty entry the length minus 1 would wrap
    // round to a huge index.
    ASSERT_GT(std::strlen(entry), 0u);
    EXPECT_EQ(entry[std::strlen(entry) - 1], '\n');
    all += entry;
  }
  for (const char* line :
       {"-theme X             Use color theme X (0=random,1=default,2=basic,3=grey,4=blue,5=wild,6=blan,7=ice)\n",
        "-reportformat X      Choose a new output format, (html,pdf,rtf,comma,excel) or (1..5)\n",
        "-filterIn TYPE KEY   Add an include data input filter;\n",
        "-sort X              Sort all by [name | byte | hits | page]\n",
        "-vdsortby            Sort the virtual host list in order of [name | byte | hits | page | date] or (0..5)\n",
        "\n--------- General Report Style Options\n", "\n--------- Database Options\n",
        "\n--------- HTML Options\n", "\n--------- Analysis Options\n", "\n--------- Group Mapping Options\n",
        "\n--------- Virtual Host Options\n", "\n--------- Network Options\n",
        "\n--------- Old Report Summary Options\n", "\n--------- Pre and Post Processing Options\n",
        "\n--------- Email Options\n"})
    EXPECT_NE(all.find(line), std::string::npos) << line;
  EXPECT_NE(all.find("#Veltrax"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 3), "\n\n\n");
}

TEST_F(Dispatch, LevelOptions) {
  // The numbers are the levels expected after starting from 2, 0 and 0. For example, -debugarg
  // leaves the output level at 2, sets the debug level to 1 and turns the echo on.
  struct Case {
    const char* option;
    int output, debug, echo;
  } cases[] = {{"-q", 0, 0, 0},      {"-quiet", 0, 0, 0},     {"-q1", 1, 0, 0},       {"-q2", 2, 0, 0},
               {"-debug", 2, 1, 0},  {"-debugprint", 2, 2, 0}, {"-debugarg", 2, 1, 1}};
  for (const Case& c : cases) {
    OutputLevel = 2;
    DebugLevel = 0;
    ArgEchoFlag = 0;
    CommandLine({c.option});
    EXPECT_EQ(OutputLevel, c.output) << c.option;
    EXPECT_EQ(DebugLevel, c.debug) << c.option;
    EXPECT_EQ(ArgEchoFlag, c.echo) << c.option;
  }
  DebugLevel = 0;
  ArgEchoFlag = 0;
}

TEST_F(Dispatch, NoGuiIsSilent) {
  // Capture collects standard output only, so a message on standard error would not show up here.
  EXPECT_EQ(Capture({"-nogui", "-q", "-checkschedule"}), "");
}

TEST_F(Dispatch, SettingsVersionLine) {
  // The record keeps a single whole number for the dotted version: 4.4 leaves 4 and 4.5 gives 5.
  // Since the field starts at 4, only the second line shows that a value is written.
  r->settings_version = 4;
  EXPECT_EQ(Line("SettingsVersion: 4.4"), 2);
  EXPECT_EQ(r->settings_version, 4);
  Line("SettingsVersion: 4.5");
  EXPECT_EQ(r->settings_version, 5);
}

// Opening the block empties the text. Each raw line is then added with its inner blanks kept and
// "\r\n" put behind it. The end mark is not stored, and the line after it is read as an option
// again.
TEST_F(Dispatch, HeaderBlockFillsUntilEnd) {
  Line("htmlhead");
  EXPECT_STREQ(r->htmlhead, "");
  Line("A");
  Line("B   two words");
  Line("<HTMLEND>");
  EXPECT_STREQ(r->htmlhead, "A\r\nB   two words\r\n");
  Line("-log after.txt");
  EXPECT_EQ(gInputLogs.count, 1);
}

// A line's own end is replaced, not doubled. The first bare "\n" is stored as an empty line, and
// the second one closes the block without being stored, which gives "X\r\n\r\n".
TEST_F(Dispatch, FooterBlockAndTwoLineFeedLinesEndIt) {
  Line("htmlfoot");
  Line("X\r\n");
  Line("\n");
  Line("\n");
  Line("log z.txt");
  EXPECT_STREQ(r->htmlfoot, "X\r\n\r\n");
  EXPECT_EQ(gInputLogs.count, 1);
}

TEST_F(Dispatch, BlocksAreFilledOnlyByRawLines) {
  // The argument opens the block, but -log comes without a raw line, so it is read as an option
  // and not as header text. The block stays open for the raw line that follows.
  CommandLine({"-htmlhead", "-log", "a.txt"});
  EXPECT_EQ(gInputLogs.count, 1);
  Line("inside");
  Line("<HTMLEND>");
  EXPECT_STREQ(r->htmlhead, "inside\r\n");
}

TEST_F(Dispatch, BlockFillStopsAtItsLimit) {
  Line("htmlfoot");
  std::string line(1000, 'f');
  // Ten lines of 1000 characters with their line ends offer 10,020 in all. The text must stop
  // exactly at the limit, and further lines are dropped without closing the block.
  for (int i = 0; i < 10; ++i) Line(line);
  EXPECT_EQ(std::strlen(r->htmlfoot), static_cast<size_t>(kHtmlFootFill));
  // A full block still needs its end mark, otherwise the htmlhead line below would be taken as
  // footer text.
  Line("<HTMLEND>");
  Line("htmlhead");
  for (int i = 0; i < 10; ++i) Line(line);
  EXPECT_EQ(std::strlen(r->htmlhead), static_cast<size_t>(kHtmlHeadFill));
}

// The two lines after PATH are the pattern and the path, whatever they look like. So "-log
// /sites/shop/" is stored as a path and adds no log, and the third line is read as an option
// again.
TEST_F(Dispatch, PathBlockTakesBothLinesOnly) {
  Line("PATH");
  EXPECT_EQ(Line("shop*.log"), 1);
  EXPECT_EQ(Line("-log /sites/shop/"), 1);
  EXPECT_EQ(gInputLogs.count, 0);
  ASSERT_EQ(VhostPathCount(r->vhostpath.first), 1);
  EXPECT_STREQ(r->vhostpath.first->pattern, "shop*.log");
  EXPECT_STREQ(r->vhostpath.first->path, "-log /sites/shop/");
  Line("log a.txt");
  EXPECT_EQ(gInputLogs.count, 1);
}

TEST_F(Dispatch, ANewReaderHasEveryBlockClosed) {
  Line("PATH");
  // The open block is held in the reader, not in a global, so replacing the reader drops a
  // half-read block. Otherwise the next line would be stored as the PATH pattern.
  reader = OptionReader{};
  Line("log a.txt");
  EXPECT_EQ(gInputLogs.count, 1);
  Line("htmlhead");
  reader = OptionReader{};
  Line("log b.txt");
  EXPECT_EQ(gInputLogs.count, 2);
}

TEST_F(Dispatch, RestOfLineKeepsBlanksAndQuotes) {
  // The name is the raw rest of the line with only the line end removed. The quotes stay as part
  // of the name, and the blank inside does not split it.
  Line("log \"my logs/a b.log\"\r\n");
  ASSERT_EQ(gInputLogs.count, 1);
  EXPECT_STREQ(gInputLogs.names[0], "\"my logs/a b.log\"");
}

namespace {
// The recorders below are plain functions without access to a test object, so they write to this
// shared list. Tests that read it clear it first, and the order of entries is the order of calls.
std::vector<std::string> calls;
int RecordRead(const char* path, SettingsRecord*) {
  calls.push_back(std::string("read ") + path);
  return 1;
}
int RecordLoad(const char* path, SettingsRecord*) {
  calls.push_back(std::string("load ") + path);
  return 1;
}
int RecordSave(const char* path, SettingsRecord*) {
  calls.push_back(std::string("save ") + path);
  return 0;
}
// Unlike a real exit this returns, so the parsing goes on and one run can record several exits.
void RecordExit(int status) { calls.push_back("exit " + std::to_string(status)); }
void RecordVersion() { calls.push_back("version"); }
int RecordRun(int n) {
  calls.push_back("run " + std::to_string(n));
  return n != 4;  // schedule 4 fails
}
// A null name is written as "-", because building a string from a null pointer is undefined.
void RecordW3C(const char* name) { calls.push_back(std::string("w3c ") + (name ? name : "-")); }
}  // namespace

TEST_F(Dispatch, ActingOptionsCallTheirServices) {
  calls.clear();
  {
    OptionServices services;
    services.read_profile = RecordRead;
    services.load_settings = RecordLoad;
    services.save_settings = RecordSave;
    services.exit_process = RecordExit;
    services.print_version = RecordVersion;
    services.run_schedule = RecordRun;
    services.request_w3c_export = RecordW3C;
    RegisterOptionServices(services);
  }
  testing::internal::CaptureStderr();
  // The second -runschedule is followed by another option, not by a number. It uses one argument
  // only, so the third one is still read and runs schedule 4. That is why the counts hold a 1
  // between two 2s.
  std::vector<int> counts = CommandLine({"-p", "a.vxs", "-r", "b.vxs", "-saveprefs", "c.vxs", "-runschedule", "3",
                                         "-runschedule", "-runschedule", "4", "-ver", "-convert_to_w3c", "w.log"});
  SavePendingSettings();  // the command line's settings are saved once it is read
  std::string out = testing::internal::GetCapturedStderr();
  ClearRunFailures();
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 2, 1, 2, 1, 2}));
  // A missing number or a failed schedule end the process with status 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"read a.vxs", "load b.vxs", "run 3", "exit 0", "exit 1", "run 4",
                                              "exit 1", "version", "exit 0", "w3c w.log", "save c.vxs"}));
  EXPECT_NE(out.find("xvltx: bad value for option -runschedule: -runschedule: expected the number of a schedule (see xvltx -h)\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("xvltx: cannot run schedule: 4\n"), std::string::npos) << out;
  // The values of the options were all used up, so no file name among them was taken as a log.
  EXPECT_EQ(gInputLogs.count, 0);
}

TEST_F(Dispatch, ConvertToStreaming) {
  calls.clear();
  {
    OptionServices services;
    services.save_settings = RecordSave;
    RegisterOptionServices(services);
  }
  EXPECT_EQ(CommandLine({"-convert_to_streaming"}), std::vector<int>{1});
  EXPECT_EQ(r->AnalysisMode, 1);
  // With a file name the mode becomes 3 instead of 1, and the settings are saved during the parse
  // itself, without a call to SavePendingSettings.
  EXPECT_EQ(CommandLine({"-convert_to_streaming", "s.vxs"}), std::vector<int>{2});
  EXPECT_EQ(r->AnalysisMode, 3);
  EXPECT_NE(std::strstr(r->summary_template, "/Templates/Streaming/default_summary.html"), nullptr);
  EXPECT_EQ(calls, std::vector<std::string>{"save s.vxs"});
}

TEST_F(Dispatch, FieldOptionsServeEveryCallerKind) {
  // Callers on the machine itself, local or console, need no registered check to name a log.
  for (OptionCaller caller : {kCallerLocal, kCallerConsole}) {
    gInputLogs.count = 0;
    Line("log a.txt", caller);
    EXPECT_EQ(gInputLogs.count, 1);
  }
  // A log named from the web passes the server's check; without one, none
  // is taken, and the options that act on files after a run never are.
  gInputLogs.count = 0;
  Line("log a.txt", kCallerWeb);
  EXPECT_EQ(gInputLogs.count, 0);
  {
    OptionServices services;
    services.web_log_allowed = [](const char* name) { return std::string(name) == "ok.log"; };
    RegisterOptionServices(services);
  }
  Line("log ok.log", kCallerWeb);
  Line("log other.log", kCallerWeb);
  // Only ok.log passed the check, so one of the two lines was taken.
  EXPECT_EQ(gInputLogs.count, 1);
  RegisterOptionServices(OptionServices{});
  Line("post_delreport", kCallerWeb);
  Line("postproc_deletelog", kCallerWeb);
  EXPECT_EQ(r->post_delreport, 0);
  EXPECT_EQ(r->postproc_deletelog, 0);
  // The console may set what the web was refused, which shows that the caller kind decides and not
  // the option's value.
  Line("post_delreport", kCallerConsole);
  EXPECT_EQ(r->post_delreport, 1);
  gInputLogs.count = 0;
}

TEST_F(Dispatch, ArgEchoLogsEveryOption) {
  std::string cwd = testsupport::ScratchDir();
  // An old file is removed first, so the text found below must come from this run.
  std::remove((cwd + "/debug_log.txt").c_str());
  CommandLine({"-debugarg", "-log", "a.txt"});
  std::string log = testsupport::ReadFile(cwd + "/debug_log.txt");
  EXPECT_NE(log.find("Checking arg (xvltx)"), std::string::npos) << log;
  std::remove((cwd + "/debug_log.txt").c_str());
}

TEST_F(Dispatch, IntegerFieldsKeepWhatTheUserSet) {
  // On the command line a value out of range stops the run and leaves the
  // setting; a settings file keeps the old reading (clamped to the field).
  struct Case {
    const char* value;
    int minutes;
    int status;
  } cases[] = {{"30", 30, 0}, {"127", 127, 0}, {"200", 127, 1}, {"0", 127, 1}, {"-5", 127, 1}, {"abc", 127, 1},
               {"1", 1, 0}};
  // The rows share one record, so their order matters: 127 is set by the second row, and the four
  // bad values after it must leave it standing. The last row then shows that good values still
  // apply.
  for (const Case& c : cases) {
    ClearRunFailures();
    testing::internal::CaptureStderr();
    // Two arguments are used even when the value is bad, so the rejected word is not read again as
    // a log.
    EXPECT_EQ(CommandLine({"-sessiontime", c.value}), std::vector<int>{2}) << c.value;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r->sessiontime, c.minutes) << c.value;
    EXPECT_EQ(RunExitStatus(), c.status) << c.value;
    if (c.status) {
      EXPECT_EQ(err, std::string("xvltx: bad value for option -sessiontime: ") + c.value +
                         ": expected a whole number from 1 to 127 (see xvltx -h)\n");
    }
  }
  ClearRunFailures();
  // In a settings file this field is clamped to its range of 1 to 127: 0 becomes 1 and 300 becomes
  // 127.
  Line("sessiontime 0");
  EXPECT_EQ(r->sessiontime, 1);
  Line("sessiontime 300");
  EXPECT_EQ(r->sessiontime, 127);
  // 40000 is above 32767, so this also shows that the port is not cut to a signed 16-bit number.
  CommandLine({"-remotelogin_port", "40000"});
  EXPECT_EQ(r->remotelogin_port, 40000);
  testing::internal::CaptureStderr();
  CommandLine({"-remotelogin_port", "70000"});
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r->remotelogin_port, 40000);
  EXPECT_EQ(RunExitStatus(), 1);
  // A settings-file line out of range is left out and flagged for the reader.
  ClearRunFailures();
  EXPECT_EQ(Apply("remotelogin_port 70000").status, OptionStatus::kBadValue);
  EXPECT_EQ(r->remotelogin_port, 40000);
  EXPECT_EQ(RunExitStatus(), 0);
  // The value is used up: it never turns into an input log.
  CommandLine({"-sessiontime", "5"});
  EXPECT_EQ(gInputLogs.count, 0);
  EXPECT_EQ(r->sessiontime, 5);
}

// What one option's outcome tells its caller: a settings-file line goes
// through its reader's blocks, a web pair or argument has no raw line.
TEST_F(Dispatch, OutcomeSaysWhatBecameOfTheOption) {
  using S = OptionStatus;
  // The rows run in order on one reader and one record. The three rows from htmlhead to <HTMLEND>
  // form one block, and PATH with the two rows after it another, so moving a row changes the
  // outcome of its neighbours.
  struct Case {
    std::vector<std::string> words;  // one word: a line; more: arguments
    OptionCaller caller;
    S status;
    const char* reason;
    int used;
  } cases[] = {
      {{"sessiontime 20"}, kCallerLocal, S::kApplied, "", 2},
      {{"sesiontime 20"}, kCallerLocal, S::kUnknown, "", 1},
      {{"remotelogin_port 70000"}, kCallerLocal, S::kBadValue, "70000 is not a number from 0 to 65535", 2},
      {{"PDFTitleSize 99"}, kCallerLocal, S::kDefaulted,
       "bad value, default used (PDFTitleSize 99): expected a number in 10 - 18", 2},
      {{"htmlhead"}, kCallerLocal, S::kMoreLines, "", 1},
      {{"<H1>Top</H1>"}, kCallerLocal, S::kMoreLines, "", 1},
      {{"<HTMLEND>"}, kCallerLocal, S::kApplied, "", 1},
      {{"PATH"}, kCallerLocal, S::kMoreLines, "", 1},
      {{"shop*"}, kCallerLocal, S::kMoreLines, "", 1},
      {{"/sites/shop"}, kCallerLocal, S::kApplied, "", 1},
      {{"saveprefs x.vxs"}, kCallerConsole, S::kRefused, "", 1},
      {{"-sessiontime", "500"}, kCallerWeb, S::kBadValue, "500 is not a number from 1 to 127", 2},
      {{"-reportformat", "xyz"}, kCallerWeb, S::kBadValue,
       "xyz: expected html, htmlframed, pdf, rtf, comma, excel or 0-5", 2},
      {{"-report_title"}, kCallerWeb, S::kBadValue, "needs a value", 2},
      {{"-post_delreport"}, kCallerWeb, S::kRefused, "", 1},
      {{"-sessiontime", "abc"}, kCallerLocal, S::kFailed, "", 2},
      {{"-nosuch"}, kCallerLocal, S::kUnknown, "", 1},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    OptionOutcome outcome;
    // A single word from a caller other than the web, without a leading '-', is passed as a raw
    // settings-file line. The rest go in as arguments with a null raw line, so they cannot feed an
    // open block.
    if (c.words.size() == 1 && c.caller != kCallerWeb && c.words[0][0] != '-') {
      outcome = Apply(c.words[0], c.caller);
    } else {
      std::vector<const char*> argv;
      for (const std::string& w : c.words) argv.push_back(w.c_str());
      outcome = ParseSettingOption(reader, static_cast<int>(argv.size()), argv.data(), nullptr, 0, r.get(), c.caller);
    }
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason, c.reason);
    // The count can be larger than the words given: -report_title without its value reports 2.
    EXPECT_EQ(outcome.used, c.used);
  }
  testing::internal::GetCapturedStderr();
  ClearRunFailures();
  EXPECT_STREQ(r->htmlhead, "<H1>Top</H1>\r\n");
  ASSERT_EQ(VhostPathCount(r->vhostpath.first), 1);
  // The 20 of the first row is still there, so neither the web's 500 nor the command line's "abc"
  // changed the field.
  EXPECT_EQ(r->sessiontime, 20);
}

// One lookup answers every name, so no two rows may answer the same one:
// the table's order must never decide which option a name is.
TEST(OptionTable, EveryNameHasOneRow) {
  std::vector<const SettingRow*> prefixes;
  int options = 0;
  ForEachSettingRow([&](const SettingRow& row) {
    // Rows without a name, PDF rows, and rows with neither a handler nor a type are left out,
    // since they do not stand for an option looked up here.
    const bool option = row.name && (row.handler || (row.type != SettingType::kNone && row.type != SettingType::kPdf));
    if (!option) return;
    ++options;
    // The row's address is compared, not its name: if two rows answered the same name, the lookup
    // would return one of them and the check would fail for the other.
    EXPECT_EQ(FindSettingRow(row.name), &row) << row.name;
    if (row.flags & kSettingPrefix) prefixes.push_back(&row);
  });
  // A second pass is needed because the prefix rows are known only after the first. A prefix row
  // answers to any name that begins with its own, so no other option may begin that way. PDF rows
  // are exempt.
  ForEachSettingRow([&](const SettingRow& row) {
    if (!row.name || row.type == SettingType::kPdf) return;
    for (const SettingRow* prefix : prefixes)
      if (&row != prefix) {
        EXPECT_NE(std::strncmp(row.name, prefix->name, std::strlen(prefix->name)), 0) << row.name;
      }
  });
  EXPECT_EQ(prefixes.size(), 1u);
  EXPECT_GT(options, 250);
  // The names the command line knows beside the settings.
  for (const char* name : {"h", "?", "saveprefs", "r", "log", "#http", "PATH", "V", "q2", "nogui", "PDFFoo"})
    EXPECT_NE(FindSettingRow(name), nullptr) << name;
  EXPECT_EQ(FindSettingRow("pdfTitleSize"), nullptr);  // the PDF keys keep their case
}
