// The raster image library: a palette image (at most 256 colours; graphs and
// the world map) or a true-colour image (thumbnails), with its drawing
// primitives, bitmap text, chart primitives and image writers and reader.
// Plain records and free functions; "no result" is -1 or null; nothing
// prints. An image is used by one thread at a time; the GIF encoder and
// decoder state is process-wide, so one GIF is written or read at a time.
#pragma once

#include <cstddef>
#include <cstdio>

// Largest accepted side and pixel count of an image. Images come from graph
// sizes and from GIF data read from memory, so both are capped.
constexpr int kRasterMaxSide = 32767;
constexpr long kRasterMaxPixels = 1L << 26;

// Special colour values accepted wherever drawing goes through ImageSetPixel;
// they draw nothing, as no graph sets a pattern, brush or tile.
constexpr int kColorStyled = -2;
constexpr int kColorBrushed = -3;
constexpr int kColorStyledBrushed = -4;
constexpr int kColorTiled = -5;
constexpr int kColorTransparent = -6;

// The palette block; the PDF plot keeps one of the same layout.
struct RasterPalette {
  int colorsTotal = 0;  // entries in use or reserved (0-256)
  int red[256] = {};
  int green[256] = {};
  int blue[256] = {};
  int open[256] = {};  // 1 = entry free for reuse
  int defaultPalette = 0;  // created with the built-in palette: never grows
};

struct RasterImage : RasterPalette {
  unsigned char** rows = nullptr;  // palette image: width bytes per row
  int** trueRows = nullptr;  // true-colour image: width 0xAARRGGBB values per row
  int width = 0;
  int height = 0;
  int transparent = -1;  // GIF transparent index, -1 none
  float* polyInts = nullptr;  // scan-line crossings of the polygon filler
  int polyAllocated = 0;
  int interlace = 0;  // GIF four passes, PNG Adam7
  int runLengthGif = 0;  // GIF data through the run-length encoder
  int trueColor = 0;
};

// ---- Image, palette and pixels ----

// Null when a side is below 1 or above kRasterMaxSide, the pixel count passes
// kRasterMaxPixels, or memory runs out. Both fill the trig tables once.
RasterImage* ImageCreate(int width, int height, int useDefaultPalette);
RasterImage* ImageCreateTrueColor(int width, int height);
void ImageDestroy(RasterImage* image);

void InitPalette(RasterPalette* palette, int useDefaultPalette);
// The 216-colour cube then 40 blacks, as 0xRRGGBB.
int BuiltinPaletteColor(int index);

// Palette-level colour matching (the image forms forward to these).
int PaletteColorExact(const RasterPalette* palette, int r, int g, int b);
int PaletteColorClosest(const RasterPalette* palette, int r, int g, int b);
int PaletteColorResolve(RasterPalette* palette, int r, int g, int b);

int ImageColorClosest(const RasterImage* image, int r, int g, int b);
int ImageColorResolve(RasterImage* image, int r, int g, int b);
int ImageColorResolveRGB(RasterImage* image, int rgb);
void ImageColorSet(RasterImage* image, int index, int r, int g, int b);
void ImageColorSetRGB(RasterImage* image, int index, int rgb);
int ImageColorToRGB(const RasterImage* image, int index);
int ScaleColorPercent(double percent, int rgb);
void ImageInterlace(RasterImage* image, int flag);

bool ImageBoundsSafe(const RasterImage* image, int x, int y);
void ImageSetPixelRaw(RasterImage* image, int x, int y, int value);
void ImageSetPixel(RasterImage* image, int x, int y, int color);
int ImageGetPixel(const RasterImage* image, int x, int y);
int ImageGetTrueColorPixel(const RasterImage* image, int x, int y);

// ---- Drawing primitives ----

struct RasterPoint {
  float x;
  float y;
};

