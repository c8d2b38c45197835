/*
 * Checks bookmarks, from single outline items up to whole files read by outside tools. Some tests
 * build items directly and read back their body text; others go through PDFDocument. An entry's
 * page is unknown when the entry is made, so it waits as pending and its text may carry a LINK
 * marker; resolving a marker with a page's object number fills in the waiting actions. Entries are
 * therefore added first, resolved while a page is open, and cleared from the pending list before
 * the next report.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf_test_driver.h"
#include "support/test_support.h"

using pdftest::RunCheckers;
using pdftest::ShowLine;

namespace {

// An outline root with items made directly, as the document makes them.
struct Tree {
  int next = 1;
  // Owns the objects, which otherwise know each other by plain pointers, and frees them with the
  // Tree.
  std::vector<std::unique_ptr<PDFBodyObject>> owned;
  PDFOutlinesObject* root;
  Tree() {
    root = new PDFOutlinesObject(next++);
    owned.emplace_back(root);
  }
  // Takes two numbers per item, the action first: in a fresh Tree the root is 1, the first action
  // 2 and its item 3. The returned pointer stays owned by the Tree.
  PDFLinkObject* Item(const std::string& title) {
    auto* action = new PDFLinkToPageObject(next++);
    auto* item = new PDFLinkObject(next++, action, title);
    owned.emplace_back(action);
    owned.emplace_back(item);
    return item;
  }
};

std::string Body(PDFBodyObject* o) { return o->Write(); }

}  // namespace

TEST(PDFOutlines, TreeShapeAndCounts) {
  Tree t;
  std::vector<PDFLinkObject*> items;
  // These levels make two top items, the first with two children and the second with one. AddEntry
  // returns the level it really used, here the one asked for.
  for (int level : {0, 1, 1, 0, 1}) {
    PDFLinkObject* item = t.Item("x");
    EXPECT_EQ(t.root->AddEntry(item, level), level);
    items.push_back(item);
  }
  ASSERT_EQ(t.root->topLevel.size(), 2u);
  EXPECT_EQ(items[3]->previousNumber, items[0]->objectNumber);
  EXPECT_EQ(items[0]->nextNumber, items[3]->objectNumber);
  EXPECT_EQ(items[2]->previousNumber, items[1]->objectNumber);
  EXPECT_EQ(items[1]->parentNumber, items[0]->objectNumber);
  EXPECT_EQ(items[0]->parentNumber, t.root->objectNumber);
  // In PDF a negative /Count means a closed item, and its size is the number of children hidden: 2
  // and 1 here. The root's count is positive, for its two visible top items.
  EXPECT_NE(Body(items[0]).find("/Count -2\r"), std::string::npos);
  EXPECT_NE(Body(items[3]).find("/Count -1\r"), std::string::npos);
  EXPECT_NE(Body(t.root).find("/Count 2\r"), std::string::npos);
  // No page known yet: no /A.
  EXPECT_EQ(Body(items[1]).find("/A "), std::string::npos);
  // The action's own body still writes its page as -1, which is why the item must leave out /A
  // until a page is set.
  EXPECT_NE(Body(items[1]->action).find("/D [ -1 0 R"), std::string::npos);
}

TEST(PDFOutlines, ItemsWithoutParentMoveUp) {
  Tree t;
  PDFLinkObject* a = t.Item("a");
  EXPECT_EQ(t.root->AddEntry(a, 1), 0);  // no level-0 item yet
  PDFLinkObject* b = t.Item("b");
  EXPECT_EQ(t.root->AddEntry(b, 2), 1);  // the level-0 item has no child
  PDFLinkObject* c = t.Item("c");
  EXPECT_EQ(t.root->AddEntry(c, 2), 2);
  EXPECT_EQ(t.root->AddEntry(t.Item("d"), 5), -1);
  EXPECT_EQ(b->parentNumber, a->objectNumber);
  EXPECT_EQ(c->parentNumber, b->objectNumber);
  Tree empty;
  std::string root = Body(empty.root);
  EXPECT_NE(root.find("/Count 0\r"), std::string::npos);
  EXPECT_EQ(root.find("/First"), std::string::npos);
  EXPECT_EQ(root.find("-1"), std::string::npos);
}

TEST(PDFOutlines, LinkMarkers) {
  Tree t;
  PDFLinkObject* a = t.Item("a");
  PDFLinkObject* b = t.Item("b");
  std::string text = "Table";
  EXPECT_EQ(t.root->AddPendingEntry(a, 0, text, false), 1);
  EXPECT_EQ(text, "Table");
  // The first entry left the text bare; the second, made while the first still waits, puts a
  // marker before it, which has to be resolved before the text is shown.
  EXPECT_EQ(t.root->AddPendingEntry(b, 1, text, false), 2);
  EXPECT_EQ(text, "<LINK1>Table");

  std::string plain = "no marker <LINK here";
  EXPECT_EQ(t.root->ResolveLinkMarkers(plain, 50), "no marker <LINK here");
  EXPECT_EQ(a->action->pageNumber, -1);
  // No entry was given number 3, yet both waiting entries get page 50: the number does not pick
  // one entry. The marker is cut from the string passed in as well as from the result.
  std::string marked = "<LINK3>Top Pages";
  EXPECT_EQ(t.root->ResolveLinkMarkers(marked, 50), "Top Pages");
  EXPECT_EQ(marked, "Top Pages");
  EXPECT_EQ(a->action->pageNumber, 50);
  EXPECT_EQ(b->action->pageNumber, 50);
  std::string again = "<LINK0>x";
  t.root->ResolveLinkMarkers(again, 50);
  EXPECT_EQ(b->action->pageNumber, 50);
  // Once the list is cleared a marker is still cut from the text, but page 60 reaches no entry and
  // a keeps page 50.
  t.root->ClearPendingLinks();
  std::string next = "<LINK0>y";
  t.root->ResolveLinkMarkers(next, 60);
  EXPECT_EQ(next, "y");
  EXPECT_EQ(a->action->pageNumber, 50);
  EXPECT_NE(Body(a).find("/A " + std::to_string(a->action->objectNumber) + " 0 R\r"), std::string::npos);
}

TEST(PDFOutlines, AddOutlineEntryRules) {
  PDFDocument doc(DefaultPDFPageSetup(), PDFTableStyle());
  testsupport::TempDir dir;
  ASSERT_EQ(doc.Open(dir.file("o.pdf").c_str()), 1);
  doc.NewPage();
  std::string empty;
  EXPECT_EQ(doc.AddOutlineEntry(empty, 0, false), 0);
  EXPECT_EQ(doc.outlineRoot, nullptr);
  std::string top = "Report (daily)";
  EXPECT_EQ(doc.AddOutlineEntry(top, 0, false), 1);
  EXPECT_EQ(top, "Report (daily)");
  // A level-0 entry while one waits renames the waiting one, escaped once.
  std::string rename = "Renamed (x)";
  EXPECT_EQ(doc.AddOutlineEntry(rename, 0, false), 1);
  EXPECT_EQ(rename, "<LINK1>Renamed (x)");
  EXPECT_EQ(doc.outlineRoot->topLevel[0]->title, "Renamed \\(x\\)");
  std::string one = "Level one";
  EXPECT_EQ(doc.AddOutlineEntry(one, 1, false), 2);
  std::string oneAgain = "Level one again";
  EXPECT_EQ(doc.AddOutlineEntry(oneAgain, 1, false), 0);  // no table pass between
  doc.levelOneOutlineFlag = 0;
  std::string two = "Leaf";
  EXPECT_GT(doc.AddOutlineEntry(two, 2, false), 0);
  // A repeated leaf is refused with -1 and must not use up an object number.
  int objectsBefore = doc.lastObjectNumber;
  std::string twoAgain = "Leaf";
  EXPECT_EQ(doc.AddOutlineEntry(twoAgain, 2, false), -1);
  EXPECT_EQ(doc.lastObjectNumber, objectsBefore);
  // The pending marker hands every waiting entry the page.
  doc.pendingLinkMarker = "x";
  doc.AssignPendingLinks(doc.currentPage->objectNumber);
  EXPECT_TRUE(doc.pendingLinkMarker.empty());
  EXPECT_EQ(doc.outlineRoot->topLevel[0]->action->pageNumber, doc.currentPage->objectNumber);
  ShowLine(doc, "text");
  EXPECT_EQ(doc.Close(), 1);
}

TEST(PDFOutlines, ObjectListsAndArrays) {
  PDFPageObject page(5, 0, 1);
  std::vector<std::unique_ptr<PDFAnnotInternalLinkObject>> annots;
  for (int i = 0; i < 25; ++i) {
    annots.emplace_back(new PDFAnnotInternalLinkObject(100 + i, "t", "n"));
    page.AddAnnotation(annots.back().get());
  }
  // The 25 references break after the eleventh and then after ten more: 100 to 110, 111 to 120,
  // 121 to 124. Writing also empties the page's list, while annots goes on owning the objects.
  std::string array = page.WriteAnnotsArray();
  EXPECT_EQ(std::count(array.begin(), array.end(), '\r'), 2);
  EXPECT_EQ(array.substr(array.size() - 2), "]\n");
  EXPECT_NE(array.find("110 0 R \r111 0 R"), std::string::npos);
  EXPECT_NE(array.find("120 0 R \r121 0 R"), std::string::npos);
  EXPECT_TRUE(page.annotations.empty());

  PDFPagesListObject tree(1, 612, 792);
  std::vector<std::unique_ptr<PDFPageObject>> pages;
  for (int i = 0; i < 12; ++i) {
    pages.emplace_back(new PDFPageObject(10 + i, 0, i + 1));
    tree.kids.push_back(pages.back().get());
  }
  EXPECT_EQ(tree.WriteKids(), "/Kids [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R\r 21 0 R]\r");

  struct Font {
    const char* family;
    int style;
    const char* base;
  } fonts[] = {{"Helvetica", 0, "/BaseFont /Helvetica\r"}, {"Times", 0, "/BaseFont /Times-Roman\r"},
               {"Helvetica", 3, "/BaseFont /Helvetica-BoldOblique\r"}, {"Times", 2, "/BaseFont /Times-Italic\r"}};
  for (const Font& f : fonts) {
    // Style is made of bits: 2 slants the letters and 3 is bold and slanted. Plain Times has to
    // become Times-Roman, the name of the standard font.
    PDFFontObject o(3, "F", f.family, f.style);
    EXPECT_NE(o.Write().find(f.base), std::string::npos) << f.family << f.style;
  }
  PDFBodyObject never(7, 0, 'n');
  // An offset of 0 means the object was never written, so its entry is marked free. Ten digits,
  // five digits and the letter, with their blanks and the return, make 20 bytes, the fixed length
  // PDF requires of an entry.
  EXPECT_EQ(never.WriteXrefEntry(), "0000000000 00001 f \r");
  never.byteOffset = 1234;
  EXPECT_EQ(never.WriteXrefEntry(), "0000001234 00000 n \r");
}

TEST(PDFOutlines, DocumentWithBookmarksLinksAndHostileStrings) {
  testsupport::TempDir dir;
  std::string path = dir.file("links.pdf");
  // Both strings hold an unmatched closing bracket followed by what looks like PDF keys; written
  // without escaping, the string would end there and the rest would be read as part of the
  // dictionary.
  const std::string hostileUri = "http://x/?q=) /S /JavaScript /JS (app.alert(1)";
  const std::string hostileTitle = "Referrer ) /Launch /F (calc.exe";
  for (int columns : {1, 2}) {
    PDFPageSetup setup = columns == 1 ? DefaultPDFPageSetup()
                                      : PDFPageSetup(792, 612, 60, 40, 40, 20, 20, 20, 20, 1, "", 5, 0, 0);
    PDFDocument doc(setup, PDFTableStyle());
    ASSERT_EQ(doc.Open(path.c_str()), 1);
    doc.documentTitle = "Logs (access.log) \\ " + hostileTitle;
    // Level-1 and level-2 entries before any level 0 (summary report off).
    std::string early = "Early table";
    doc.AddOutlineEntry(early, 1, false);
    doc.levelOneOutlineFlag = 0;
    doc.outlineRoot->ClearPendingLinks();  // its page never becomes known
    doc.NewPage();
    for (int report = 0; report < 3; ++report) {
      std::string title = "Report " + std::to_string(report) + " " + hostileTitle;
      doc.AddOutlineEntry(title, 0, true);
      doc.outlineRoot->ResolveLinkMarkers(title, doc.currentPage->objectNumber);
      ShowLine(doc, title);
      for (int table = 0; table < 2; ++table) {
        std::string t = "Table " + std::to_string(report) + "." + std::to_string(table);
        doc.levelOneOutlineFlag = 0;
        doc.AddOutlineEntry(t, 1, false);
        std::string leaf = "Leaf " + std::to_string(table);
        doc.AddOutlineEntry(leaf, 2, false);
        for (int row = 0; row < 30; ++row) {
          ShowLine(doc, "row " + std::to_string(row));
          // The page can be null after a line is drawn, so a marker may have to wait for a later
          // row; once it is cut, further calls leave t as it is.
          if (doc.currentPage) doc.outlineRoot->ResolveLinkMarkers(t, doc.currentPage->objectNumber);
        }
      }
      // A URI link and an internal link placed as the table drawing does.
      doc.AddURILink("cell " + std::to_string(report), hostileUri);
      doc.AddInternalLink("jump " + std::to_string(report), "target " + std::to_string(report));
      ShowLine(doc, "cell " + std::to_string(report));
      PDFAnnotObject* uri = doc.uriLinks.back();
      uri->SetRect("[ 60 700 200 712 ]");
      doc.currentPage->AddAnnotation(uri);
      PDFAnnotObject* internal = doc.internalLinks.back();
      internal->SetRect("[ 60 680 200 692 ]");
      doc.currentPage->AddAnnotation(internal);
      if (report > 0) internal->SetDestination("[ " + std::to_string(doc.currentPage->objectNumber) + " 0 R /XYZ null null null ]");
      doc.outlineRoot->ClearPendingLinks();  // as the report writer does after a report
    }
    // A link that never got its place, and one whose page is never known.
    doc.AddURILink("unplaced", "http://unplaced/");
    std::string lost = "Never shown";
    doc.AddOutlineEntry(lost, 0, false);
    int pages = doc.pageCount;
    ASSERT_EQ(doc.Close(), 1);

    std::string bytes = testsupport::ReadFile(path);
    // An action without a page writes -1 when its body is asked for directly, so Close has to
    // settle such entries before they reach the file.
    EXPECT_EQ(bytes.find(" -1 0 R"), std::string::npos);
    EXPECT_EQ(bytes.find("% Error"), std::string::npos);
    auto c = RunCheckers(path);
    EXPECT_EQ(c.qpdf, 0) << c.qpdfOut;
    EXPECT_TRUE(std::regex_search(c.info, std::regex("Pages:\\s+" + std::to_string(pages) + "\n"))) << c.info;
    EXPECT_NE(c.info.find("Logs (access.log) \\ " + hostileTitle), std::string::npos) << c.info;
    EXPECT_NE(c.text.find("Report 2 " + hostileTitle), std::string::npos);

    // The parsed objects: URI values intact (blanks percent-encoded), no
    // injected keys, titles intact.
    auto json = testsupport::RunProgram({"qpdf", "--json=2", path}).out;
    EXPECT_NE(json.find("\"/URI\": \"u:http://x/?q=)%20/S%20/JavaScript%20/JS%20(app.alert(1)\""),
              std::string::npos);
    // The quotes matter: a real name stands in the JSON with a quote on both sides, while the same
    // letters inside a title or a URI do not.
    EXPECT_EQ(json.find("\"/JS\""), std::string::npos);
    EXPECT_EQ(json.find("\"/Launch\""), std::string::npos);
    EXPECT_EQ(json.find("\"/F\": \"u:calc"), std::string::npos);
    for (const std::string& title : std::vector<std::string>{"Early table", "Report 0 " + hostileTitle, "Table 2.1", "Leaf 0", "Never shown"})
      EXPECT_NE(json.find("\"/Title\": \"u:" + title + "\""), std::string::npos) << title;
    // qpdf gives null for an outline without a destination, so even Early table and Never shown,
    // whose pages never became known, must have one.
    auto outlines = testsupport::RunProgram({"qpdf", "--json", "--json-key=outlines", path}).out;
    EXPECT_EQ(outlines.find("\"dest\": null"), std::string::npos) << outlines;
  }
}

// A URI action holds ASCII only: what a URI may not hold is percent-encoded
// byte by byte; what it may, including a '%' of an encoding, stays.
TEST(PDFOutlines, UriAddressesArePercentEncodedAscii) {
  const struct {
    std::string given;
    std::string written;
  } cases[] = {
      {"http://a.example/p?q=1&r=%41", "http://a.example/p?q=1&r=%41"},
      {std::string("http://a.example/\x01x\x7f"), "http://a.example/%01x%7F"},
      {"http://a.example/a b\t\"<>\\^`{|}", "http://a.example/a%20b%09%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"http://a.example/caf\xC3\xA9", "http://a.example/caf%C3%A9"},
      {"http://a.example/(x)", "http://a.example/(x)"},
  };
  // An existing %41 must not become %2541, and the two UTF-8 bytes of the accented letter are
  // encoded one by one.
  for (const auto& c : cases) EXPECT_EQ(PDFURIText(c.given), c.written) << c.given;
  // The action writes it so (parentheses escaped as every string's are).
  PDFURIObject action(3, "link", std::string("http://a.example/\x02(x)"));
  std::string body;
  action.AppendBody(body);
  EXPECT_NE(body.find("/URI (http://a.example/%02\\(x\\))"), std::string::npos) << body;
}
