// The PDF document writer: owns every object of one PDF 1.3 document,
// numbers them, collects each page's content column by column, writes a
// page's content and resources as the page ends and everything else, the
// cross-reference table and the trailer when the document is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_font.h"
#include "pdf/pdf_objects.h"
#include "settings/pdf_records.h"
#include "pdf/pdf_table_layout.h"
#include "pdf/pdf_text_block.h"

struct PDFHelpCardText;

// An image placed on pages: its objects and how it is drawn.
struct PDFImageSet {
  PDFImageObject* image = nullptr;
  PDFASCII85DecodeObject* palette = nullptr;
  PDFColorSpaceObject* colourSpace = nullptr;
  int column = 1;
  std::string placement;  // "q\r" and the transform
  std::string draw;       // "/name Do\r" "Q\r"
};

// The 15 header bytes: "%PDF-1.3", CR, a comment of four high bytes, CR.
std::string BuildPDFHeader();

// The fixed file identifier of the trailer, 32 lower-case hex digits.
extern const char kPDFFileIdentifier[];

// The /Dest array of the top of a page object.
std::string PageDestination(int pageObject);

class PDFDocument {
 public:
  PDFDocument(PDFPageSetup setup, PDFTableStyle style);
  ~PDFDocument();
  PDFDocument(const PDFDocument&) = delete;
  PDFDocument& operator=(const PDFDocument&) = delete;

  // 1 when a document is open, 0 when the file cannot be opened. A given
  // FILE is used (and closed by Close) instead of opening `path`.
  int Open(const char* path, FILE* file = nullptr);
  // Finishes the document; 0 when none is open or a write failed.
  int Close();

  // Column geometry and scaled sizes.
  int GetColumnWidth() const;
  float GetColumnLeft() const;
  void SetColumn(int n);
  int ScaledTitleSize() const;
  int ScaledHeadingSize() const;
  int ScaledDataSize() const;

  // Pages.
  void NewPage();
  bool FitsOnPage(int height);
  void EndPage();
  // Writes the open page's content and resources and adds it to the tree.
  void FinishPage();
  // The open page has text or an image in any column.
  bool PageHasContent() const;
  // The current column has text or an image.
  bool ColumnHasContent() const;
  // Nothing is in the current column and nothing moved down its top.
  bool ColumnIsFresh() const;

  // Outlines and links.
  int AddOutlineEntry(std::string& text, int level, bool force);
  void AssignPendingLinks(int page);
  void AddInternalLink(const std::string& linkText, const std::string& targetName);
  void AddURILink(const std::string& linkText, const std::string& uri);
  // A link to another PDF file, given relative to this document.
  void AddFileLink(const std::string& linkText, const std::string& file);

  // Page decorations of the text flow and page images.
  void WritePageNumber();
  void PlaceBanner(float x, float y);

  // Text flow, images, tables and help cards.
  void AppendContent(const std::string& text, int column = 0);
  void AddHeadingLine(const std::string& text);
  void AddLabelValueLine(const std::string& label, const std::string* value);
  void AddSubHeadingLine(const std::string& text);
  void WriteTextLines(PDFTextLineList& lines, int startY, int16_t centre);
  void AddPageTitleLines(const std::string& title);
  void WriteTextSection(const PDFHelpCardText& card, int tableWanted, int graphWanted);
  void MoveToNextColumn();
  void ResetTextFlow();
  PDFImageSet* CreateIconImage(const std::string& path);
  PDFImageSet& CreateGraphImage(const std::string& path);
  PDFImageSet& CreateBannerImage(const std::string& name);
  int LoadJpegIntoImage(const std::string& path, PDFImageSet* set);
  // An icon from a JPEG image in memory; null (and no object made) when it
  // does not decode.
  PDFImageSet* CreateJpegIconImage(const std::string& name, const unsigned char* bytes,
                                   size_t size);
  void WriteImagePlacement(std::string& text, float x, float y, float width, float height);
  void AddBuiltInBanner();
  // `readFrom`: where the image is to be read while it is not yet at `path`.
  int PlaceGraphImage(const std::string& path, const std::string& readFrom = std::string());
  void InitTableLayout();
  void WriteTable(int rowCount, const std::string& continuedBelow, const std::string& continuedAbove,
                  const std::string& reportTitle, int outlineLevel);
  void ResetTableLayout();
  void PlacePlotGraphics(const std::string& operators, int height);
  double MeasureDataText(const std::string& text);

