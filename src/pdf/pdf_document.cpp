// PDFDocument: opening, closing and the writing of objects, cross-reference
// table and trailer.
#include <cerrno>
#include <cstring>

#include "pdf/pdf_document.h"

const char kPDFFileIdentifier[] = "7c3e9a51d20b48f6a1e5c9d3b7f40e2a";

// The length is given outright: 9 bytes of version line, then '%', four bytes above 0x7F and a
// line end make 15. Such high bytes mark the PDF as binary for file-transfer tools.
std::string BuildPDFHeader() {
  return std::string("%PDF-1.3\r%\xE2\xE3\xCF\xD3\r", 15);
}

// The order matters: the scaled data size is read from the style just copied, the font is built
// for that size, and the cell margin is half the font's leading (12 would give 6).
PDFDocument::PDFDocument(PDFPageSetup setup, PDFTableStyle style)
    : pageSetup(DefaultPDFPageSetup()), tableStyle() {
  pageSetup = setup;
  tableStyle = style;
  int dataSize = ScaledDataSize();
  if (pageSetup.PDFFont == 1)
    font = std::make_unique<PDFHelveticaFont>("Helvetica", dataSize, 4);
  else
    font = std::make_unique<PDFTimesNewRomanFont>("TNRoman", dataSize, 4);
  tableStyle.cell_margin = font->GetLeadingForSize(dataSize) / 2.0f;
  InitTableLayout();
  Reset();
}

// Finishes a document still open, but its result is lost, so call Close first to learn of write
// errors. Without an open file Close does nothing, hence the explicit clean-up.
PDFDocument::~PDFDocument() {
  Close();
  for (PDFImageSet*& set : iconSets) {
    delete set;
    set = nullptr;
  }
  DeleteAllObjects();
}

// Readies the object for another Open by dropping what belongs to one document. It forgets the
// file without closing it, so Close must fclose first; errorText is not cleared here, which lets
// callers read the error after Close.
void PDFDocument::Reset() {
  ResetTextFlow();
  pageBreakPending = 0;
  file = nullptr;
  writeFailed = false;
  pageCount = 0;
  SetColumn(1);
  xrefOffset = 0;
  byteCount = 0;
  lastObjectNumber = 0;
  closing = 0;
  currentX = 0;
  currentY = 0;
  levelOneOutlineFlag = 0;
  DeleteAllObjects();
  currentPage = nullptr;
  currentContent = nullptr;
  currentResources = nullptr;
  graphicsState = nullptr;
  graphicsStateWritten = false;
  pageTree = nullptr;
  catalog = nullptr;
  outlineRoot = nullptr;
  info = nullptr;
  regularFont = boldItalicFont = boldFont = italicFont = nullptr;
  encoding = nullptr;
  halftone = nullptr;
  bannerSet = PDFImageSet();
  // The icon sets and the waiting links refer to objects of the document
  // just deleted; they must not reach the next one.
  for (PDFImageSet*& set : iconSets) {
    delete set;
    set = nullptr;
  }
  uriLinks.clear();
  internalLinks.clear();
  tableTargetNames.clear();
  drawnTargets.clear();
  pagePlacements.clear();
  placedImages.clear();
  writeBuffer.clear();
  writeBuffer.reserve(5120);
  columnText[0].clear();
  columnText[1].clear();
  bannerDrawText.clear();
  captionText.clear();
  bannerHeight = 0;
  outlineText.clear();
  fontRefs.clear();
}

void PDFDocument::DeleteAllObjects() {
  while (!objects.empty()) {
    delete objects.back();
    objects.pop_back();
  }
}

// With `given` set nothing is opened and the path only names the document in messages; Close still
// closes that file.
int PDFDocument::Open(const char* filePath, FILE* given) {
  path = filePath ? filePath : "";
  errorText.clear();
  FILE* f = given;
  if (!f) f = std::fopen(path.c_str(), "wb");
  if (!f) {
    errorText = "cannot open " + path + ": " + std::strerror(errno);
    return 0;
  }
  file = f;
  WriteHeader();
  return 1;
}

