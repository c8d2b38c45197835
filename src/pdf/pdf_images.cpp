// PDFDocument: image sets (JPEG images and the built-in banner), their
// placement transforms, graph images and the page banner.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/run_failures.h"
#include "pdf/builtin_banner.h"
#include "pdf/jpeg_loader.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_numbers.h"

// Cuts after the last "/": "out/chart.jpg" gives "chart.jpg", a path without a slash is returned
// whole, and one that ends in a slash gives an empty name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Image, palette stream and colour space, numbered in that order.
PDFImageSet MakeImageSet(PDFDocument& doc, const std::string& resourceName, int column) {
  PDFImageSet set;
  set.image = doc.CreateObject<PDFImageObject>(resourceName);
  set.palette = doc.CreateObject<PDFASCII85DecodeObject>();
  // The colour space refers to the palette by its object number, so the palette has to be created
  // first.
  set.colourSpace = doc.CreateObject<PDFColorSpaceObject>(set.palette->objectNumber);
  set.column = column;
  return set;
}

}  // namespace

// Unlike the graph and banner sets, this one is allocated with new and not added to
// pagePlacements, so creating it draws nothing yet.
PDFImageSet* PDFDocument::CreateIconImage(const std::string& path) {
  return new PDFImageSet(MakeImageSet(*this, BaseName(path), currentColumn));
}

// The reference is to the last element of pagePlacements and ends with it; PlaceGraphImage removes
// that element when the file does not load.
PDFImageSet& PDFDocument::CreateGraphImage(const std::string& path) {
  pagePlacements.push_back(MakeImageSet(*this, BaseName(path), currentColumn));
  return pagePlacements.back();
}

// Leaves two copies of the set, one in bannerSet and one on the page. Both point to the same
// image, palette and colour space objects, so pixels loaded through one show in the other.
PDFImageSet& PDFDocument::CreateBannerImage(const std::string& name) {
  bannerSet = MakeImageSet(*this, BaseName(name), currentColumn);
  pagePlacements.push_back(bannerSet);
  return pagePlacements.back();
}

namespace {

// Moves the decoded samples into the image. Having rawBytes makes PDFImageObject::Write stop after
// the stream keyword, the colour space number -1 selects /DeviceRGB, and the empty filter declares
// the samples as uncompressed.
void TakePixels(JpegPixelBuffer& pixels, PDFImageObject* image) {
  image->rawBytes = std::move(pixels.data);
  image->rawLength = static_cast<int64_t>(pixels.dataSize);
  image->width = pixels.width;
  image->height = pixels.height;
  image->bitsPerComponent = 8;
  image->colourSpaceNumber = -1;
  image->filter.clear();
}

}  // namespace

// Returns 1 when the image was filled and 0 otherwise. The image is touched only after the
// decoding has succeeded, so a failure leaves its former contents.
int PDFDocument::LoadJpegIntoImage(const std::string& path, PDFImageSet* set) {
  if (!set || !set->image || path.empty()) return 0;
  JpegPixelBuffer pixels;
  if (DecodeJpegFile(path.c_str(), &pixels) != 0) return 0;
  TakePixels(pixels, set->image);
  return 1;
}

PDFImageSet* PDFDocument::CreateJpegIconImage(const std::string& name, const unsigned char* bytes,
                                              size_t size) {
  // Decoded before any object is made, so a bad image leaves no empty one.
  JpegPixelBuffer pixels;
  if (DecodeJpegBytes(bytes, size, name.c_str(), &pixels) != 0) return nullptr;
  PDFImageSet* set = CreateIconImage(name);
  TakePixels(pixels, set->image);
  return set;
}

// Writes a placement only into an empty text, so a set that is placed anew must have its text
// cleared first. `y` runs down from the top of the page while PDF counts up from the bottom: with
// a page height of 792, y 100 and height 50 the lower edge is at 642. The "q" opened here is
// closed by the "Q" in the draw text.
void PDFDocument::WriteImagePlacement(std::string& text, float x, float y, float width,
                                      float height) {
  if (!text.empty()) return;
  const float bottom = static_cast<float>(pageSetup.PDFPageHeight) - y - height;
  text = "q\r";
  AppendPDFNumber(text, width);
  text += " 0 0 ";
  AppendPDFNumber(text, height);
  text += ' ';
  AppendPDFNumber(text, x);
  text += ' ';
  AppendPDFNumber(text, bottom);
  text += " cm\r";
}

