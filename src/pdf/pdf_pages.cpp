// PDFDocument: beginning, filling and finishing pages.
#include "pdf/pdf_document.h"

// Carries a page from its opening to the file. NewPage opens it, text and images collect per
// column, and EndPage either moves to the next column or calls FinishPage. FinishPage writes the
// content stream and the resources at once but only hangs the page object into the tree;
// WritePages writes that later, together with the annotations that have a place. The font objects
// and the graphics state are shared between pages and have their own write methods. currentPage is
// null while no page is open.
void PDFDocument::NewPage() {
  if (currentPage) return;
  ++pageCount;
  SetColumn(1);
  currentX = 0;
  currentY = static_cast<float>(pageSetup.PDFTopMargin);
  currentPage = CreateObject<PDFPageObject>(pageSetup.PDFCommentsOn, pageCount);
  WritePageNumber();
  PlaceBanner(GetColumnLeft(), currentY);
  // Taken after the page number and banner, so that any space they use up counts as the top of the
  // column for ColumnIsFresh.
  columnTop = currentY;
}

// Opens a page if none is open. currentY grows downwards and an exact fit counts: with a page
// height of 792, a bottom margin of 36 and currentY at 700, a height of 56 fits and 57 does not.
bool PDFDocument::FitsOnPage(int height) {
  if (!currentPage) NewPage();
  return currentPage && currentY + static_cast<float>(height) +
                                static_cast<float>(pageSetup.PDFBottomMargin) <=
                            static_cast<float>(pageSetup.PDFPageHeight);
}

bool PDFDocument::PageHasContent() const {
  return !columnText[0].empty() || !columnText[1].empty() || !pagePlacements.empty();
}

// The half unit of tolerance keeps small float differences from making an untouched column look
// used.
bool PDFDocument::ColumnIsFresh() const {
  return !ColumnHasContent() && currentY <= columnTop + 0.5f;
}

bool PDFDocument::ColumnHasContent() const {
  // Columns count from 1 and the text buffers from 0, so column 1 reads buffer 0 and higher
  // columns read buffer 1.
  bool content = !columnText[currentColumn > 1 ? 1 : 0].empty();
  for (const PDFImageSet& set : pagePlacements) content |= set.column == currentColumn;
  return content;
}

void PDFDocument::EndPage() {
  if (!currentPage) return;
  // The test covers the whole page, because an empty second column must not cost the text in the
  // first. A page with nothing on it stays out of the tree.
  if (closing) {
    // At close a page with anything in any column is finished.
    if (PageHasContent()) FinishPage();
    return;
  }
  if (!ColumnHasContent()) return;  // an empty column neither switches nor ends the page
  // With two columns, the first call switches to column 2 and the next one with content there
  // finishes the page.
  if (currentColumn < pageSetup.column_count) {
    SetColumn(currentColumn + 1);
    currentY = static_cast<float>(pageSetup.PDFTopMargin);
    currentX = GetColumnLeft();
    WritePageNumber();
    PlaceBanner(GetColumnLeft(), currentY);
    columnTop = currentY;
    return;
  }
  FinishPage();
}

void PDFDocument::FinishPage() {
  if (!currentPage) return;
  // Items still waiting lose their chance of a marker here; SettleOutlineTargets can still give
  // them their fallback page.
  if (outlineRoot) outlineRoot->ClearPendingLinks();
  closing = 0;
  CreateContent();
  // Has to run before WriteResources, which clears the icon placements and moves the page's images
  // away.
  WriteContent();
  CreateResources();
  CreateFonts();
  CreateExtGState();
  WriteResources();
  AddPageToTree();
  currentPage = nullptr;
}

void PDFDocument::CreateContent() {
  currentContent = CreateObject<PDFDataContentObject>(pageSetup.PDFCommentsOn, pageCount);
  currentContent->compress = pageSetup.PDFCompression != 0;
}

void PDFDocument::WriteContent() {
  if (!currentContent) return;
  std::string& content = currentContent->content;
  for (int c = 1; c <= currentColumn; ++c) {
    content += pageNumberText[c - 1];  // before the column's banner
    const std::string& banner = bannerPlacement[c - 1];
    if (!banner.empty() && !bannerDrawText.empty()) {
      content += banner;
      content += bannerDrawText;
    }
    for (PDFImageSet* set : iconSets)
      if (set && !set->placement.empty()) {
        content += set->placement;
        content += set->draw;
      }
    // Images go into the content ahead of the text that BuildStream adds, so the text is painted
    // over them.
    for (const PDFImageSet& set : pagePlacements)
      if (set.column == c) {
        content += set.placement;
        content += set.draw;
      }
  }
  currentContent->BuildStream(columnText[0], columnText[1]);
  WriteObject(currentContent);
  currentContent->dictionary.clear();
  currentContent->content.clear();
  // PageHasContent and ColumnHasContent read these buffers, so text left here would count as
  // content of the next page.
  columnText[0].clear();
  columnText[1].clear();
}

