/*
 * Produces the text of the objects that make up a PDF file. PDFBodyObject::Write puts the object
 * header and "endobj" around what a class's AppendBody adds, and WriteXrefEntry gives the matching
 * line of the cross-reference table. Objects refer to each other by number, so these numbers, and
 * the fields a body prints, must be set before writing. Write appends to text kept in the object,
 * so an object is to be written once. Images with raw samples are the exception to the framing:
 * their stream is left open for the writer to finish.
 */
#include "pdf/pdf_objects.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <zlib.h>

#include "common/status.h"
#include "common/system.h"
#include "pdf/pdf_font.h"

namespace {

void AppendInt(std::string& out, int64_t v) { out += std::to_string(v); }

// The key brings its own slash and trailing blank: "/Parent " with 5 gives "/Parent 5 0 R". The
// generation is fixed at 0, which is also what the constructors here pass to the base class.
void AppendRef(std::string& out, const char* key, int number) {
  out += key;
  AppendInt(out, number);
  out += " 0 R\r";
}

// Streams start with CR LF after the keyword and end with an end-of-line
// that /Length does not count.
const char kStreamStart[] = "stream\r\n";
const char kStreamEnd[] = "\rendstream\r";

}  // namespace

// Escapes a name without its leading slash, so "my chart" becomes "my#20chart". "#" is itself
// escaped, so a name must pass through here just once: a second pass would turn "#20" into
// "#2320".
std::string EscapePDFName(const std::string& name) {
  static const char kDelimiters[] = "()<>[]{}/%#";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 33 || c > 126 || std::strchr(kDelimiters, ch)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "#%02X", static_cast<unsigned>(c));
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

// An entry must be exactly 20 bytes long, because readers find it by its position: ten digits,
// five digits, the type, two separating blanks, and a blank with CR at the end. Offset 17 gives
// "0000000017 00000 n" and that ending.
std::string PDFXrefLine(int64_t offset, int generation, char type) {
  char line[32];
  std::snprintf(line, sizeof line, "%010" PRId64 " %05d %c \r", offset, generation, type);
  return line;
}

// Packs in the zlib format that /FlateDecode expects. On failure it returns false and leaves `out`
// empty.
bool DeflateBytes(const void* data, size_t size, std::string& out) {
  out.clear();
  // `length` first holds the worst-case size as room for compress2, which replaces it with the
  // size really used; the last resize cuts the rest off.
  uLongf length = compressBound(static_cast<uLong>(size));
  out.resize(length);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                static_cast<const Bytef*>(data), static_cast<uLong>(size),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    out.clear();
    return false;
  }
  out.resize(length);
  return true;
}

PDFBodyObject::PDFBodyObject(int number, int gen, char type)
    : objectNumber(number), generation(gen), xrefType(type) {
  finished.reserve(5120);
}

PDFBodyObject::~PDFBodyObject() = default;

void PDFBodyObject::AppendHeaderAndBody() {
  // The header, such as "12 0 obj", is written only while `finished` is empty; the body is
  // appended on every call.
  if (finished.empty()) {
    AppendInt(finished, objectNumber);
    finished += ' ';
    AppendInt(finished, generation);
    finished += " obj\r";
  }
  AppendBody(finished);
}

std::string PDFBodyObject::Write() {
  AppendHeaderAndBody();
  finished += "endobj\r";
  // A suppressed object is still built, but gives no text to the file.
  if (suppressed) return "";
  return finished;
}

std::string PDFBodyObject::WriteXrefEntry() {
  // A negative offset means the object has no place in the file, so its number is listed as free.
  if (byteOffset < 0) return PDFXrefLine(0, 1, 'f');
  return PDFXrefLine(byteOffset, generation, xrefType);
}

void PDFBodyObject::AppendBody(std::string& out) { out += dictionary; }

PDFDataContentObject::PDFDataContentObject(int number, int comments, int page)
    : PDFBodyObject(number, 0, 'n'), commentsOn(comments), physicalPage(page) {}