// sin and cos of whole degrees times 100000, truncated.
void InitTrigTables();
int TrigSin(int degrees);
int TrigCos(int degrees);
int ArcCosOffset(int angle, int size);
int ArcSinOffset(int angle, int size);

void ImageLine(RasterImage* image, int x1, int y1, int x2, int y2, int color);
void ImageDashedLine(RasterImage* image, int x1, int y1, int x2, int y2, int color);
void ImageRectangle(RasterImage* image, int x1, int y1, int x2, int y2, int color);
void ImageFilledRectangle(RasterImage* image, int x1, int y1, int x2, int y2, int color);
void ImagePolygon(RasterImage* image, const RasterPoint* points, int count, int color);
void ImageFilledPolygon(RasterImage* image, const RasterPoint* points, int count, int color);
void ImageArcBand(RasterImage* image, int cx, int cy, int width, int height, int start, int end,
                  int thickness, int color);
void ImageFilledWedge(RasterImage* image, int cx, int cy, int width, int height, int start,
                      int end, int color);
void ImagePieSlice3D(RasterImage* image, int cx, int cy, int width, int height, int start,
                     int end, int color, int sideColor);
void ImagePieSlice3DWrapped(RasterImage* image, int cx, int cy, int width, int height,
                            int start, int end, int color, int sideColor);

// ---- Bitmap fonts and text ----

struct BitmapGlyph {
  int first;  // first inked column
  int width;  // inked width
};

struct BitmapFont {
  int nchars;
  int offset;  // code of the first glyph
  int w;
  int h;
  const unsigned char* data;  // nchars cells of h rows of w bytes, non-zero = ink
  int widthsDone;
  BitmapGlyph glyphs[256];  // by character code
};

// 0 small (6 x 12), 2 large (26 x 23), 3 tiny (5 x 8), anything else the
// normal font (15 x 13). The records are process-wide.
BitmapFont* GetBitmapFont(int sizeIndex);
void ComputeGlyphWidths(BitmapFont* font);
void ImageChar(RasterImage* image, BitmapFont* font, int x, int y, int code, int color);
int ImageString(RasterImage* image, BitmapFont* font, int x, int y, const char* text, int color);
int ImageStringWidth(BitmapFont* font, const char* text);
void ImageCharUp(RasterImage* image, BitmapFont* font, int x, int y, int code, int color);
void ImageStringUp(RasterImage* image, BitmapFont* font, int x, int y, const char* text,
                   int color);

// ---- Chart primitives ----

void ImageBar3D(RasterImage* image, int x, int y, int w, int h, int topColor, int faceColor,
                int sideColor, int depth);
void ImageGradientBar3D(RasterImage* image, int x, int y, int w, int h, int topColor,
                        int baseIndex, int sideColor, int depth);
void ImageGradientBar(RasterImage* image, int x, int y, int w, int h, int topColor,
                      int baseIndex, int sideColor, int depth);
void ImageBox3D(RasterImage* image, int x, int y, int w, int h, int highlightColor,
                int faceColor, int shadowColor);

// ---- Image files ----
// The writers take a file the caller opened with "wb" (OpenOutputFile); they
// neither close it nor free the image. 1 written, 0 not written (no image or
// file, a true-colour image where only palette images are written, a library
// failure).

int ImageGif(RasterImage* image, FILE* file, int runLength);
int ImageBmp(const RasterImage* image, FILE* file);
int ImagePng(const RasterImage* image, FILE* file);
int ImageJpeg(const RasterImage* image, FILE* file, int quality);

// One row as red, green, blue bytes; out holds width x 3 bytes.
void PackTrueColorRow(const RasterImage* image, int y, unsigned char* out);
void PackPaletteRow(const RasterImage* image, int y, unsigned char* out);
void ImageCopyResampled(RasterImage* dst, const RasterImage* src, int dstX, int dstY, int dstW,
                        int dstH, int srcW, int srcH);
// w or h 0: a third of the source size.
RasterImage* ImageCreateThumbnail(const RasterImage* src, int w, int h);