void PDFDocument::CreateResources() { currentResources = CreateObject<PDFResourcesObject>(); }

void PDFDocument::CreateFonts() {
  // The font objects are made once, and later pages reuse the collected fontRefs. A set
  // regularFont marks that this has happened.
  if (!regularFont) {
    const char* family = pageSetup.PDFFont == 1 ? "Helvetica" : "Times";
    for (const auto& [suffix, style] : font->styles) {
      std::string name = font->GetFontName() + suffix;
      PDFFontObject* f = CreateObject<PDFFontObject>(name, family, style);
      switch (style) {
        case 0: regularFont = f; break;
        case 1: boldFont = f; break;
        case 2: italicFont = f; break;
        default: boldItalicFont = f; break;
      }
      fontRefs.push_back({name, f->objectNumber});
    }
  }
  if (currentResources) currentResources->fonts = fontRefs;
}

void PDFDocument::CreateExtGState() {
  // One graphics state serves the whole document; each page's resources only refer to its number.
  if (!graphicsState) graphicsState = CreateObject<PDFExtGState>();
  if (currentResources) currentResources->graphicsStateNumber = graphicsState->objectNumber;
}

namespace {

void AddImageRef(PDFResourcesObject* resources, const PDFImageSet& set) {
  if (!set.image) return;
  for (const PDFImageRef& ref : resources->images)
    if (ref.imageNumber == set.image->objectNumber) return;  // one name per image
  resources->images.push_back({set.image->resourceName, set.image->objectNumber,
                               set.colourSpace ? set.colourSpace->objectNumber : -1});
}

}  // namespace

void PDFDocument::WriteResources() {
  if (!currentResources) return;
  if (bannerSet.image) AddImageRef(currentResources, bannerSet);
  // A non-empty placement means the icon was used on this page. Clearing it afterwards keeps the
  // icon out of the next page's resources unless it is placed again.
  for (PDFImageSet* set : iconSets)
    if (set && !set->placement.empty()) {
      AddImageRef(currentResources, *set);
      set->placement.clear();
    }
  for (PDFImageSet& set : pagePlacements) {
    AddImageRef(currentResources, set);
    // The move comes after AddImageRef, which still needs the set's image and colour space.
    placedImages.push_back(std::move(set));
  }
  pagePlacements.clear();
  WriteObject(currentResources);
}

void PDFDocument::CreatePageTree() {
  pageTree = CreateObject<PDFPagesListObject>(pageSetup.PDFPageWidth, pageSetup.PDFPageHeight);
}

void PDFDocument::AddPageToTree() {
  if (!currentPage) return;
  if (!pageTree) CreatePageTree();
  currentPage->contentsNumber = currentContent ? currentContent->objectNumber : -1;
  currentPage->resourcesNumber = currentResources ? currentResources->objectNumber : -1;
  currentPage->parentNumber = pageTree->objectNumber;
  // The order in which pages are finished is the order of the kids, and SettleOutlineTargets takes
  // the front one as the first page.
  pageTree->kids.push_back(currentPage);
}

void PDFDocument::WriteExtGState() {
  // The flag keeps repeated calls from writing the object twice.
  if (!graphicsState || graphicsStateWritten) return;
  graphicsStateWritten = true;
  WriteObject(graphicsState);
}

void PDFDocument::WriteFonts() {
  PDFFontObject* byStyle[4] = {regularFont, boldFont, italicFont, boldItalicFont};
  for (const auto& entry : font->styles) {
    int style = entry.second;
    PDFFontObject* f = style >= 0 && style < 4 ? byStyle[style] : nullptr;
    if (!f) continue;
    // The encoding number is filled in just before writing, so the encoding object has to exist by
    // then; otherwise it stays -1.
    f->encodingNumber = encoding ? encoding->objectNumber : -1;
    WriteObject(f);
  }
}

void PDFDocument::WritePages() {
  if (!pageTree) return;
  for (PDFPageObject* page : pageTree->kids) {
    std::vector<PDFAnnotObject*> placed;
    for (PDFAnnotObject* annotation : page->annotations) {
      // Only annotations that were given their place on the page.
      auto* internal = dynamic_cast<PDFAnnotInternalLinkObject*>(annotation);
      // An internal link whose target was never drawn is left out: every
      // link leads somewhere.
      bool hasRect = internal ? !internal->rect.empty() && !internal->destination.empty()
                              : (annotation->uri && !annotation->uri->rect.empty());
      if (!hasRect) continue;
      // An offset of -1 marks an object not yet written. The check keeps an annotation, or an
      // action shared by several, from being written twice.
      if (annotation->byteOffset < 0) {
        if (annotation->uri && annotation->uri->byteOffset < 0) WriteObject(annotation->uri);
        WriteObject(annotation);
      }
      placed.push_back(annotation);
    }
    // The reduced list must be in place before the page is written, so that the page does not
    // refer to annotations that were left out.
    page->annotations = placed;
    WriteObject(page);
  }
}

void PDFDocument::WritePageTree() {
  if (pageTree) WriteObject(pageTree);
}