void PDFDocument::AddBuiltInBanner() {
  if (!bannerSet.image) return;
  // Keeps the proportions of a 431.04 by 42 strip, rounded down: a column 540 wide gives 52.
  bannerHeight = static_cast<int>(GetColumnWidth() * 42 * (1 / 431.04));
  BuiltInBannerSamples samples;
  BuiltInBannerPixelText(&samples);
  PDFImageObject* image = bannerSet.image;
  // Without raw bytes the image object writes `samples` and closes its stream itself. The fields
  // below replace what an earlier load may have set, since the banner's existing object is used
  // again.
  image->rawBytes.reset();
  image->rawLength = 0;
  image->samples = samples.text;
  image->width = kBuiltInBannerWidth;
  image->height = kBuiltInBannerHeight;
  image->bitsPerComponent = 8;
  image->colourSpaceNumber = bannerSet.colourSpace ? bannerSet.colourSpace->objectNumber : -1;
  image->filter = "[/ASCII85Decode /LZWDecode]";
  if (bannerSet.palette) bannerSet.palette->data = kBuiltInBannerPaletteText;
}

// `path` gives the image its resource name, and `readFrom`, unless empty, is the file actually
// read. Returns 0 with the placement removed when loading fails; only success moves currentY below
// the graph.
int PDFDocument::PlaceGraphImage(const std::string& path, const std::string& readFrom) {
  PDFImageSet& set = CreateGraphImage(path);
  if (!LoadJpegIntoImage(readFrom.empty() ? path : readFrom, &set)) {
    pagePlacements.pop_back();
    return 0;
  }
  PDFImageSet& placed = pagePlacements.back();
  const int width = GetColumnWidth();
  // The graph fills the column width and keeps its proportions: 800 by 400 pixels in a column of
  // 500 gives a height of 250.
  const int height =
      static_cast<int>(static_cast<float>(placed.image->height) *
                       (static_cast<float>(width) / static_cast<float>(placed.image->width)));
  const float left = GetColumnLeft();
  WriteImagePlacement(placed.placement, left, currentY, static_cast<float>(width),
                      static_cast<float>(height));
  placed.draw = "/" + placed.image->resourceName + " Do\rQ\r";
  currentY += static_cast<float>(height + pageSetup.PDFGraphTrailSpace);
  currentX = left;
  return 1;
}

void PDFDocument::PlaceBanner(float x, float y) {
  if (!pageSetup.PDFShowBanner || pageSetup.PDFBannerFile[0] == '\0') return;
  struct stat info;
  const bool found = stat(pageSetup.PDFBannerFile, &info) == 0;
  if (!found || info.st_size == 0) {
    // No banner then; said once, since every column asks again.
    if (!bannerWarned)
      ReportWarning("banner file not used, pages have no banner", pageSetup.PDFBannerFile,
                    found ? "the file is empty" : std::strerror(errno));
    bannerWarned = true;
    return;
  }
  // Loading happens on the first call only. Later calls find the image in bannerSet, be it the
  // file's or the built-in one.
  if (!bannerSet.image) {
    std::string name = pageSetup.PDFBannerFile;
    // A blank would end the PDF name in the draw text.
    for (char& c : name)
      if (c == ' ') c = '_';
    CreateBannerImage(name);
    if (!LoadJpegIntoImage(pageSetup.PDFBannerFile, &bannerSet)) {
      if (!bannerWarned)
        ReportWarning("banner file not used, the built-in banner is shown", pageSetup.PDFBannerFile,
                      "not a JPEG image this program reads");
      bannerWarned = true;
      // The built-in banner takes over from the next placement on.
      AddBuiltInBanner();
      pagePlacements.pop_back();
      return;
    }
    const long width = GetColumnWidth();
    // Scales to the column width in whole numbers: 1000 by 300 pixels in a column of 500 gives
    // 150. An image of width 0 gets height 0 instead of a division by zero. Above 200 only the
    // height is limited; the width stays that of the column.
    long height = bannerSet.image->width > 0 ? width * bannerSet.image->height / bannerSet.image->width : 0;
    if (height > 200) height = 200;
    bannerHeight = static_cast<int>(height);
    // The banner is kept in bannerPlacement and bannerDrawText, so the page entry made by
    // CreateBannerImage is taken out again.
    pagePlacements.pop_back();
  }
  // Columns 0 and 1 share the first slot, and higher ones use the second. A slot that already has
  // text keeps it, as WriteImagePlacement leaves it alone.
  const int column = currentColumn > 1 ? 1 : 0;
  WriteImagePlacement(bannerPlacement[column], x, y, static_cast<float>(GetColumnWidth()),
                      static_cast<float>(bannerHeight));
  if (bannerDrawText.empty()) bannerDrawText = "/" + bannerSet.image->resourceName + " Do\rQ\r";
  currentY += static_cast<float>(bannerHeight + pageSetup.PDFBannerTrailSpace);
  currentX = GetColumnLeft();
}
