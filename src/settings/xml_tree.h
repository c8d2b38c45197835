// A small tree of named elements read from and written to a bare XML-like
// text: elements with a name and either a text or child elements; no
// attributes or declarations. Texts are written with '&', '<', '>' and '\'
// as entities, which the reader turns back, so every tree reads back as it
// was written.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <string_view>

inline constexpr int kXmlMaxDepth = 256;  // deeper input is refused

class CKXmlNode {
 public:
  using ChildList = std::list<std::unique_ptr<CKXmlNode>>;

  CKXmlNode() = default;
  explicit CKXmlNode(std::string name) : name(std::move(name)) {}
  virtual ~CKXmlNode();
  CKXmlNode(const CKXmlNode&) = delete;
  CKXmlNode& operator=(const CKXmlNode&) = delete;

  // Reads one element into this node. Returns the characters consumed, the
  // number of leading blanks when the text holds no opening tag, -1 for a
  // malformed or too deeply nested element.
  int Parse(std::string_view text);
  // Reads the content of target's element up to its closing tag (which is
  // not consumed). Characters consumed, -1 on failure.
  static int ParseContent(std::string_view text, CKXmlNode* target, int depth = 0);

  // Appends this element to out; 1 done. 0, with nothing appended, when a
  // name in the tree could not be read back (it holds '<' or '>', or begins
  // with '/').
  int Serialize(std::string& out) const;

  // The node at a path of child names separated by '/'; none when a step
  // is missing.
  CKXmlNode* FindChild(std::string_view path);
  // The same, making every missing step a new last child.
  CKXmlNode* FindOrAddChild(std::string_view path);

  ChildList::iterator FirstChild() { return children.begin(); }
  ChildList::iterator ChildrenEnd() { return children.end(); }

  static int SkipBlanks(std::string_view text);
  static int OpenTagLength(std::string_view text);
  static int CloseTagLength(std::string_view text, std::string_view name);

  std::string name;
  std::string text;  // empty when the element has children
  ChildList children;
};
