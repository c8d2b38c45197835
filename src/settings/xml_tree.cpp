/*
 * Reads and writes trees of named elements held as CKXmlNode objects. Parse takes the outer tags
 * and hands the inside to ParseContent, which decodes a text or calls itself for each child. Both
 * count characters from the start of the view they are given, and -1 passes a failure up.
 * Serialize does the reverse with a stack of its own, and its escapes and name check follow from
 * what the parser can read.
 */
#include "settings/xml_tree.h"

#include <utility>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The writer's escapes; anything else after '&' stays as it stands.
struct Entity {
  std::string_view text;
  char c;
};
constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#92;", '\\'}};

// Works in one pass, so a decoded '&' is not examined again: "&amp;lt;" gives the text "&lt;" and
// not "<".
std::string DecodeText(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      bool done = false;
      for (const Entity& e : kEntities) {
        if (raw.substr(i, e.text.size()) == e.text) {
          out += e.c;
          i += e.text.size() - 1;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out += raw[i];
  }
  return out;
}

// The backslash needs an escape because ParseContent skips the character after one: a text ending
// in a bare '\' would hide the '<' of its closing tag, and the element could not be read.
void EncodeText(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\\': out += "&#92;"; break;
      default: out += c; break;
    }
  }
}

// A '>' would end the tag early, and a leading '/' would make OpenTagLength refuse it as a closing
// tag. An empty name passes, as "<>" and "</>" can be read.
bool NameReadsBack(const std::string& name) {
  return name.find_first_of("<>") == std::string::npos && (name.empty() || name[0] != '/');
}

}  // namespace

CKXmlNode::~CKXmlNode() {
  // Deep trees are taken apart level by level, not by recursion.
  std::vector<std::unique_ptr<CKXmlNode>> pending;
  for (auto& child : children) pending.push_back(std::move(child));
  children.clear();
  while (!pending.empty()) {
    std::unique_ptr<CKXmlNode> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children) pending.push_back(std::move(child));
    // Only moved-from pointers are left, so destroying the node at the end of this round recurses
    // into nothing.
    node->children.clear();
  }
}

int CKXmlNode::SkipBlanks(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && IsBlank(text[n])) ++n;
  return static_cast<int>(n);
}

int CKXmlNode::OpenTagLength(std::string_view text) {
  if (text.empty() || text[0] != '<' || (text.size() > 1 && text[1] == '/')) return -1;
  const size_t end = text.find('>');
  if (end == std::string_view::npos) return -1;
  // The count includes both brackets: "<ab>" gives 4, and callers take the name as the 4 - 2
  // characters after the '<'.
  return static_cast<int>(end + 1);
}

int CKXmlNode::CloseTagLength(std::string_view text, std::string_view name) {
  const size_t length = name.size() + 3;
  if (text.size() < length || text.substr(0, 2) != "</" || text.substr(2, name.size()) != name ||
      text[length - 1] != '>')
    return -1;
  return static_cast<int>(length);
}