void PDFDocument::WriteHeader() {
  if (!file) return;
  writeBuffer = BuildPDFHeader();
  WriteText(writeBuffer);
  // Index 0 must hold object 0, the head of the free list, because WriteXref takes a position in
  // objects as the object number.
  PDFBodyObject* head = new PDFBodyObject(0, 65535, 'f');
  head->byteOffset = 0;
  objects.push_back(head);
}

void PDFDocument::WriteBytes(const void* data, size_t length) {
  if (!file || length == 0) return;
  size_t written = std::fwrite(data, 1, length, file);
  if (written != length) writeFailed = true;
  // Object offsets come from this count, not from the file position; right after the header it is
  // 15.
  byteCount += static_cast<int64_t>(written);
}

void PDFDocument::WriteObject(PDFBodyObject* object) {
  if (!object) return;
  object->byteOffset = byteCount;
  writeBuffer = object->Write();
  WriteText(writeBuffer);
  object->finished.clear();
}

int PDFDocument::Close() {
  if (!file) return 0;
  closing = 1;
  EndPage();
  closing = 0;
  bool noPageFinished = !pageTree || pageTree->kids.empty();
  if (noPageFinished) {
    // A document always has a page, even when nothing was written to it.
    NewPage();
    FinishPage();
  }
  // A page still open here has nothing on it: it stays out of the page
  // tree and its number gets a free entry, so nothing is renumbered.
  currentPage = nullptr;
  WriteBody();
  // Buffered data may fail only when fclose flushes it, so both results count; they are gathered
  // before Reset clears writeFailed.
  bool failed = writeFailed || std::ferror(file);
  if (std::fclose(file) != 0) failed = true;
  file = nullptr;
  if (failed && errorText.empty()) errorText = "cannot write " + path + ": " + std::strerror(errno);
  Reset();
  return failed ? 0 : 1;
}

// A PDF reference needs only a number, so objects may refer forward: the encoding is created
// before the fonts and written after them. The cross-reference table must follow the last object,
// when the offsets are known, and the trailer needs the table's own offset.
void PDFDocument::WriteBody() {
  if (bannerSet.image) WriteImageSet(bannerSet);
  for (PDFImageSet& set : placedImages) WriteImageSet(set);
  for (PDFImageSet* set : iconSets)
    if (set) WriteImageSet(*set);
  halftone = CreateObject<PDFHalftone>();
  WriteObject(halftone);
  WriteExtGState();
  encoding = CreateObject<PDFEncodingObject>();
  WriteFonts();
  WriteObject(encoding);
  SettleOutlineTargets();
  WritePages();
  WritePageTree();
  // -1 means no outline; an outline root left unwritten then becomes a free entry in the table.
  int outlines = outlineRoot && pageTree ? outlineRoot->objectNumber : -1;
  catalog = CreateObject<PDFCatelogObject>(pageTree ? pageTree->objectNumber : -1, outlines);
  catalog->language = documentLanguage;
  WriteObject(catalog);
  if (outlines >= 0) WriteOutlines();
  info = CreateObject<PDFInfoObject>(documentTitle);
  WriteObject(info);
  WriteXref();
  WriteTrailer();
}

void PDFDocument::WriteImageSet(PDFImageSet& set) {
  if (!set.image) return;
  PDFImageObject* image = set.image;
  // A negative offset marks an object not yet written, so an image shared by several sets goes out
  // once.
  if (image->byteOffset < 0) {
    std::string packed;
    // On success the packed copy replaces the raw samples; otherwise the raw branch below writes
    // them uncompressed.
    if (image->rawBytes && pageSetup.PDFCompression &&
        DeflateBytes(image->rawBytes.get(), static_cast<size_t>(image->rawLength), packed)) {
      image->rawBytes.reset();
      image->rawLength = 0;
      image->samples = std::move(packed);
      image->filter = "/FlateDecode";
    }
    if (image->rawBytes) {
      image->byteOffset = byteCount;
      writeBuffer = image->Write();  // ends after the stream keyword
      std::unique_ptr<unsigned char[]> raw = std::move(image->rawBytes);
      int64_t length = image->rawLength;
      image->rawLength = 0;
      WriteText(writeBuffer);
      image->finished.clear();
      WriteBytes(raw.get(), static_cast<size_t>(length));
      writeBuffer = "\rendstream\rendobj\r";
      WriteText(writeBuffer);
    } else {
      WriteObject(image);
    }
  }
  if (set.palette && set.palette->byteOffset < 0) WriteObject(set.palette);
  if (set.colourSpace && set.colourSpace->byteOffset < 0) WriteObject(set.colourSpace);
}

