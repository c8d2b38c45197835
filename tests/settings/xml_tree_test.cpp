// The XML node tree: reading, writing back, paths, and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "settings/xml_tree.h"

// Holds the XML node tree to a round trip: what Parse reads, Serialize must write back, and text
// given to a node must survive both. Parse answers with the number of characters it took, or -1
// once an element has opened and cannot be completed. Serialize answers 1, or 0 when the tree has
// a name it cannot write. Paths such as "b/c" find or make nodes below a root, and very deep trees
// probe the limits of reading and writing.
TEST(XmlTree, ReadsAndWritesBackTheSameCharacters) {
  const char* texts[] = {"<a><b>x</b><c>y</c></a>", "<a></a>", "<a> hello</a>",
                         "<a><b><c>deep</c></b><d>1</d></a>"};
  for (const char* t : texts) {
    CKXmlNode node;
    EXPECT_EQ(node.Parse(t), static_cast<int>(std::string(t).size())) << t;
    std::string out;
    EXPECT_EQ(node.Serialize(out), 1);
    EXPECT_EQ(out, t);
  }
  CKXmlNode a;
  // Blanks before a tag and between child elements are layout and make no node, so the root has
  // two children.
  ASSERT_GT(a.Parse("  <a>\n  <b>x</b>\n  <c>y</c>\n</a>"), 0);
  ASSERT_EQ(a.children.size(), 2u);
  EXPECT_EQ(a.FindChild("c")->text, "y");
  CKXmlNode hello;
  hello.Parse("<a> hello</a>");
  // Unlike layout between tags, a blank in front of text belongs to the text.
  EXPECT_EQ(hello.text, " hello");
}

TEST(XmlTree, MalformedInputFails) {
  struct Case {
    const char* text;
    int result;
  };
  const Case cases[] = {
      {"<a><b>x</a>", -1},      // b never closed
      {"<a>x", -1},             // no closing tag
      {"<a>x\\</a>", -1},       // the escaped '<' starts no tag
      {"<a><b>x</b></c>", -1},  // wrong closing tag
      {"   no tag", 3},         // blanks only
      {"", 0},
      {"<a", 0},
  };
  for (const Case& c : cases) {
    CKXmlNode node;
    EXPECT_EQ(node.Parse(c.text), c.result) << c.text;
  }
  CKXmlNode kept;
  ASSERT_GT(kept.Parse("<a>x\\<b</a>"), 0);
  EXPECT_EQ(kept.text, "x\\<b");  // the backslash stays
}

// Any text, however hostile, is written so that it reads back unchanged.
TEST(XmlTree, TextsAreEscapedAndReadBack) {
  const char* texts[] = {"</a><b>injected</b>", "a & b &amp; c", "ends in \\", "\\<", "<", "x>y"};
  for (const char* t : texts) {
    CKXmlNode node("a");
    node.FindOrAddChild("v")->text = t;
    std::string out;
    ASSERT_EQ(node.Serialize(out), 1);
    CKXmlNode back;
    ASSERT_EQ(back.Parse(out), static_cast<int>(out.size())) << out;
    ASSERT_NE(back.FindChild("v"), nullptr) << out;
    EXPECT_EQ(back.FindChild("v")->text, t) << out;
    EXPECT_EQ(back.children.size(), 1u);
  }
  CKXmlNode bad("a");
  // A '>' in a name would end the tag early, so the tree cannot be written.
  bad.FindOrAddChild("x>y");
  std::string out = "kept";
  EXPECT_EQ(bad.Serialize(out), 0);
  EXPECT_EQ(out, "kept");
}

TEST(XmlTree, PathsFindAndMakeChildren) {
  CKXmlNode root("r");
  CKXmlNode* c = root.FindOrAddChild("b/c");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "c");
  EXPECT_EQ(root.FindChild("b/c"), c);
  EXPECT_EQ(root.FindChild("b/d"), nullptr);
  EXPECT_EQ(root.FindChild("b")->children.size(), 1u);
  EXPECT_EQ(root.FindOrAddChild("b/c"), c);
  int n = 0;
  for (auto it = root.FirstChild(); it != root.ChildrenEnd(); ++it) ++n;
  EXPECT_EQ(n, 1);
  EXPECT_EQ(CKXmlNode::OpenTagLength("</a>"), -1);
  EXPECT_EQ(CKXmlNode::OpenTagLength("<ab>"), 4);
  EXPECT_EQ(CKXmlNode::CloseTagLength("</ab>", "ab"), 5);
  EXPECT_EQ(CKXmlNode::CloseTagLength("</ab>", "a"), -1);
  EXPECT_EQ(CKXmlNode::SkipBlanks(" \t\nx"), 3);
}

TEST(XmlTree, DeepNestingIsBounded) {
  std::string deep;
  const int levels = 100000;
  for (int i = 0; i < levels; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < levels; ++i) deep += "</a>";
  CKXmlNode node;
  // The limit on depth lies between the 100 levels read below and these 100,000, which are refused
  // as malformed.
  EXPECT_EQ(node.Parse(deep), -1);

  std::string fine;
  for (int i = 0; i < 100; ++i) fine += "<a>";
  for (int i = 0; i < 100; ++i) fine += "</a>";
  CKXmlNode ok;
  EXPECT_EQ(ok.Parse(fine), static_cast<int>(fine.size()));

  // Trees built by hand may be deeper; writing and freeing them is not recursive.
  CKXmlNode root("r");
  CKXmlNode* at = &root;
  for (int i = 0; i < levels; ++i) at = at->FindOrAddChild("a");
  std::string out;
  EXPECT_EQ(root.Serialize(out), 1);
  // "<r></r>" and each "<a></a>" take 7 characters, so 100,000 levels give 700,007.
  EXPECT_EQ(out.size(), 7u + static_cast<size_t>(levels) * 7u);
}