int CKXmlNode::ParseContent(std::string_view text, CKXmlNode* target, int depth) {
  if (!target || depth > kXmlMaxDepth) return -1;
  size_t pos = static_cast<size_t>(SkipBlanks(text));
  if (pos >= text.size() || text[pos] != '<') {
    // Text up to the closing tag; a backslash keeps the next character
    // from being examined (and stays in the text).
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\\') {
        ++i;
        continue;
      }
      if (text[i] == '<' && CloseTagLength(text.substr(i), target->name) > 0) {
        target->text = DecodeText(text.substr(0, i));
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  pos = 0;
  for (;;) {
    const size_t start = pos + static_cast<size_t>(SkipBlanks(text.substr(pos)));
    const int open = OpenTagLength(text.substr(start));
    // Anything but an opening tag ends the children. The caller then checks that its own closing
    // tag stands there. An empty element returns here in the first round, with neither child nor
    // text.
    if (open < 0) return static_cast<int>(start);
    auto child = std::make_unique<CKXmlNode>(std::string(text.substr(start + 1, static_cast<size_t>(open) - 2)));
    size_t at = start + static_cast<size_t>(open);
    const int content = ParseContent(text.substr(at), child.get(), depth + 1);
    if (content < 0) return -1;
    at += static_cast<size_t>(content);
    at += static_cast<size_t>(SkipBlanks(text.substr(at)));
    const int close = CloseTagLength(text.substr(at), child->name);
    if (close < 0) return -1;
    target->children.push_back(std::move(child));
    // For "<b>x</b>" at pos 0, open is 3, content 1 and close 4, so pos becomes 8.
    pos = at + static_cast<size_t>(close);
  }
}

int CKXmlNode::Parse(std::string_view text) {
  size_t pos = static_cast<size_t>(SkipBlanks(text));
  const int open = OpenTagLength(text.substr(pos));
  if (open < 0) return static_cast<int>(pos);
  name.assign(text.substr(pos + 1, static_cast<size_t>(open) - 2));
  pos += static_cast<size_t>(open);
  // Depth starts at 1, so the 257th nested level is refused. Children are appended to those
  // already in this node, so parse into a fresh one.
  const int content = ParseContent(text.substr(pos), this, 1);
  if (content < 0) return -1;
  pos += static_cast<size_t>(content);
  pos += static_cast<size_t>(SkipBlanks(text.substr(pos)));
  const int close = CloseTagLength(text.substr(pos), name);
  if (close < 0) return -1;
  return static_cast<int>(pos + static_cast<size_t>(close));
}

int CKXmlNode::Serialize(std::string& out) const {
  // Iterative, so that any depth of tree a caller built can be written.
  struct Step {
    const CKXmlNode* node;
    ChildList::const_iterator next;
  };
  std::string result;
  std::vector<Step> stack;
  auto open = [&](const CKXmlNode* node) {
    if (!NameReadsBack(node->name)) return false;
    result += '<';
    result += node->name;
    result += '>';
    if (!node->text.empty()) {
      EncodeText(result, node->text);
      // Starting at the end of the children leaves them out: an element is written with its text
      // or its children, not both.
      stack.push_back({node, node->children.end()});
    } else {
      stack.push_back({node, node->children.begin()});
    }
    return true;
  };
  if (!open(this)) return 0;
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.next != top.node->children.end()) {
      // The iterator advances before open is called, because its push_back may move the stack's
      // storage; top must not be used after that.
      const CKXmlNode* child = (top.next++)->get();
      if (!open(child)) return 0;
      continue;
    }
    result += "</";
    result += top.node->name;
    result += '>';
    stack.pop_back();
  }
  out += result;
  return 1;
}

// The first child of a name is taken at each step, with no going back: for "a/b" a second "a" is
// not searched, even if only that one holds a "b".
CKXmlNode* CKXmlNode::FindChild(std::string_view path) {
  CKXmlNode* node = this;
  for (;;) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    CKXmlNode* found = nullptr;
    for (auto& child : node->children) {
      if (child->name == step) {
        found = child.get();
        break;
      }
    }
    if (!found) return nullptr;
    if (slash == std::string_view::npos) return found;
    node = found;
    path = path.substr(slash + 1);
  }
}

CKXmlNode* CKXmlNode::FindOrAddChild(std::string_view path) {
  CKXmlNode* node = this;
  for (;;) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    CKXmlNode* found = nullptr;
    for (auto& child : node->children) {
      if (child->name == step) {
        found = child.get();
        break;
      }
    }
    // A new node is empty, so all later steps are added too: "a/b/c" with only "a" present gains
    // "b", then "c" inside it. The tree owns the node returned.
    if (!found) {
      node->children.push_back(std::make_unique<CKXmlNode>(std::string(step)));
      found = node->children.back().get();
    }
    if (slash == std::string_view::npos) return found;
    node = found;
    path = path.substr(slash + 1);
  }
}
