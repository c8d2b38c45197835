// The objects of a PDF document. Each one knows its number, generation and
// byte offset and turns itself into the exact text written into the file
// and into its cross-reference line. Nothing here touches a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PDFBodyObject {
 public:
  PDFBodyObject(int number, int generation, char type);
  virtual ~PDFBodyObject();
  PDFBodyObject(const PDFBodyObject&) = delete;
  PDFBodyObject& operator=(const PDFBodyObject&) = delete;

  // Header, body and "endobj": the object as it goes into the file.
  virtual std::string Write();
  // The 20-byte cross-reference line; an object that was never written
  // (offset -1) gives a free entry, never a negative offset.
  virtual std::string WriteXrefEntry();

  // Appends the class's body (between the header and "endobj").
  virtual void AppendBody(std::string& out);
  // Appends the body to `finished`, behind "N G obj" when it is empty.
  void AppendHeaderAndBody();

  std::string dictionary;
  std::unique_ptr<unsigned char[]> rawBytes;  // image samples, written as they are
  int64_t rawLength = 0;
  int objectNumber;
  int generation;
  int64_t byteOffset = -1;
  char xrefType;
  std::string finished;
  bool suppressed = false;
};

// A PDF name (without the slash) for any text: whitespace, delimiters,
// "#" and bytes outside 33-126 are written as #xx. Resource names built
// from file names go through it wherever they are written.
std::string EscapePDFName(const std::string& name);

// The fixed-width cross-reference lines.
std::string PDFXrefLine(int64_t offset, int generation, char type);

// zlib's deflate of `size` bytes into `out`; false (and `out` empty) when
// zlib fails.
bool DeflateBytes(const void* data, size_t size, std::string& out);

class PDFDataContentObject : public PDFBodyObject {
 public:
  PDFDataContentObject(int number, int commentsOn, int physicalPage);
  void AppendBody(std::string& out) override;
  // The stream: content text, then the operators of column 1 and column 2.
  void BuildStream(const std::string& column1, const std::string& column2);

  std::string content;
  int commentsOn;
  int physicalPage;
  bool compress = false;  // Flate-encode the stream
};

struct PDFImageRef {
  std::string name;
  int imageNumber;
  int colourSpaceNumber;  // -1: DeviceRGB, no colour space object
};

struct PDFFontRef {
  std::string name;
  int number;
};

class PDFResourcesObject : public PDFBodyObject {
 public:
  explicit PDFResourcesObject(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;

  int graphicsStateNumber = -1;
  std::vector<PDFImageRef> images;
  std::vector<PDFFontRef> fonts;
};

class PDFAnnotObject;

class PDFPageObject : public PDFBodyObject {
 public:
  PDFPageObject(int number, int commentsOn, int physicalPage);
  void AppendBody(std::string& out) override;
  void AddAnnotation(PDFAnnotObject* annotation);
  // "[ n 0 R ... ]\n"; empties the annotation list.
  std::string WriteAnnotsArray();

  std::vector<PDFAnnotObject*> annotations;
  int parentNumber = -1;
  int resourcesNumber = -1;
  int contentsNumber = -1;
  int commentsOn;
  int physicalPage;
};

class PDFPagesListObject : public PDFBodyObject {
 public:
  PDFPagesListObject(int number, int width, int height);
  void AppendBody(std::string& out) override;
  std::string WriteKids() const;

  std::vector<PDFPageObject*> kids;
  int mediaWidth;
  int mediaHeight;
};

class PDFFontObject : public PDFBodyObject {
 public:
  PDFFontObject(int number, const std::string& resourceName, const std::string& family, int style);
  void AppendBody(std::string& out) override;

  int encodingNumber = -1;
  std::string resourceName;
  std::string family;  // "Times" or "Helvetica"
  int style;           // bit 0 bold, bit 1 italic
};

class PDFExtGState : public PDFBodyObject {
 public:
  explicit PDFExtGState(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;
};

class PDFEncodingObject : public PDFBodyObject {
 public:
  explicit PDFEncodingObject(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;
};

class PDFHalftone : public PDFBodyObject {
 public:
  explicit PDFHalftone(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;
};

class PDFCatelogObject : public PDFBodyObject {
 public:
  PDFCatelogObject(int number, int pagesNumber, int outlinesNumber);
  void AppendBody(std::string& out) override;

  int pagesNumber;
  int outlinesNumber;
  std::string language;  // the /Lang tag; none when empty
};

class PDFInfoObject : public PDFBodyObject {
 public:
  PDFInfoObject(int number, const std::string& title);
  void AppendBody(std::string& out) override;