  // Steps of the document writer.
  void WriteHeader();
  void Reset();
  void DeleteAllObjects();
  void WriteBody();
  void WriteImageSet(PDFImageSet& set);
  void WriteXref();
  void WriteTrailer();
  void WriteObject(PDFBodyObject* object);
  // Raw bytes to the file, counted in byteCount.
  void WriteBytes(const void* data, size_t length);
  void WriteText(const std::string& text) { WriteBytes(text.data(), text.size()); }

  // Object creation: the next number, appended to `objects`.
  template <typename T, typename... Args>
  T* CreateObject(Args&&... args) {
    T* object = new T(lastObjectNumber + 1, std::forward<Args>(args)...);
    ++lastObjectNumber;
    objects.push_back(object);
    return object;
  }

  void CreateContent();
  void WriteContent();
  void CreateResources();
  void CreateFonts();
  void CreateExtGState();
  void WriteResources();
  void AddPageToTree();
  void CreatePageTree();
  void WriteExtGState();
  void WriteFonts();
  void WritePages();
  void WritePageTree();
  void WriteOutlines();
  int64_t WriteOutlineTree(PDFLinkObject* item, int64_t offset);
  // The outline actions that never learned a live page point at the page
  // open when they were made, else at the first page.
  void SettleOutlineTargets();

  // Icon image sets of the report header (overview, graph, table).
  PDFImageSet* iconSets[3] = {nullptr, nullptr, nullptr};

  FILE* file = nullptr;
  bool writeFailed = false;
  std::string errorText;  // why Open or Close failed, naming the file
  std::string path;
  int lastObjectNumber = 0;
  int64_t byteCount = 0;
  int64_t xrefOffset = 0;
  PDFPageSetup pageSetup;
  PDFTableStyle tableStyle;
  int pageCount = 0;
  int closing = 0;
  int levelOneOutlineFlag = 0;  // set by the report writer, cleared by table passes
  std::vector<PDFBodyObject*> objects;
  PDFPageObject* currentPage = nullptr;
  PDFDataContentObject* currentContent = nullptr;
  PDFResourcesObject* currentResources = nullptr;
  PDFExtGState* graphicsState = nullptr;
  bool graphicsStateWritten = false;
  PDFPagesListObject* pageTree = nullptr;
  PDFCatelogObject* catalog = nullptr;
  PDFOutlinesObject* outlineRoot = nullptr;
  PDFInfoObject* info = nullptr;
  PDFFontObject* regularFont = nullptr;
  PDFFontObject* boldItalicFont = nullptr;
  PDFFontObject* boldFont = nullptr;
  PDFFontObject* italicFont = nullptr;
  PDFEncodingObject* encoding = nullptr;
  PDFHalftone* halftone = nullptr;
  PDFImageSet bannerSet;
  std::vector<PDFFontRef> fontRefs;
  std::vector<PDFImageSet> pagePlacements;
  std::vector<PDFImageSet> placedImages;
  std::string writeBuffer;
  std::string columnText[2];
  std::string bannerDrawText;
  std::string bannerPlacement[2];
  int bannerHeight = 0;
  bool bannerWarned = false;  // a banner file that cannot be used is told once
  std::string captionText;
  std::string outlineText;
  std::string pendingLinkMarker;
  std::vector<PDFAnnotObject*> uriLinks;
  std::vector<PDFAnnotObject*> internalLinks;
  // Further names the next table answers to as a link target (a report's
  // file name, an anchor "#n"); the names of drawn tables and their pages.
  std::vector<std::string> tableTargetNames;
  std::map<std::string, int> drawnTargets;
  std::unique_ptr<PDFFont> font;
  std::string documentTitle;
  std::string documentLanguage;  // the catalogue's /Lang, e.g. "en"
  int pageBreakPending = 0;
  int suppressTableOutline = 0;
  float currentX = 0;
  float currentY = 0;
  float columnTop = 0;  // where the current column's text begins
  int currentColumn = 1;
  PDFTextLineList textQueue;
  std::string pageNumberText[2];  // each column's page-number line
  std::unique_ptr<PDFTableLayout> tableLayout;
};

// The part of a path after its last '/'.
std::string BaseName(const std::string& path);
