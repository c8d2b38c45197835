// Graph image files, thumbnails, StandardPlot::SaveImage and the shading
// strips placed beside and under each graph of an HTML report.
#include "graphics/graph_files.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "common/numbers.h"
#include "settings/analysis_options.h"
#include "settings/vhost_map.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "graphics/image_queue.h"
#include "graphics/raster_plot.h"
#include "engine/lists/report_domain.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

// Turns finished graph images into files on disk and draws the small shading strips used beside
// them. For a graph, OpenGraphImageFile settles the type, records it in the layout, builds the
// path and opens the file; the writers then take over both file and image, and neither may be used
// afterwards. SaveImage does the whole round in one call for the plot's own image, and the shading
// strips are sent out through it. The output format in gSettings steers both the type and whether
// thumbnails and strips are made at all.
int ShadeImageSize = 24;

namespace {

// Callers hand on this size less 8, which leaves room for the four-character extension and the
// terminator added later.
constexpr size_t kImagePathSize = 1024;

bool MultiDomainRun() { return IsMultiDomainSplit(); }

// Writes the image in a type; 1 when a writer ran.
void WriteImageAs(RasterImage* image, FILE* file, int type, int gifRunLength, int jpegQuality) {
  switch (type) {
    case kImageGif: ImageGif(image, file, gifRunLength); break;
    case kImageJpeg: ImageJpeg(image, file, jpegQuality); break;
    case kImagePng: ImagePng(image, file); break;
    case kImageBmp: ImageBmp(image, file); break;
    default: break;
  }
}

}  // namespace

// The table is indexed by the image type constants, so its order must follow their values. A
// negative type also yields ".gif", so a -1 from GraphFileType has to be caught before this call.
const char* ImageTypeExtension(int type) {
  static const char* const kExtensions[] = {".gif", ".jpg", ".png", ".bmp", ".svg"};
  return type >= 0 && type <= kImageSvg ? kExtensions[type] : ".gif";
}

// HTML keeps GIF, JPEG and PNG and turns higher types into GIF: a request for 3 (BMP) comes back
// as 0. RTF gets PNG whatever was asked.
int GraphFileType(int requested, int style) {
  switch (gSettings.reportformat) {
    case kFormatHtml:
      return requested > kImagePng ? kImageGif : requested;
    case kFormatRtf: return kImagePng;
    case kFormatPdf:
    case kFormatComma:
    case kFormatExcel: return style == kGraphVHostHistory ? kImageGif : -1;
    default: return requested;
  }
}