// Builds the whole body, dictionary and stream, into `dictionary`, which AppendBody merely copies.
// It must therefore run before Write, once the page content is complete. The stream holds the
// common content, then column 1, then column 2. A second call starts afresh.
void PDFDataContentObject::BuildStream(const std::string& column1, const std::string& column2) {
  dictionary = "<<\r";
  if (commentsOn) {
    // A PDF comment runs to the end of the line, so the CR after the number is needed to keep it
    // from swallowing the next entry.
    dictionary += "% Contents Page Num: ";
    AppendInt(dictionary, physicalPage);
    dictionary += "\r";
  }
  std::string packed;
  if (compress) {
    std::string plain;
    plain.reserve(content.size() + column1.size() + column2.size());
    plain += content;
    plain += column1;
    plain += column2;
    // Whether or not packing works, `packed` ends up holding the bytes to be stored, so the length
    // below fits them. Only the /Filter entry depends on the success.
    if (DeflateBytes(plain.data(), plain.size(), packed)) dictionary += "/Filter /FlateDecode\r";
    else packed = std::move(plain);  // stored as it is, without a filter
  }
  dictionary += "/Length ";
  // Counts just the bytes between the stream keyword's line and the end-of-line before
  // "endstream". Uncompressed parts of 100, 40 and 0 bytes give 140.
  AppendInt(dictionary, static_cast<int64_t>(
                            compress ? packed.size()
                                     : content.size() + column1.size() + column2.size()));
  dictionary += "\r>>\r";
  dictionary += kStreamStart;
  if (compress) {
    dictionary += packed;
  } else {
    dictionary += content;
    dictionary += column1;
    dictionary += column2;
  }
  dictionary += kStreamEnd;
}

void PDFDataContentObject::AppendBody(std::string& out) { out += dictionary; }

void PDFResourcesObject::AppendBody(std::string& out) {
  out += "<<\r";
  out += images.empty() ? "/ProcSet [/PDF /Text ]\r" : "/ProcSet [/PDF /Text /ImageC /ImageI]\r";
  out += "/Font <<";
  for (const PDFFontRef& f : fonts) {
    out += " /" + EscapePDFName(f.name) + " ";
    AppendInt(out, f.number);
    out += " 0 R";
  }
  out += " >>\r";
  if (!images.empty()) {
    out += "/XObject <<\r";
    for (const PDFImageRef& i : images) {
      out += std::string("/") + EscapePDFName(i.name) + " ";
      AppendInt(out, i.imageNumber);
      out += " 0 R\r";
    }
    out += ">>\r";
  }
  // GS1 is the name the page content selects with "/GS1 gs", so the two must stay the same.
  if (graphicsStateNumber >= 0) {
    out += "/ExtGState <<\r";
    AppendRef(out, "/GS1 ", graphicsStateNumber);
    out += ">>\r";
  }
  // One dictionary, one distinct name per indexed colour space.
  std::string spaces;
  // Counts only images that have a colour space object, so the names have no gaps: numbers -1, 14
  // and 17 give /CS1 for 14 and /CS2 for 17.
  int n = 0;
  for (const PDFImageRef& i : images) {
    if (i.colourSpaceNumber < 0) continue;
    std::string key = "/CS" + std::to_string(++n) + " ";
    AppendRef(spaces, key.c_str(), i.colourSpaceNumber);
  }
  if (!spaces.empty()) out += "/ColorSpace <<\r" + spaces + ">>\r";
  out += ">>\r";
}

PDFPageObject::PDFPageObject(int number, int comments, int page)
    : PDFBodyObject(number, 0, 'n'), commentsOn(comments), physicalPage(page) {}

// Keeps the pointer itself, so the annotation must live until the page is written. Null is
// ignored.
void PDFPageObject::AddAnnotation(PDFAnnotObject* annotation) {
  if (annotation) annotations.push_back(annotation);
}

// Empties the list as it writes, so a second call would give an empty array.
std::string PDFPageObject::WriteAnnotsArray() {
  std::string out = "[ ";
  for (size_t i = 0; i < annotations.size(); ++i) {
    AppendInt(out, annotations[i]->objectNumber);
    out += " 0 R ";
    // Breaks the line after the 11th, 21st, 31st reference and so on; to a reader the CR is only
    // white space.
    if (i + 1 == 11 || (i + 1 > 11 && (i + 1 - 11) % 10 == 0)) out += "\r";
  }
  out += "]\n";
  annotations.clear();
  return out;
}

