// The outline (bookmark) tree, the link markers that give outline items
// their page, and link annotations.
#include <cctype>
#include <set>

#include "pdf/pdf_document.h"

// Builds an outline tree of up to three levels, ties its items to pages and creates link
// annotations. AddOutlineEntry makes an item and its action, hangs the item into the tree and puts
// it on the waiting list until its page is known. A marker placed in front of the text lets
// ResolveLinkMarkers recognise that moment and hand the page to the waiting items.
// SettleOutlineTargets belongs after the pages are in the tree and before WriteOutlines, so that
// actions left without a live page still get one.
int PDFOutlinesObject::AddEntry(PDFLinkObject* item, int level) {
  if (!item || level < 0 || level > 2) return -1;
  // An item whose parent level was never opened moves up a level.
  if (level == 2 && (topLevel.empty() || topLevel.back()->children.empty())) level = 1;
  // This test follows the one for level 2 so that an item can drop twice: level 2 in an empty tree
  // becomes 1, then 0.
  if (level == 1 && topLevel.empty()) level = 0;
  std::vector<PDFLinkObject*>* list = &topLevel;
  int parent = objectNumber;
  if (level == 1) {
    parent = topLevel.back()->objectNumber;
    list = &topLevel.back()->children;
  } else if (level == 2) {
    PDFLinkObject* p = topLevel.back()->children.back();
    parent = p->objectNumber;
    list = &p->children;
  }
  // Siblings are chained by object number in both directions. The earlier item changes here, so it
  // must not be written before its successor has been added.
  if (!list->empty()) {
    list->back()->nextNumber = item->objectNumber;
    item->previousNumber = list->back()->objectNumber;
  }
  item->parentNumber = parent;
  list->push_back(item);
  return level;
}

int PDFOutlinesObject::AddPendingEntry(PDFLinkObject* item, int level, std::string& text,
                                       bool force) {
  waiting.push_back(item);
  AddEntry(item, level);
  // The marker carries the item's index in the waiting list, so with one item waiting "Room"
  // becomes "<LINK0>Room". A level 0 item without force leaves its text unmarked.
  if (level != 0 || force) MarkLinkText(text, static_cast<int>(waiting.size()) - 1);
  return static_cast<int>(waiting.size());
}

void PDFOutlinesObject::MarkLinkText(std::string& text, int n) {
  text = "<LINK" + std::to_string(n) + ">" + text;
}

std::string& PDFOutlinesObject::ResolveLinkMarkers(std::string& text, int page) {
  // Only a marker that starts the text is ours: "<LINK", digits and ">".
  // A visitor name or title holding "<LINK" or ">" elsewhere stays whole.
  if (text.compare(0, 5, "<LINK") != 0) return text;
  size_t end = 5;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  // At least one digit and the closing ">" are required, so "<LINK>" and "<LINK12" come back
  // unchanged.
  if (end == 5 || end >= text.size() || text[end] != '>') return text;
  // The digits do not pick an item: one marker gives the page to all waiting items. For
  // "<LINK3>Hall" end is 6, so seven characters are erased and "Hall" remains.
  SetPendingLinksPage(page);
  text.erase(0, end + 1);
  return text;
}

void PDFOutlinesObject::SetPendingLinksPage(int page) {
  for (PDFLinkObject* item : waiting) PDFLinkObject::SetTargetPage(item, page);
}

// Empties only the list of pointers; the items themselves stay in the tree.
void PDFOutlinesObject::ClearPendingLinks() { waiting.clear(); }

std::string PDFOutlinesObject::FirstEntryText() const {
  return topLevel.empty() ? "-1" : std::to_string(topLevel.front()->objectNumber);
}

std::string PDFOutlinesObject::LastEntryText() const {
  return topLevel.empty() ? "-1" : std::to_string(topLevel.back()->objectNumber);
}

void PDFOutlinesObject::AppendBody(std::string& out) {
  // Only top-level items are counted: three of them with ten children each give 3.
  out += "<<\r/Count " + std::to_string(topLevel.size()) + "\r";
  // Without items there is nothing to point at.
  if (!topLevel.empty()) {
    out += "/First " + FirstEntryText() + " 0 R\r";
    out += "/Last " + LastEntryText() + " 0 R\r";
  }
  out += ">>\r";
}

namespace {

// Outline titles are PDF text strings (PDFDocEncoding), page text is
// WinAnsi: the two differ in 0x80-0xA0 and 0xAD.
std::string OutlineText(const std::string& text) {
  // PDFDocEncoding bytes of WinAnsi 0x80-0x9F; a code WinAnsi leaves unused
  // shows a bullet, as on the page.
  static constexpr unsigned char kHigh[32] = {
      0xA0, 0x80, 0x91, 0x86, 0x8C, 0x83, 0x81, 0x82, 0x1A, 0x8B, 0x97, 0x88, 0x96, 0x80, 0x99, 0x80,
      0x80, 0x8F, 0x90, 0x8D, 0x8E, 0x80, 0x85, 0x84, 0x1F, 0x92, 0x9D, 0x89, 0x9C, 0x80, 0x9E, 0x98};
  std::string out = text;
  for (char& ch : out) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the ranges below.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c < 0xA0)
      ch = static_cast<char>(kHigh[c - 0x80]);
    else if (c == 0xA0)
      ch = ' ';
    else if (c == 0xAD)
      ch = '-';
  }
  return out;
}

}  // namespace

