// Draws the three icons of the PDF report headers (overview, graph, table;
// 128 x 128) with the raster library, encodes them with its JPEG writer and
// writes them as byte arrays into the C++ source named on the command line.
// The build runs it, so the icons are always made from this code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/raster/raster_image.h"

namespace {

constexpr int kSide = 128;
constexpr int kQuality = 90;

int Colour(RasterImage* image, int rgb) { return ImageColorResolveRGB(image, rgb); }

// A sheet of paper with a folded corner on a soft background.
void DrawSheet(RasterImage* image) {
  const int background = Colour(image, 0xE8EEF6);
  const int paper = Colour(image, 0xFFFFFF);
  const int edge = Colour(image, 0x5A6B80);
  const int shade = Colour(image, 0xB8C2CE);
  ImageFilledRectangle(image, 0, 0, kSide - 1, kSide - 1, background);
  ImageFilledRectangle(image, 20, 10, 113, 121, shade);
  ImageFilledRectangle(image, 16, 6, 109, 117, paper);
  ImageRectangle(image, 16, 6, 109, 117, edge);
  RasterPoint fold[3] = {{91, 6}, {109, 6}, {109, 24}};
  ImageFilledPolygon(image, fold, 3, background);
  RasterPoint flap[3] = {{91, 6}, {91, 24}, {109, 24}};
  ImageFilledPolygon(image, flap, 3, shade);
  ImagePolygon(image, flap, 3, edge);
}

void DrawOverview(RasterImage* image) {
  DrawSheet(image);
  const int band = Colour(image, 0x1F4E8C);
  const int line = Colour(image, 0x9AA6B4);
  ImageFilledRectangle(image, 22, 14, 86, 24, band);
  for (int y = 32; y <= 48; y += 8) ImageFilledRectangle(image, 22, y, 103, y + 3, line);
  ImagePieSlice3D(image, 46, 82, 44, 22, 0, 120, Colour(image, 0xCC0033), Colour(image, 0x800020));
  ImagePieSlice3D(image, 46, 82, 44, 22, 120, 230, Colour(image, 0xFF9900),
                  Colour(image, 0xA86400));
  ImagePieSlice3D(image, 46, 82, 44, 22, 230, 360, Colour(image, 0x3366CC),
                  Colour(image, 0x1F3F80));
  for (int i = 0; i < 3; ++i) {
    const int top = 96 - i * 10;
    ImageBar3D(image, 76 + i * 10, top, 7, 106 - top, Colour(image, 0x66CC66),
               Colour(image, 0x339933), Colour(image, 0x1F661F), 2);
  }
  for (int y = 110; y <= 112; y += 4) ImageFilledRectangle(image, 22, y, 70, y + 2, line);
}

void DrawGraph(RasterImage* image) {
  DrawSheet(image);
  const int axis = Colour(image, 0x333333);
  const int grid = Colour(image, 0xD6DCE4);
  for (int y = 30; y <= 90; y += 15) ImageLine(image, 28, y, 103, y, grid);
  static const int kHeights[5] = {38, 62, 50, 74, 28};
  static const int kColours[5][3] = {{0xFF6666, 0xCC0033, 0x800020},
                                     {0xFFCC66, 0xFF9900, 0xA86400},
                                     {0x99CC66, 0x669900, 0x3F5F00},
                                     {0x66CCFF, 0x3399CC, 0x1F5F80},
                                     {0xCC99FF, 0x9966CC, 0x5F3F80}};
  for (int i = 0; i < 5; ++i) {
    const int h = kHeights[i];
    ImageBar3D(image, 32 + i * 14, 105 - h, 9, h, Colour(image, kColours[i][0]),
               Colour(image, kColours[i][1]), Colour(image, kColours[i][2]), 3);
  }
  ImageLine(image, 28, 22, 28, 105, axis);
  ImageLine(image, 28, 105, 105, 105, axis);
  ImageString(image, GetBitmapFont(3), 30, 10, "Graph", axis);
}

void DrawTable(RasterImage* image) {
  DrawSheet(image);
  const int head = Colour(image, 0x1F4E8C);
  const int even = Colour(image, 0xEEF2F8);
  const int rule = Colour(image, 0x8896A8);
  const int text = Colour(image, 0x55606E);
  const int left = 24, right = 101, top = 16, rowHeight = 12;
  ImageFilledRectangle(image, left, top, right, top + rowHeight, head);
  for (int r = 1; r <= 7; ++r) {
    const int y = top + r * rowHeight;
    if (r % 2 == 0) ImageFilledRectangle(image, left, y, right, y + rowHeight, even);
    ImageLine(image, left, y, right, y, rule);
    ImageFilledRectangle(image, left + 4, y + 5, left + 22, y + 7, text);
    ImageFilledRectangle(image, left + 34, y + 5, left + 46, y + 7, text);
    ImageFilledRectangle(image, left + 58, y + 5, left + 72, y + 7, text);
  }
  const int bottom = top + 8 * rowHeight;
  ImageRectangle(image, left, top, right, bottom, rule);
  ImageLine(image, left + 30, top, left + 30, bottom, rule);
  ImageLine(image, left + 54, top, left + 54, bottom, rule);
}

// The JPEG bytes of an icon, or an empty list when it could not be made.
std::vector<unsigned char> Encode(void (*draw)(RasterImage*)) {
  std::vector<unsigned char> bytes;
  RasterImage* image = ImageCreate(kSide, kSide, 0);
  if (!image) return bytes;
  draw(image);
  FILE* file = std::tmpfile();
  if (file && ImageJpeg(image, file, kQuality)) {
    std::rewind(file);
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  }
  if (file) std::fclose(file);
  ImageDestroy(image);
  return bytes;
}

bool WriteArray(FILE* out, const char* name, const std::vector<unsigned char>& bytes) {
  if (std::fprintf(out, "static const unsigned char %s[%zu] = {", name, bytes.size()) < 0)
    return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n  " : "", static_cast<unsigned>(bytes[i]));
  return std::fprintf(out, "\n};\n\n") >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  struct Icon {
    const char* file;
    const char* array;
    void (*draw)(RasterImage*);
  };
  static const Icon kIcons[3] = {{"OverviewIcon.jpg", "kOverviewIcon", DrawOverview},
                                 {"GraphIcon.jpg", "kGraphIcon", DrawGraph},
                                 {"TableIcon.jpg", "kTableIcon", DrawTable}};
  std::vector<unsigned char> data[3];
  for (int i = 0; i < 3; ++i) {
    data[i] = Encode(kIcons[i].draw);
    if (data[i].empty()) {
      std::fprintf(stderr, "%s: cannot encode %s\n", argv[0], kIcons[i].file);
      return 1;
    }
  }
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* out = std::fopen(tmp.c_str(), "w");
  if (!out) {
    std::perror(tmp.c_str());
    return 1;
  }
  bool ok = std::fprintf(out,
                         "// Made by tools/make_pdf_icons.cpp at build time; do not edit.\n"
                         "#include \"reports/pdf_icons.h\"\n\n") >= 0;
  for (int i = 0; i < 3 && ok; ++i) ok = WriteArray(out, kIcons[i].array, data[i]);
  ok = ok && std::fprintf(out, "const PdfIcon kPdfIcons[kPdfIconCount] = {\n") >= 0;
  for (int i = 0; i < 3 && ok; ++i)
    ok = std::fprintf(out, "    {\"%s\", %s, sizeof %s},\n", kIcons[i].file, kIcons[i].array,
                      kIcons[i].array) >= 0;
  ok = ok && std::fprintf(out, "};\n") >= 0;
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), argv[1]) != 0) {
    std::perror(argv[1]);
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