void PDFPageObject::AppendBody(std::string& out) {
  out += "<<\r";
  if (commentsOn) {
    out += "% Phys Page Num: ";
    AppendInt(out, physicalPage);
    out += "\r";
  }
  out += "/Type /Page\r";
  AppendRef(out, "/Parent ", parentNumber);
  AppendRef(out, "/Resources ", resourcesNumber);
  AppendRef(out, "/Contents ", contentsNumber);
  if (!annotations.empty()) out += "/Annots " + WriteAnnotsArray();
  out += ">>\r";
}

PDFPagesListObject::PDFPagesListObject(int number, int width, int height)
    : PDFBodyObject(number, 0, 'n'), mediaWidth(width), mediaHeight(height) {}

// The order of `kids` is the order of the pages in the document. A new line starts before index
// 11, 21 and so on.
std::string PDFPagesListObject::WriteKids() const {
  std::string out = "/Kids [";
  for (size_t i = 0; i < kids.size(); ++i) {
    if (i > 0) {
      if (i == 11 || (i > 11 && (i - 11) % 10 == 0)) out += "\r";
      out += " ";
    }
    AppendInt(out, kids[i]->objectNumber);
    out += " 0 R";
  }
  out += "]\r";
  return out;
}

// /Count must be the number of pages below this node, so `kids` has to hold pages and not further
// lists. The pages write no /MediaBox of their own and inherit this one.
void PDFPagesListObject::AppendBody(std::string& out) {
  out += "<<\r/Type /Pages\r";
  out += WriteKids();
  out += "/Count ";
  AppendInt(out, static_cast<int64_t>(kids.size()));
  out += "\r/MediaBox [0 0 ";
  AppendInt(out, mediaWidth);
  out += " ";
  AppendInt(out, mediaHeight);
  out += "]\r>>\r";
}

PDFFontObject::PDFFontObject(int number, const std::string& name, const std::string& fam, int st)
    : PDFBodyObject(number, 0, 'n'), resourceName(name), family(fam), style(st) {}

void PDFFontObject::AppendBody(std::string& out) {
  static const char* const kTimes[] = {"-Roman", "-Bold", "-Italic", "-BoldItalic"};
  static const char* const kHelvetica[] = {"", "-Bold", "-Oblique", "-BoldOblique"};
  // The low two bits choose the suffix: 1 is bold, 2 italic, 3 both, and higher bits are dropped.
  // Style 2 gives "Helvetica-Oblique", but "Times-Italic" for the family "Times". Any family other
  // than Helvetica gets the Times suffixes, including "-Roman" for style 0.
  int s = style & 3;
  out += "<<\r/Type /Font\r/Subtype /Type1\r/Name /" + EscapePDFName(resourceName) + "\r";
  AppendRef(out, "/Encoding ", encodingNumber);
  out += "/BaseFont /" + family + (family == "Helvetica" ? kHelvetica[s] : kTimes[s]) + "\r>>\r";
}

void PDFExtGState::AppendBody(std::string& out) {
  out += "<<\r/Type /ExtGState\r/SA false\r/OP false\r/HT /Default\r>>\r";
}

// The character codes in the entity table of PDFFont are meant for this encoding, so a change here
// would show other characters for them.
void PDFEncodingObject::AppendBody(std::string& out) {
  out += "<<\r/Type /Encoding\r/BaseEncoding /WinAnsiEncoding\r>>\r";
}

void PDFHalftone::AppendBody(std::string& out) {
  out +=
      "<<\r/Type /Halftone\r/HalftoneType 1\r/HalftoneName (Default)\r/Frequency 60\r"
      "/Angle 45\r/SpotFunction /Round\r>>\r";
}

PDFCatelogObject::PDFCatelogObject(int number, int pages, int outlines)
    : PDFBodyObject(number, 0, 'n'), pagesNumber(pages), outlinesNumber(outlines) {}

// Negative numbers mean that there is no such object, and the entry is left out. With outlines the
// viewer is also asked to open its bookmark panel.
void PDFCatelogObject::AppendBody(std::string& out) {
  out += "<<\r/Type /Catalog\r";
  if (pagesNumber >= 0) AppendRef(out, "/Pages ", pagesNumber);
  if (outlinesNumber >= 0) {
    AppendRef(out, "/Outlines ", outlinesNumber);
    out += "/PageMode /UseOutlines\r";
  }
  if (!language.empty()) out += "/Lang (" + PDFFont::EscapeText(language) + ")\r";
  out += "/ViewerPreferences << /CenterWindow true >>\r>>\r";
}