// Outside the per-domain case, `out` holds either the complete path or an empty string, and the
// result is without extension; callers append that themselves.
int MakeGraphImagePath(DomainStats* domain, const char* name, int style, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  if (!name) return 0;
  char relative[kImagePathSize];
  const bool perDomain = domain && MultiDomainRun() && style != kGraphVHostHistory;
  // A domain's images sit beside its pages, in the folder made for it.
  if (perDomain) return MakeDomainFilePath(domain, name, out, size);
  int n = std::snprintf(relative, sizeof relative, "%s", name);
  if (n < 0 || static_cast<size_t>(n) >= sizeof relative) return 0;
  // The folder of the output path, then the name.
  const char* outPath = gSettings.out;
  const char* slash = std::strrchr(outPath, '/');
  // The slash is counted in, so "reports/index.html" gives 8 and the name follows "reports/".
  // Without a slash the length is 0 and the bare name is used.
  const size_t dirLength = slash ? static_cast<size_t>(slash - outPath) + 1 : 0;
  n = std::snprintf(out, size, "%.*s%s", static_cast<int>(dirLength), outPath, relative);
  // snprintf returns the length it needed, so a value of `size` or more means the path was cut. It
  // is emptied then, lest a file be opened under a shortened name.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

// The chosen type is stored before it is tested, so the layout shows -1 when the format has no
// graph files. A null result can also mean that the path was too long or the open failed.
FILE* OpenGraphImageFile(StandardPlot*, DomainStats* domain, GraphLayout* layout, int imageType) {
  if (!layout) return nullptr;
  const int type = GraphFileType(imageType, layout->style);
  layout->imageType = type;
  if (type < 0) return nullptr;
  char path[kImagePathSize];
  if (!MakeGraphImagePath(domain, layout->fileName, layout->style, path, sizeof path - 8))
    return nullptr;
  std::strncat(path, ImageTypeExtension(type), 5);
  // Opening with "wb" empties the file at once, so the wait has to come before the open.
  WaitForImageFile(path);
  FILE* file = OpenOutputFile(path, "wb");
  NoteImageFile(file, path);
  return file;
}

// Takes ownership of both arguments: the file is closed and the image destroyed even when the
// other one is null and nothing was written.
int WriteGraphImageFile(FILE* file, RasterImage* image, int imageType) {
  if (image && file) {
    ImageInterlace(image, 1);
    WriteImageAs(image, file, imageType, 0, 95);
  }
  if (file) std::fclose(file);
  ImageDestroy(image);
  return 0;
}

int WritePlotImageFile(StandardPlot* plot, FILE* file, int imageType) {
  if (!plot) {
    if (file) std::fclose(file);
    return 0;
  }
  WriteGraphImageLater(file, plot->image, imageType);
  // The image now belongs to the queued write. Clearing the pointer keeps the plot from drawing on
  // it or freeing it a second time.
  plot->image = nullptr;
  return 0;
}

// Thumbnails are written for HTML output only.
void WriteGraphThumbnail(StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                         RasterImage* image) {
  if (!layout || !image || gSettings.reportformat != kFormatHtml) return;
  // A third of each side, and two thirds of that again when `wider` is set: 600 pixels give 199,
  // then 132. A side of 3 pixels or less comes to 0, and no thumbnail is made.
  int w = static_cast<int>(image->width * 0.333);
  int h = static_cast<int>(image->height * 0.333);
  if (gSettings.wider) {
    w = static_cast<int>(w * 0.6666666666666666);
    h = static_cast<int>(h * 0.6666666666666666);
  }
  if (w < 1 || h < 1) return;
  RasterImage* thumb = ImageCreateThumbnail(image, w, h);
  if (!thumb) return;
  char saved[kGraphFileNameSize];
  std::snprintf(saved, sizeof saved, "%s", layout->fileNameBuffer);
  // The "_t" suffix is in the layout only while the file is opened. Name and image type are put
  // back straight after, so the layout goes on describing the full-size graph.
  std::snprintf(layout->fileNameBuffer, sizeof layout->fileNameBuffer, "%.250s_t", saved);
  const int savedType = layout->imageType;
  // Under HTML a JPEG request passes GraphFileType unchanged, so the extension agrees with the
  // ImageJpeg call below.
  FILE* file = OpenGraphImageFile(plot, domain, layout, kImageJpeg);
  std::snprintf(layout->fileNameBuffer, sizeof layout->fileNameBuffer, "%s", saved);
  layout->imageType = savedType;
  if (file) {
    ForgetImageFile(file);  // written here and now
    ImageJpeg(thumb, file, 75);
    std::fclose(file);
  }
  ImageDestroy(thumb);
}

// Consumes the plot's image: once there is one, each way out destroys it, also when the path or
// the open fails. Style -1 is not the virtual host history, so multi-domain runs use the domain's
// folder.
void StandardPlot::SaveImage(DomainStats* domain, const char* name) {
  if (!image) return;
  char path[kImagePathSize];
  if (!MakeGraphImagePath(domain, name, -1, path, sizeof path - 8)) {
    DestroyImage();
    return;
  }
  ImageInterlace(image, 1);
  const int type = GetEffectiveImageFormat(&gSettings);
  const int fileType = type == kImageJpeg || type == kImagePng || type == kImageBmp ? type : kImageGif;
  std::strncat(path, ImageTypeExtension(fileType), 5);
  FILE* file = OpenOutputFile(path, "wb");
  if (!file) {
    DestroyImage();
    return;
  }
  WriteImageAs(image, file, fileType, 1, 95);
  if (fileType == kImageJpeg) savedImagePath += path;
  std::fclose(file);
  DestroyImage();
}

// ---- Shading strips ----

namespace {

// The values index kNames in WriteShade, so names and kinds must stay in the same order.
enum ShadeKind { kShadeBottom, kShadeCorner, kShadeRight };

void WriteShade(StandardPlot* plot, DomainStats* domain, int32_t background, int length,
                ShadeKind kind) {
  if (gSettings.reportformat != kFormatHtml) return;
  const int s = ShadeImageSize;
  if (length < 0) length = 0;
  if (length > 4096) length = 4096;  // strips are drawn for graph sizes only
  // The bottom strip is `length` wide and s high, the right strip s wide and `length` high, the
  // corner s by s.
  const int w = kind == kShadeBottom ? length : (kind == kShadeCorner ? s : s);
  const int h = kind == kShadeRight ? length : s;
  plot->CreateImage(w > 0 ? w : 1, h > 0 ? h : 1, gSettings.webpalette);
  if (!plot->image) return;
  plot->AllocateBasicColours();
  const int bg = plot->ColourResolveRGB(background);
  int shade[64];
  for (int i = 0; i < s && i < 64; ++i) {
    // The angle climbs from 50 degrees towards 100, so the sine rises quickly and then flattens:
    // 76.6 at i = 0, 96.6 at i = 12 and about 99 at i = 23 for a size of 24. The shades are worked
    // out before any drawing because the corner also needs shade i + 1.
    const double degrees = 50.0 + i * 50.0 / s;
    shade[i] = plot->ColourResolveRGB(ShadeColor(std::sin(degrees * M_PI / 180.0) * 100, background));
  }
  plot->FillRect(0, 0, bg, w, h);
  for (int i = 0; i < s && i < 64; ++i) {
    switch (kind) {
      case kShadeBottom:
        // Row i runs level from x = s. The second line slants from the top edge down to that row's
        // start, which tapers the strip's left end.
        plot->DrawLine(s, i, shade[i], length, i);
        plot->DrawLine(s - i, 0, shade[i], s, i);
        break;
      case kShadeCorner:
        // With length 0 the two lines meet at (i, i) and form nested right angles. The pixel where
        // they meet takes the next shade, which softens the diagonal.
        plot->DrawLine(0, i, shade[i], length + i, i);
        plot->DrawLine(length + i, 0, shade[i], length + i, i);
        if (i + 1 < s && i + 1 < 64) plot->SetPixel(length + i, i, shade[i + 1]);
        break;
      case kShadeRight:
        // The bottom strip's pattern turned on its side: column i runs down from y = s, and a
        // slanted line tapers the upper end.
        plot->DrawLine(i, s, shade[i], 0, s - i);
        plot->DrawLine(i, s, shade[i], i, length);
        break;
    }
  }
  static const char* const kNames[] = {"bshad", "cshad", "rshad"};
  plot->SaveImage(domain, kNames[kind]);
}

}  // namespace

void StandardPlot::WriteBottomShadeImage(DomainStats* domain, int32_t background, int length) {
  WriteShade(this, domain, background, length, kShadeBottom);
}

void StandardPlot::WriteCornerShadeImage(DomainStats* domain, int32_t background, int length) {
  WriteShade(this, domain, background, length, kShadeCorner);
}

void StandardPlot::WriteRightShadeImage(DomainStats* domain, int32_t background, int length) {
  WriteShade(this, domain, background, length, kShadeRight);
}

// Takes the first "bgcolor" in any letter case, wherever it stands, then the next '=', and steps
// over one quote and one '#'. For bgcolor="#E0E0FF" the hex parser starts at E0E0FF. A null
// header, no such attribute or no '=' gives white.
int32_t ShadeBackgroundFromHeader(const char* header) {
  if (!header) return 0xFFFFFF;
  const char* p = header;
  for (; *p; ++p)
    if (strncasecmp(p, "bgcolor", 7) == 0) break;
  if (!*p) return 0xFFFFFF;
  p = std::strchr(p + 7, '=');
  if (!p) return 0xFFFFFF;
  ++p;
  if (*p == '"') ++p;
  if (*p == '#') ++p;
  return static_cast<int32_t>(ParseHex(p) & 0xFFFFFF);
}

void StandardPlot::WriteShadeImages(DomainStats* domain) {
  // Only framed graphs and tables use them.
  if (!gSettings.shadow) return;
  // All three strips blend into the same page background, so it is read once and shared.
  const int32_t background = ShadeBackgroundFromHeader(gSettings.htmlhead);
  WriteBottomShadeImage(domain, background, 600);
  WriteCornerShadeImage(domain, background, 0);
  WriteRightShadeImage(domain, background, 215);
}