// Returns the number of waiting items, 0 when the entry is ignored and -1 for a repeated level 2
// title. The title is taken from the text before a marker is put in front of it, so the marker
// never shows in the outline.
int PDFDocument::AddOutlineEntry(std::string& text, int level, bool force) {
  if (level != 0 && level != 2) {
    level = 1;
    // Once the flag is set, further level 1 entries are ignored until it is cleared elsewhere.
    if (levelOneOutlineFlag) return 0;
    levelOneOutlineFlag = 1;
  }
  if (!outlineRoot) {
    if (text.empty()) return 0;
    outlineRoot = CreateObject<PDFOutlinesObject>();
  }
  if (text.empty() && level == 0) return 0;
  std::string title = PDFFont::EscapeText(OutlineText(text));
  // Looks only at the newest level 2 item, so A, A gives one item while A, B, A gives three.
  // Stored titles are escaped, hence the comparison with the escaped form.
  if (level == 2 && !outlineRoot->topLevel.empty()) {
    PDFLinkObject* top = outlineRoot->topLevel.back();
    if (!top->children.empty() && !top->children.back()->children.empty() &&
        top->children.back()->children.back()->title == title)
      return -1;
  }
  // A level 0 entry that arrives while items are waiting makes no new item; it renames the first
  // waiting one instead.
  if (level != 0 || !outlineRoot->HasPendingLinks()) {
    PDFLinkToPageObject* action = CreateObject<PDFLinkToPageObject>();
    // SettleOutlineTargets uses this page when the action's own page is not in the page tree.
    action->fallbackPage = currentPage ? currentPage->objectNumber : -1;
    PDFLinkObject* item = CreateObject<PDFLinkObject>(action, title);
    return outlineRoot->AddPendingEntry(item, level, text, force);
  }
  outlineRoot->FirstPendingLink()->title = title;
  PDFOutlinesObject::MarkLinkText(text, outlineRoot->PendingLinkCount());
  return outlineRoot->PendingLinkCount();
}

// Clearing the marker turns a second call into a no-op. The waiting list stays filled until
// FinishPage empties it.
void PDFDocument::AssignPendingLinks(int page) {
  if (pendingLinkMarker.empty() || !outlineRoot) return;
  outlineRoot->SetPendingLinksPage(page);
  pendingLinkMarker.clear();
}

// The three nulls stand for left, top and zoom and tell the viewer to keep its current values.
std::string PageDestination(int pageObject) {
  return "[ " + std::to_string(pageObject) + " 0 R /XYZ null null null ]";
}

void PDFDocument::AddInternalLink(const std::string& linkText, const std::string& targetName) {
  auto* link = CreateObject<PDFAnnotInternalLinkObject>(linkText, targetName);
  // A target drawn already gives the link its page at once.
  auto drawn = drawnTargets.find(targetName);
  // Without a destination here or later, WritePages leaves the link out.
  if (drawn != drawnTargets.end()) link->SetDestination(PageDestination(drawn->second));
  internalLinks.push_back(link);
}

// The file action derives from PDFURIObject, so file links share the annotation class and the list
// of URI links, and WritePages treats both alike.
void PDFDocument::AddFileLink(const std::string& linkText, const std::string& file) {
  PDFURIObject* action = CreateObject<PDFFileActionObject>(linkText, file);
  uriLinks.push_back(CreateObject<PDFAnnotURILinkObject>(action));
}

void PDFDocument::AddURILink(const std::string& linkText, const std::string& uri) {
  PDFURIObject* action = CreateObject<PDFURIObject>(linkText, uri);
  auto* link = CreateObject<PDFAnnotURILinkObject>(action);
  uriLinks.push_back(link);
}

void PDFDocument::SettleOutlineTargets() {
  if (!outlineRoot || !pageTree || pageTree->kids.empty()) return;
  std::set<int> live;
  for (PDFPageObject* page : pageTree->kids) live.insert(page->objectNumber);
  int first = pageTree->kids.front()->objectNumber;
  // With pages 4 and 9 in the tree, an action with page -1 and fallback 9 gets 9; with fallback
  // 12, which is not in the tree, it gets 4, the first page.
  for (PDFBodyObject* object : objects) {
    auto* action = dynamic_cast<PDFLinkToPageObject*>(object);
    if (!action || live.count(action->pageNumber)) continue;
    action->pageNumber = live.count(action->fallbackPage) ? action->fallbackPage : first;
  }
}

void PDFDocument::WriteOutlines() {
  if (!outlineRoot) return;
  WriteObject(outlineRoot);
  for (PDFLinkObject* item : outlineRoot->topLevel) {
    WriteObject(item);
    if (item->action && item->action->pageNumber >= 0) WriteObject(item->action);
    byteCount = WriteOutlineTree(item, byteCount);
  }
}

// Writes each child before its own children, going down recursively; AddEntry's limit of three
// levels bounds the depth.
int64_t PDFDocument::WriteOutlineTree(PDFLinkObject* item, int64_t offset) {
  for (PDFLinkObject* child : item->children) {
    WriteObject(child);
    if (child->action && child->action->pageNumber >= 0) WriteObject(child->action);
    WriteOutlineTree(child, byteCount);
  }
  (void)offset;
  return byteCount;
}