PDFInfoObject::PDFInfoObject(int number, const std::string& t)
    : PDFBodyObject(number, 0, 'n'), title(t) {}

// Gives local time without a zone offset. tm_year counts from 1900 and tm_mon from 0, hence the
// additions.
std::string PDFDateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

// The values are fetched when the object is written, so the creation date is that moment. A lookup
// that fails has its buffer emptied, so the entry is still written but without that text.
void PDFInfoObject::AppendBody(std::string& out) {
  char login[256] = "";
  int loginSize = sizeof login;
  if (GetLoginName(login, &loginSize) <= 0) login[0] = '\0';
  char version[512] = "";
  if (FormatVersionLine(version, sizeof version) <= 0) version[0] = '\0';
  char os[128] = "";
  int osSize = sizeof os;
  if (GetOSName(os, &osSize) <= 0) os[0] = '\0';
  out += "<<\r/CreationDate (" + PDFDateNow() + ")\r";
  out += "/Author (" + PDFFont::EscapeText(login) + ")\r";
  out += "/Creator (" + PDFFont::EscapeText(version) + ")\r";
  out += "/Producer (" + PDFFont::EscapeText(std::string("OS - ") + os) + ")\r";
  out += "/Title (" + PDFFont::EscapeText(title) + ")\r";
  out += "/Subject (Web Server log file analysis.)\r>>\r";
}

// `pageNumber` is the object number of the page, not its position in the document. /Fit shows the
// whole page.
void PDFLinkToPageObject::AppendBody(std::string& out) {
  out += "<<\r/S /GoTo\r/D [ ";
  AppendInt(out, pageNumber);
  out += " 0 R /Fit ]\r>>\r";
}

PDFLinkObject::PDFLinkObject(int number, PDFLinkToPageObject* a, const std::string& t)
    : PDFBodyObject(number, 0, 'n'), action(a), title(t) {}

// `page` is an object number as well. An item without an action is left unchanged, and one whose
// page stays negative is written without /A.
void PDFLinkObject::SetTargetPage(PDFLinkObject* item, int page) {
  if (item && item->action) item->action->pageNumber = page;
}

void PDFLinkObject::AppendBody(std::string& out) {
  // The title goes in as it is, so it has to arrive already escaped for a literal string.
  out += "<<\r/Title (" + title + ")\r";
  if (!destination.empty()) out += "/Dest " + destination + "\r";
  if (action && action->pageNumber >= 0) AppendRef(out, "/A ", action->objectNumber);
  AppendRef(out, "/Parent ", parentNumber);
  if (previousNumber >= 0) AppendRef(out, "/Prev ", previousNumber);
  if (nextNumber >= 0) AppendRef(out, "/Next ", nextNumber);
  if (!children.empty()) {
    // First and last come from the order of `children`, so the /Prev and /Next numbers set in the
    // children must follow the same order.
    AppendRef(out, "/First ", children.front()->objectNumber);
    AppendRef(out, "/Last ", children.back()->objectNumber);
    // The minus sign makes the item start closed: three children give "/Count -3".
    out += "/Count -";
    AppendInt(out, static_cast<int64_t>(children.size()));
    out += "\r";
  }
  out += ">>\r";
}

// Without an override, an annotation gives no text here and its AppendBody is not reached through
// Write.
std::string PDFAnnotObject::Write() { return ""; }

PDFAnnotInternalLinkObject::PDFAnnotInternalLinkObject(int number, const std::string& text,
                                                       const std::string& target)
    : PDFAnnotObject(number), linkText(text), targetName(target) {}

void PDFAnnotInternalLinkObject::AppendBody(std::string& out) {
  out += "<<\r/Type /Annot\r/Subtype /Link\r";
  // A link whose target was never drawn leads nowhere rather than to a
  // missing object.
  if (!destination.empty()) out += "/Dest " + destination + "\r";
  // No brackets are added, so `rect` must hold the complete array.
  out += "/Rect " + rect + "\r/Border [ 0 0 0 ]\r>>\r";
}