  std::string title;  // as it stands; escaped when written
};

// "D:YYYYMMDDHHmmSS" of the current local time.
std::string PDFDateNow();

class PDFLinkToPageObject : public PDFBodyObject {
 public:
  explicit PDFLinkToPageObject(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;

  int pageNumber = -1;      // the page the item leads to, -1 until known
  int fallbackPage = -1;    // the page open when the item was made
};

class PDFLinkObject : public PDFBodyObject {
 public:
  PDFLinkObject(int number, PDFLinkToPageObject* action, const std::string& title);
  void AppendBody(std::string& out) override;
  static void SetTargetPage(PDFLinkObject* item, int page);

  PDFLinkToPageObject* action;
  std::vector<PDFLinkObject*> children;
  std::string title;  // already escaped
  std::string destination;
  int parentNumber = -1;
  int previousNumber = -1;
  int nextNumber = -1;
};

class PDFOutlinesObject : public PDFBodyObject {
 public:
  explicit PDFOutlinesObject(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;

  // Hangs the item into the tree at level 0-2. An item whose parent level
  // was never opened moves up a level. Returns the level used, -1 for a
  // level outside 0-2 (the item is not linked).
  int AddEntry(PDFLinkObject* item, int level);
  int AddPendingEntry(PDFLinkObject* item, int level, std::string& text, bool force);
  static void MarkLinkText(std::string& text, int n);
  std::string& ResolveLinkMarkers(std::string& text, int page);
  void SetPendingLinksPage(int page);
  void ClearPendingLinks();
  bool HasPendingLinks() const { return !waiting.empty(); }
  PDFLinkObject* FirstPendingLink() const { return waiting.empty() ? nullptr : waiting.front(); }
  int PendingLinkCount() const { return static_cast<int>(waiting.size()); }
  std::string FirstEntryText() const;
  std::string LastEntryText() const;

  std::vector<PDFLinkObject*> waiting;
  std::vector<PDFLinkObject*> topLevel;
};

class PDFURIObject;

class PDFAnnotObject : public PDFBodyObject {
 public:
  explicit PDFAnnotObject(int number) : PDFBodyObject(number, 0, 'n') {}
  std::string Write() override;
  virtual std::string GetLinkText() const { return ""; }
  virtual std::string GetTargetName() const { return ""; }
  virtual void SetRect(const std::string&) {}
  virtual void SetDestination(const std::string&) {}

  PDFURIObject* uri = nullptr;
};

class PDFAnnotInternalLinkObject : public PDFAnnotObject {
 public:
  PDFAnnotInternalLinkObject(int number, const std::string& linkText, const std::string& targetName);
  std::string Write() override { return PDFBodyObject::Write(); }
  void AppendBody(std::string& out) override;
  std::string GetLinkText() const override { return linkText; }
  std::string GetTargetName() const override { return targetName; }
  void SetRect(const std::string& r) override { rect = r; }
  void SetDestination(const std::string& d) override { destination = d; }

  std::string linkText;
  std::string targetName;
  std::string destination;
  std::string rect;
};

// The address of a URI action as written: percent-encoded ASCII.
std::string PDFURIText(const std::string& uri);

class PDFURIObject : public PDFBodyObject {
 public:
  PDFURIObject(int number, const std::string& linkText, const std::string& uri);
  void AppendBody(std::string& out) override;

  std::string linkText;
  std::string rect;
  std::string uri;  // as it stands; escaped when written
};

// Opens another PDF file (a path relative to this one) at its first page.
class PDFFileActionObject : public PDFURIObject {
 public:
  using PDFURIObject::PDFURIObject;
  void AppendBody(std::string& out) override;
};

class PDFAnnotURILinkObject : public PDFAnnotObject {
 public:
  PDFAnnotURILinkObject(int number, PDFURIObject* action);
  std::string Write() override { return PDFBodyObject::Write(); }
  void AppendBody(std::string& out) override;
  std::string GetLinkText() const override { return uri ? uri->linkText : ""; }
  void SetRect(const std::string& r) override {
    if (uri) uri->rect = r;
  }
};

class PDFImageObject : public PDFBodyObject {
 public:
  PDFImageObject(int number, const std::string& resourceName);
  // With raw samples the text stops after "stream\r\n": the writer adds
  // the samples and the end of the stream.
  std::string Write() override;
  void AppendBody(std::string& out) override;

  std::string samples;
  std::string resourceName;
  int colourSpaceNumber = -1;  // -1: DeviceRGB
  int width = 0;
  int height = 0;
  int bitsPerComponent = 8;
  std::string filter;  // empty: no /Filter
};

class PDFASCII85DecodeObject : public PDFBodyObject {
 public:
  explicit PDFASCII85DecodeObject(int number) : PDFBodyObject(number, 0, 'n') {}
  void AppendBody(std::string& out) override;

  std::string data;
};

class PDFColorSpaceObject : public PDFBodyObject {
 public:
  PDFColorSpaceObject(int number, int paletteNumber)
      : PDFBodyObject(number, 0, 'n'), paletteNumber(paletteNumber) {}
  void AppendBody(std::string& out) override;

  int paletteNumber;
};
