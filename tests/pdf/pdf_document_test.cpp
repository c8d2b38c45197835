/*
 * Runs PDFDocument through its whole cycle of construction, Open, drawing and Close, then examines
 * the finished file. The bytes are read back to check the cross-reference table, object references
 * and dictionaries, and RunCheckers gives the view of outside PDF tools on validity, page count
 * and text. Open and Close return 1 on success and 0 on failure, with the reason in errorText.
 * Values such as pageCount or a page's object number are read before Close, because closing resets
 * the writer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "pdf/pdf_document.h"
#include "pdf_test_driver.h"
#include "support/test_support.h"

using pdftest::RunCheckers;
using pdftest::ShowLine;
using pdftest::XrefLines;

namespace {

// Only the paper size varies between tests. At 792 wide the setup gives two columns, starting at x
// = 60 and x = 426, with text beginning at y = 40; the column tests depend on these numbers.
PDFPageSetup PageOf(int w, int h) {
  PDFPageSetup p(w, h, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0);
  return p;
}

// Every in-use entry points at "N 0 obj" of its own number; free entries
// chain from object 0.
void ExpectXrefConsistent(const std::string& bytes) {
  // The position of a line in this list is the object number it describes, so the index i below
  // doubles as the expected number. The helper returns void because the ASSERT macros need that; a
  // failed one leaves this helper but not the calling test.
  auto lines = XrefLines(bytes);
  ASSERT_FALSE(lines.empty());
  // Skips the ten digits of the first field, which for a free entry hold the next free object
  // number and so change with the document.
  EXPECT_EQ(lines[0].substr(10), " 65535 f \r");
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // An entry has a fixed size because readers seek straight to it: 10 digits, space, 5 digits,
    // space, the letter, space and carriage return make 20. The letter is therefore at index 17.
    ASSERT_EQ(l.size(), 20u);
    ASSERT_TRUE(std::regex_match(l, std::regex("[0-9]{10} [0-9]{5} [nf] \r"))) << i << ": " << l;
    if (l[17] == 'n') {
      size_t offset = std::stoul(l.substr(0, 10));
      // The carriage return is part of the comparison, so an offset that is one byte off fails in
      // either direction.
      std::string head = std::to_string(i) + " 0 obj\r";
      EXPECT_EQ(bytes.compare(offset, head.size(), head), 0) << "object " << i;
    }
  }
  EXPECT_EQ(bytes.find("% Error"), std::string::npos);
  // Object numbers cannot be negative, so this would be a reference to an object that has no
  // number.
  EXPECT_EQ(bytes.find(" -1 0 R"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(bytes, m, std::regex("startxref\r([0-9]+)\r%%EOF\r$")));
  // The number after startxref has to be the byte offset of the xref keyword itself, which is
  // where a reader begins.
  EXPECT_EQ(bytes.compare(std::stoul(m[1]), 5, "xref\r"), 0);
  // /Size counts object 0 and the free entries too, so it equals the number of table lines and not
  // the number of objects written.
  std::string size = "/Size " + std::to_string(lines.size()) + "\r";
  EXPECT_NE(bytes.find(size), std::string::npos);
}

// Searches anywhere in the text and treats the pattern as a regular expression, so a literal dot
// has to be escaped, as in 1\\.3.
bool Has(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

}  // namespace

TEST(PDFDocument, EmptyDocumentHasHeaderOnePageAndTrailer) {
  testsupport::TempDir dir;
  std::string path = dir.file("empty.pdf");
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  ASSERT_EQ(doc.Close(), 1);
  std::string bytes = testsupport::ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 15), std::string("\x25\x50\x44\x46\x2D\x31\x2E\x33\x0D\x25\xE2\xE3\xCF\xD3\x0D", 15));
  ExpectXrefConsistent(bytes);
  // Both halves of the /ID array carry the same identifier.
  std::string id = std::string("/ID [<") + kPDFFileIdentifier + "><" + kPDFFileIdentifier + ">]\r";
  EXPECT_NE(bytes.find(id), std::string::npos);
  EXPECT_EQ(std::strlen(kPDFFileIdentifier), 32u);
  EXPECT_NE(bytes.find("/ViewerPreferences << /CenterWindow true >>"), std::string::npos);
  // Only the shape is checked, four digits for the year and two each for month, day, hour, minute
  // and second, since the value changes with every run.
  EXPECT_TRUE(std::regex_search(bytes, std::regex("/CreationDate \\(D:[0-9]{14}\\)\r")));
  auto c = RunCheckers(path);
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  EXPECT_TRUE(Has(c.info, "PDF version:\\s+1\\.3\n")) << c.info;
  EXPECT_TRUE(Has(c.info, "Pages:\\s+1\n")) << c.info;
  // Closed writer is reset and can write another document.
  EXPECT_EQ(doc.Close(), 0);
  ASSERT_EQ(doc.Open(dir.file("second.pdf").c_str()), 1);
  ShowLine(doc, "second document");
  ASSERT_EQ(doc.Close(), 1);
  EXPECT_EQ(RunCheckers(dir.file("second.pdf")).qpdf, 0);
}

TEST(PDFDocument, OpenFailureNamesTheFile) {
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  EXPECT_EQ(doc.Open("/nonexistent-dir/x.pdf"), 0);
  EXPECT_NE(doc.errorText.find("/nonexistent-dir/x.pdf"), std::string::npos);
  EXPECT_EQ(doc.Close(), 0);
}

TEST(PDFDocument, CallerFileIsClosedAndWriteFailureReported) {
  // /dev/full opens normally but refuses every write with "no space left". As stdio buffers
  // output, the error may appear only when the buffer is flushed, so the test looks for it in the
  // result of Close and not while drawing.
  FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  // The name is passed along with the open handle because the error text must still be able to say
  // which file failed. The test does not call fclose on the handle itself.
  ASSERT_EQ(doc.Open("/dev/full", full), 1);
  for (int i = 0; i < 200; ++i) ShowLine(doc, "line that fills the buffer of the stream");
  EXPECT_EQ(doc.Close(), 0);
  EXPECT_NE(doc.errorText.find("/dev/full"), std::string::npos) << doc.errorText;
}

TEST(PDFDocument, PagesColumnsAndCheckers) {
  struct Case {
    int w, h, lines;
    const char* size;
  } cases[] = {{612, 792, 120, "612 x 792"}, {792, 612, 150, "792 x 612"}};
  for (const Case& cs : cases) {
    testsupport::TempDir dir;
    std::string path = dir.file("doc.pdf");
    PDFDocument doc(PageOf(cs.w, cs.h), PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    for (int i = 0; i < cs.lines; ++i) ShowLine(doc, "Line " + std::to_string(i));
    // The explicit length of 8 keeps the zero byte and the text after it; built from the bare
    // literal, the string would end at "nul".
    ShowLine(doc, std::string("nul\0byte", 8));
    // Parentheses and backslashes delimit and escape PDF strings. If they were written raw, the
    // string would end early and the rest would be read as PDF syntax; the check below expects the
    // same characters back as plain text.
    ShowLine(doc, "last (line) \\ with ) /S /JavaScript");
    int pagesBegun = doc.pageCount;
    ASSERT_EQ(doc.Close(), 1);
    std::string bytes = testsupport::ReadFile(path);
    ExpectXrefConsistent(bytes);
    auto c = RunCheckers(path);
    EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
    EXPECT_TRUE(Has(c.info, "Pages:\\s+" + std::to_string(pagesBegun) + "\n")) << c.info;
    EXPECT_TRUE(Has(c.info, std::string("Page size:\\s+") + cs.size + " pts")) << c.info;
    EXPECT_TRUE(Has(c.info, "PDF version:\\s+1\\.3\n")) << c.info;
    EXPECT_NE(c.text.find("Line 0"), std::string::npos);
    EXPECT_NE(c.text.find("Line " + std::to_string(cs.lines - 1)), std::string::npos);
    EXPECT_NE(c.text.find("last (line) \\ with ) /S /JavaScript"), std::string::npos) << c.text;
    // Fonts: four consecutive objects, in the style-list order.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(bytes, m, std::regex(
        "/Font << /TNRoman ([0-9]+) 0 R /TNRomanBldItlc ([0-9]+) 0 R /TNRomanBld ([0-9]+) 0 R /TNRomanItlc ([0-9]+) 0 R >>")));
    // The numbers are taken from the file, so only their order counts: if the first font is object
    // 5, the second must be 6 and the fourth 8.
    EXPECT_EQ(std::stoi(m[2]), std::stoi(m[1]) + 1);
    EXPECT_EQ(std::stoi(m[4]), std::stoi(m[1]) + 3);
    EXPECT_NE(bytes.find("/BaseFont /Times-Roman\r"), std::string::npos);
    EXPECT_NE(bytes.find("/BaseFont /Times-BoldItalic\r"), std::string::npos);
  }
}

TEST(PDFDocument, ColumnSwitchingAndEndPage) {
  testsupport::TempDir dir;
  PDFDocument doc(PageOf(792, 612), PDFTableStyle());
  ASSERT_EQ(doc.Open(dir.file("c.pdf").c_str()), 1);
  EXPECT_TRUE(doc.FitsOnPage(10));  // begins a page
  ASSERT_NE(doc.currentPage, nullptr);
  EXPECT_FLOAT_EQ(doc.GetColumnLeft(), 60);
  doc.EndPage();  // empty column: nothing happens
  EXPECT_EQ(doc.currentColumn, 1);
  ASSERT_NE(doc.currentPage, nullptr);
  ShowLine(doc, "column one");
  // Column 1 now holds text, so EndPage moves to column 2 of the same page and puts currentY back
  // to the top. Only leaving the last column, further down, finishes the page and clears
  // currentPage.
  doc.EndPage();
  EXPECT_EQ(doc.currentColumn, 2);
  EXPECT_FLOAT_EQ(doc.currentY, 40);
  EXPECT_FLOAT_EQ(doc.GetColumnLeft(), 426);
  doc.EndPage();  // column 2 still empty
  EXPECT_EQ(doc.currentColumn, 2);
  ShowLine(doc, "column two");
  doc.EndPage();
  EXPECT_EQ(doc.currentPage, nullptr);
  // A second page whose text is in column 1 only is still written at close,
  // even when the writer moved on to an empty column 2.
  doc.NewPage();
  ShowLine(doc, "second page text");
  doc.SetColumn(2);
  ASSERT_EQ(doc.Close(), 1);
  auto c = RunCheckers(dir.file("c.pdf"));
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  EXPECT_TRUE(Has(c.info, "Pages:\\s+2\n")) << c.info;
  EXPECT_NE(c.text.find("second page text"), std::string::npos);
  EXPECT_NE(c.text.find("column two"), std::string::npos);
}

TEST(PDFDocument, DroppedTrailingPageKeepsNumbersAndLinks) {
  testsupport::TempDir dir;
  std::string path = dir.file("d.pdf");
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  ShowLine(doc, "only page");
  doc.EndPage();
  doc.NewPage();  // begun, never written to
  // The number is needed after Close, when the page it belongs to is gone from the output.
  int dropped = doc.currentPage->objectNumber;
  std::string title = "Late entry";
  doc.AddOutlineEntry(title, 0, true);
  doc.outlineRoot->SetPendingLinksPage(dropped);  // a link already points at it
  ASSERT_EQ(doc.Close(), 1);
  std::string bytes = testsupport::ReadFile(path);
  ExpectXrefConsistent(bytes);
  auto lines = XrefLines(bytes);
  ASSERT_GT(lines.size(), static_cast<size_t>(dropped));
  // The dropped page keeps its slot as a free entry. Closing the gap instead would shift the
  // number of every later object and break references already made.
  EXPECT_EQ(lines[dropped][17], 'f');
  EXPECT_EQ(bytes.find("/D [ " + std::to_string(dropped) + " 0 R"), std::string::npos);
  auto c = RunCheckers(path);
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  EXPECT_TRUE(Has(c.info, "Pages:\\s+1\n")) << c.info;
}

// Raw samples and content streams are Flate-encoded unless the setting is
// off; readers get back exactly what was drawn.
TEST(PDFDocument, StreamsAreFlateEncodedUnlessTurnedOff) {
  // Indexed by the compression setting itself: sizes[1] is the compressed file and sizes[0] the
  // plain one.
  size_t sizes[2] = {};
  for (int compression : {1, 0}) {
    SCOPED_TRACE(compression);
    testsupport::TempDir dir;
    const std::string path = dir.file("z.pdf");
    PDFPageSetup setup = DefaultPDFPageSetup();
    setup.PDFCompression = compression;
    PDFDocument doc(setup, PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    doc.NewPage();
    for (int i = 0; i < 40; ++i) ShowLine(doc, "a line that repeats " + std::to_string(i));
    PDFImageSet set;
    set.image = doc.CreateObject<PDFImageObject>("Img1");
    set.image->width = 64;
    set.image->height = 64;
    set.image->rawLength = 64 * 64 * 3;
    set.image->rawBytes = std::make_unique<unsigned char[]>(64 * 64 * 3);
    // A row is 64 * 3 = 192 bytes, so i / 192 is the row and each row has one flat value: row 0 is
    // 0, row 1 is 4 and row 63 is 252, which still fits a byte.
    for (int i = 0; i < 64 * 64 * 3; ++i) set.image->rawBytes[i] = static_cast<unsigned char>(i / 192 * 4);
    // The matrix scales the unit square an image is drawn in to 100 x 100 points at (60, 500). The
    // q here is closed by the Q in draw, so the two strings belong together and in this order.
    set.placement = "q\r100 0 0 100 60 500 cm\r";
    set.draw = "/Img1 Do\rQ\r";
    doc.pagePlacements.push_back(set);
    ASSERT_EQ(doc.Close(), 1);
    const std::string bytes = testsupport::ReadFile(path);
    ExpectXrefConsistent(bytes);
    // Checks both directions at once: the words must be absent from the raw bytes with compression
    // on and present with it off.
    EXPECT_EQ(bytes.find("a line that repeats") == std::string::npos, compression == 1);
    size_t filters = 0;
    for (size_t at = bytes.find("/Filter /FlateDecode"); at != std::string::npos;
         at = bytes.find("/Filter /FlateDecode", at + 1))
      ++filters;
    EXPECT_EQ(filters, compression ? 2u : 0u);  // the page's content and the image
    sizes[compression] = bytes.size();
    auto c = RunCheckers(path);
    EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
    EXPECT_NE(c.text.find("a line that repeats 39"), std::string::npos) << c.text;
    // The image comes back sample for sample.
    testsupport::RunResult raw =
        testsupport::RunProgram({"pdfimages", "-f", "1", "-l", "1", path, dir.file("img")});
    ASSERT_EQ(raw.exit_code, 0) << raw.out;
    const std::string ppm = testsupport::ReadFile(dir.file("img-000.ppm"));
    ASSERT_GE(ppm.size(), 64u * 64 * 3);
    // The samples are the last 12288 bytes of the file, so counting from the end avoids parsing
    // the PPM header.
    const std::string pixels = ppm.substr(ppm.size() - 64 * 64 * 3);
    // A step of 97 is not a multiple of 3, so the samples looked at rotate through red, green and
    // blue.
    for (int i = 0; i < 64 * 64 * 3; i += 97)
      ASSERT_EQ(static_cast<unsigned char>(pixels[i]), i / 192 * 4) << i;
  }
  EXPECT_LT(sizes[1] * 4, sizes[0]);
}

TEST(PDFDocument, ImagesWrittenUnchangedAndUnloadedOnesFree) {
  testsupport::TempDir dir;
  std::string path = dir.file("i.pdf");
  PDFPageSetup setup = DefaultPDFPageSetup();
  setup.PDFCompression = 0;  // the samples are looked for in the file
  PDFDocument doc(setup, PDFTableStyle());
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  ShowLine(doc, "with images");
  // A 4 x 2 RGB image whose samples hold the byte 10.
  PDFImageSet set;
  const std::string fileName = "my banner (1)#/x\xe9.jpg";  // a name made from a file name
  set.image = doc.CreateObject<PDFImageObject>(fileName);
  set.image->width = 4;
  set.image->height = 2;
  set.image->rawLength = 24;
  set.image->rawBytes = std::make_unique<unsigned char[]>(24);
  // Byte 10 is a line feed, which a text-mode or line-ending conversion would alter. The other
  // samples run from 201 to 223.
  for (int i = 0; i < 24; ++i) set.image->rawBytes[i] = static_cast<unsigned char>(i % 3 == 0 ? 10 : 200 + i);
  set.placement = "q\r100 0 0 50 60 600 cm\r";
  // The name in the drawing operator has to be escaped in the same way as the key in the page's
  // resources, or the reader would not find the image.
  set.draw = "/" + EscapePDFName(fileName) + " Do\rQ\r";
  doc.pagePlacements.push_back(set);
  // Two indexed images, each with its palette and colour space.
  for (const char* name : {"Img2", "Img3"}) {
    PDFImageSet indexed;
    // The order matters: the colour space needs the palette's object number and the image needs
    // the colour space's.
    indexed.palette = doc.CreateObject<PDFASCII85DecodeObject>();
    // Each z stands for four zero bytes, so six of them give 24 bytes, enough for eight RGB
    // palette entries.
    indexed.palette->data = std::string(6, 'z') + "~>";  // ASCII85 zeros
    indexed.colourSpace = doc.CreateObject<PDFColorSpaceObject>(indexed.palette->objectNumber);
    indexed.image = doc.CreateObject<PDFImageObject>(name);
    indexed.image->width = 2;
    indexed.image->height = 2;
    indexed.image->colourSpaceNumber = indexed.colourSpace->objectNumber;
    indexed.image->filter = "/ASCIIHexDecode";
    // Four one-byte palette indexes, 0 to 3, for the 2 x 2 pixels; the > ends the hex data.
    indexed.image->samples = "00010203>";
    indexed.placement = "q\r20 0 0 20 60 500 cm\r";
    indexed.draw = std::string("/") + name + " Do\rQ\r";
    doc.pagePlacements.push_back(indexed);
  }
  // An image whose file failed to load: made, never written.
  int failed = doc.CreateObject<PDFImageObject>("Img4")->objectNumber;
  ASSERT_EQ(doc.Close(), 1);
  std::string bytes = testsupport::ReadFile(path);
  ExpectXrefConsistent(bytes);
  EXPECT_EQ(XrefLines(bytes)[failed][17], 'f');
  std::string samples;
  for (int i = 0; i < 24; ++i) samples += static_cast<char>(i % 3 == 0 ? 10 : 200 + i);
  // Searching for the whole run from /Length to endobj shows that the samples arrived byte for
  // byte and that the length counts neither line ending around them.
  EXPECT_NE(bytes.find("/Length 24\r>>\rstream\r\n" + samples + "\rendstream\rendobj\r"), std::string::npos);
  // One /ColorSpace dictionary with distinct names.
  size_t cs = bytes.find("/ColorSpace <<");
  ASSERT_NE(cs, std::string::npos);
  // A second dictionary under the same key would hide one of the two colour spaces from a reader,
  // so both must share one.
  EXPECT_EQ(bytes.find("/ColorSpace <<", cs + 1), std::string::npos);
  EXPECT_NE(bytes.find("/CS1 ", cs), std::string::npos);
  EXPECT_NE(bytes.find("/CS2 ", cs), std::string::npos);
  EXPECT_NE(bytes.find("/Name /my#20banner#20#281#29#23#2Fx#E9.jpg\r"), std::string::npos);
  auto c = RunCheckers(path);
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  auto images = testsupport::RunProgram({"pdfimages", "-list", path});
  EXPECT_EQ(images.exit_code, 0);
  EXPECT_NE(images.out.find("rgb"), std::string::npos) << images.out;
  EXPECT_NE(images.out.find("index"), std::string::npos) << images.out;
}

TEST(PDFDocument, HelveticaScaledSizesAndIcons) {
  PDFPageSetup setup = PageOf(792, 612);
  setup.PDFFont = 1;
  PDFTableStyle style;
  // The page is 792 wide and has two columns, so sizes are divided for two.
  style.scale_divisor = setup.column_count;
  testsupport::TempDir dir;
  std::string path = dir.file("h.pdf");
  PDFDocument doc(setup, style);
  // Scaled for two columns, but data text not below 6 pt.
  EXPECT_EQ(doc.ScaledDataSize(), 6);
  EXPECT_EQ(doc.ScaledTitleSize(), 8);
  EXPECT_EQ(doc.ScaledHeadingSize(), 7);
  EXPECT_EQ(doc.font->defaultSize, 6);
  EXPECT_EQ(doc.font->GetFontName(), "Helvetica");
  EXPECT_FLOAT_EQ(doc.tableStyle.cell_margin, 1.0f);  // half the leading of size 6
  ASSERT_EQ(doc.Open(path.c_str()), 1);
  doc.NewPage();
  // An icon placed on the first page only.
  doc.iconSets[0] = new PDFImageSet();
  PDFImageSet& icon = *doc.iconSets[0];
  icon.image = doc.CreateObject<PDFImageObject>("Icon");
  icon.image->width = 1;
  icon.image->height = 1;
  icon.image->samples = "ff0000>";
  icon.image->filter = "/ASCIIHexDecode";
  icon.placement = "q\r10 0 0 10 60 500 cm\r";
  icon.draw = "/Icon Do\rQ\r";
  ShowLine(doc, "page one");
  // Two EndPage calls are needed to finish page one: this one only moves to column 2, and the
  // next, after text there, ends the page.
  doc.EndPage();
  ShowLine(doc, "page one, column two");
  doc.EndPage();
  doc.NewPage();
  ShowLine(doc, "page two");
  ASSERT_EQ(doc.Close(), 1);
  std::string bytes = testsupport::ReadFile(path);
  EXPECT_NE(bytes.find("/Font << /Helvetica "), std::string::npos);
  EXPECT_NE(bytes.find(" /HelveticaBldItlc "), std::string::npos);
  EXPECT_NE(bytes.find("/BaseFont /Helvetica\r"), std::string::npos);
  EXPECT_NE(bytes.find("/BaseFont /Helvetica-BoldOblique\r"), std::string::npos);
  size_t first = bytes.find("/XObject <<\r/Icon ");
  ASSERT_NE(first, std::string::npos);
  // Page two draws no image, so a second /XObject dictionary would mean the icon had leaked into
  // its resources.
  EXPECT_EQ(bytes.find("/XObject <<", first + 1), std::string::npos);  // not on page two
  auto c = RunCheckers(path);
  EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
  EXPECT_NE(c.text.find("page two"), std::string::npos);
}