PDFURIObject::PDFURIObject(int number, const std::string& text, const std::string& address)
    : PDFBodyObject(number, 0, 'n'), linkText(text), uri(address) {}

std::string PDFURIText(const std::string& uri) {
  // A URI is 7-bit ASCII: control bytes, blanks, bytes above 126 and the
  // characters no URI may hold stand as %XX; a '%' already there stays.
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(uri.size());
  for (const char ch : uri) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // A zero byte is caught by the first test. A blank becomes %20, and the two UTF-8 bytes C3 A9
    // become %C3%A9.
    if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

void PDFURIObject::AppendBody(std::string& out) {
  // The URI form comes first: it leaves parentheses alone, and EscapeText then protects them for
  // the PDF string. In the other order the added backslashes would turn into %5C.
  out += "<<\r/Type /Action\r/S /URI\r/URI (" + PDFFont::EscapeText(PDFURIText(uri)) + ")\r>>\r";
}

// Opens another PDF file. Its path is escaped for the string but not percent-encoded, and page 0
// is the first page of that file.
void PDFFileActionObject::AppendBody(std::string& out) {
  out += "<<\r/Type /Action\r/S /GoToR\r/F (" + PDFFont::EscapeText(uri) +
         ")\r/D [ 0 /Fit ]\r>>\r";
}

PDFAnnotURILinkObject::PDFAnnotURILinkObject(int number, PDFURIObject* action)
    : PDFAnnotObject(number) {
  uri = action;
}

void PDFAnnotURILinkObject::AppendBody(std::string& out) {
  // The rectangle is taken from the action, so it must be set there before the annotation is
  // written.
  out += "<<\r/Type /Annot\r/Subtype /Link\r/Rect " + (uri ? uri->rect : std::string()) + "\r";
  if (uri) AppendRef(out, "/A ", uri->objectNumber);
  out += "/Border [ 0 0 0 ]\r/F 0\r>>\r";
}

PDFImageObject::PDFImageObject(int number, const std::string& name)
    : PDFBodyObject(number, 0, 'n'), resourceName(name) {}

// With raw samples the text ends right after the stream keyword. Whoever writes it must add
// exactly rawLength bytes, then the ends of stream and object, or /Length will not fit.
std::string PDFImageObject::Write() {
  if (!rawBytes) return PDFBodyObject::Write();
  // The writer adds the samples and the end of the stream and object.
  AppendHeaderAndBody();
  return finished;
}

void PDFImageObject::AppendBody(std::string& out) {
  out += "<<\r/Type /XObject\r/Subtype /Image\r/Name /" + EscapePDFName(resourceName) + "\r/Width ";
  AppendInt(out, width);
  out += "\r/Height ";
  AppendInt(out, height);
  out += "\r/BitsPerComponent ";
  AppendInt(out, bitsPerComponent);
  out += "\r/ColorSpace ";
  // Without a colour space object the samples are plain RGB, three per pixel; otherwise they are
  // indexes into the palette of the object named here.
  if (colourSpaceNumber < 0)
    out += "/DeviceRGB\r";
  else
    AppendRef(out, "", colourSpaceNumber);
  if (!filter.empty()) out += "/Filter " + filter + "\r";
  out += "/Length ";
  AppendInt(out, rawBytes ? rawLength : static_cast<int64_t>(samples.size()));
  out += "\r>>\r";
  out += kStreamStart;
  if (rawBytes) return;
  out += samples;
  out += kStreamEnd;
}

// `data` must already be ASCII85 text; /Length counts that text and not the decoded bytes.
void PDFASCII85DecodeObject::AppendBody(std::string& out) {
  out += "<<\r/Filter /ASCII85Decode\r/Length ";
  AppendInt(out, static_cast<int64_t>(data.size()));
  out += "\r>>\r";
  out += kStreamStart;
  out += data;
  out += kStreamEnd;
}

void PDFColorSpaceObject::AppendBody(std::string& out) {
  // 255 is the highest index, so the palette stream has to decode to 256 colours of three bytes,
  // 768 in all.
  out += "[/Indexed /DeviceRGB 255 ";
  AppendInt(out, paletteNumber);
  out += " 0 R]\r";
}