void PDFDocument::WriteXref() {
  xrefOffset = byteCount;
  WriteBytes("xref\r0 ", 7);
  writeBuffer = std::to_string(objects.size()) + "\r";
  WriteText(writeBuffer);
  // Objects never written (or suppressed) are free: a chain from object 0
  // through each of them, ending at 0.
  std::vector<size_t> freeObjects;
  for (size_t i = 1; i < objects.size(); ++i)
    if (objects[i]->byteOffset < 0 || objects[i]->suppressed) freeObjects.push_back(i);
  // With objects 2 and 4 free out of 0 to 5, entry 0 points to 2, 2 to 4 and 4 to 0; nextFree only
  // moves forward.
  size_t nextFree = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    bool isFree = i == 0 || objects[i]->byteOffset < 0 || objects[i]->suppressed;
    if (isFree) {
      while (nextFree < freeObjects.size() && freeObjects[nextFree] <= i) ++nextFree;
      int64_t next = nextFree < freeObjects.size() ? static_cast<int64_t>(freeObjects[nextFree]) : 0;
      writeBuffer = PDFXrefLine(next, i == 0 ? 65535 : 1, 'f');
    } else {
      writeBuffer = objects[i]->WriteXrefEntry();
    }
    WriteText(writeBuffer);
  }
}

void PDFDocument::WriteTrailer() {
  // /Size counts object 0 too, so it is one more than the highest object number.
  writeBuffer = "trailer\r<<\r/Size " + std::to_string(objects.size()) + "\r/Root " +
                std::to_string(catalog ? catalog->objectNumber : 0) + " 0 R\r";
  if (info) writeBuffer += "/Info " + std::to_string(info->objectNumber) + " 0 R\r";
  writeBuffer += std::string("/ID [<") + kPDFFileIdentifier + "><" + kPDFFileIdentifier + ">]\r";
  writeBuffer += ">>\rstartxref\r" + std::to_string(xrefOffset) + "\r%%EOF\r";
  WriteText(writeBuffer);
}

int PDFDocument::GetColumnWidth() const { return pageSetup.GetColumnWidth(); }

// The right margin serves as the gap between columns: margins of 36 and a width of 250 put column
// 2 at 36 + (36 + 250) = 322.
float PDFDocument::GetColumnLeft() const {
  if (pageSetup.column_count > 1 && currentColumn > 1)
    return static_cast<float>(pageSetup.PDFLeftMargin +
                              (currentColumn - 1) * (pageSetup.PDFRightMargin + GetColumnWidth()));
  return static_cast<float>(pageSetup.PDFLeftMargin);
}

// There are at most two columns: 5 becomes 2, while 1 and below pass unchanged and count as the
// first column in GetColumnLeft.
void PDFDocument::SetColumn(int n) { currentColumn = n > 1 ? 2 : n; }

int PDFDocument::ScaledTitleSize() const {
  return ScalePDFTextSize(tableStyle.PDFTitleSize, tableStyle.scale_divisor);
}

int PDFDocument::ScaledHeadingSize() const {
  return ScalePDFTextSize(tableStyle.PDFColHeadingSize, tableStyle.scale_divisor);
}

int PDFDocument::ScaledDataSize() const {
  return ScalePDFTextSize(tableStyle.PDFDataSize, tableStyle.scale_divisor);
}
