// The four built-in bitmap fonts. Every glyph comes from one 5 x 8 master
// design (rows 0-6 above the baseline, row 7 for descenders), scaled into the
// cell of each font when the font is first used. Codes 160-255 of the two
// large fonts reuse the nearest plain letter, lower-case letters with a mark.
#include "graphics/raster/fonts.h"

#include <cstring>
#include <mutex>

namespace {

constexpr int kMasterW = 5;
constexpr int kMasterH = 8;

// Codes 32 to 126, eight rows of five columns each, '#' = ink.
const char* const kMasterArt[95] = {
    ".....|.....|.....|.....|.....|.....|.....|.....",  //  
    "..#..|..#..|..#..|..#..|..#..|.....|..#..|.....",  // !
    ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|.....",  // "
    ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|.....",  // #
    "..#..|.####|#.#..|.###.|..#.#|####.|..#..|.....",  // $
    "##...|##..#|...#.|..#..|.#...|#..##|...##|.....",  // %
    ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|.....",  // &
    "..#..|..#..|.#...|.....|.....|.....|.....|.....",  // '
    "...#.|..#..|.#...|.#...|.#...|..#..|...#.|.....",  // (
    ".#...|..#..|...#.|...#.|...#.|..#..|.#...|.....",  // )
    ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|.....",  // star
    ".....|..#..|..#..|#####|..#..|..#..|.....|.....",  // +
    ".....|.....|.....|.....|.....|.##..|..#..|.#...",  // ,
    ".....|.....|.....|#####|.....|.....|.....|.....",  // -
    ".....|.....|.....|.....|.....|.##..|.##..|.....",  // .
    ".....|....#|...#.|..#..|.#...|#....|.....|.....",  // slash
    ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|.....",  // 0
    "..#..|.##..|..#..|..#..|..#..|..#..|.###.|.....",  // 1
    ".###.|#...#|....#|...#.|..#..|.#...|#####|.....",  // 2
    "#####|...#.|..#..|...#.|....#|#...#|.###.|.....",  // 3
    "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|.....",  // 4
    "#####|#....|####.|....#|....#|#...#|.###.|.....",  // 5
    "..##.|.#...|#....|####.|#...#|#...#|.###.|.....",  // 6
    "#####|....#|...#.|..#..|.#...|.#...|.#...|.....",  // 7
    ".###.|#...#|#...#|.###.|#...#|#...#|.###.|.....",  // 8
    ".###.|#...#|#...#|.####|....#|...#.|.##..|.....",  // 9
    ".....|.##..|.##..|.....|.##..|.##..|.....|.....",  // :
    ".....|.##..|.##..|.....|.##..|..#..|.#...|.....",  // ;
    "...#.|..#..|.#...|#....|.#...|..#..|...#.|.....",  // <
    ".....|.....|#####|.....|#####|.....|.....|.....",  // =
    ".#...|..#..|...#.|....#|...#.|..#..|.#...|.....",  // >
    ".###.|#...#|....#|...#.|..#..|.....|..#..|.....",  // ?
    ".###.|#...#|#.###|#.#.#|#.###|#....|.####|.....",  // @
    ".###.|#...#|#...#|#####|#...#|#...#|#...#|.....",  // A
    "####.|#...#|#...#|####.|#...#|#...#|####.|.....",  // B
    ".###.|#...#|#....|#....|#....|#...#|.###.|.....",  // C
    "###..|#..#.|#...#|#...#|#...#|#..#.|###..|.....",  // D
    "#####|#....|#....|####.|#....|#....|#####|.....",  // E
    "#####|#....|#....|####.|#....|#....|#....|.....",  // F
    ".###.|#...#|#....|#.###|#...#|#...#|.####|.....",  // G
    "#...#|#...#|#...#|#####|#...#|#...#|#...#|.....",  // H
    ".###.|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // I
    "..###|...#.|...#.|...#.|...#.|#..#.|.##..|.....",  // J
    "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|.....",  // K
    "#....|#....|#....|#....|#....|#....|#####|.....",  // L
    "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|.....",  // M
    "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|.....",  // N
    ".###.|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // O
    "####.|#...#|#...#|####.|#....|#....|#....|.....",  // P
    ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|.....",  // Q
    "####.|#...#|#...#|####.|#.#..|#..#.|#...#|.....",  // R
    ".####|#....|#....|.###.|....#|....#|####.|.....",  // S
    "#####|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // T
    "#...#|#...#|#...#|#...#|#...#|#...#|.###.|.....",  // U
    "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|.....",  // V
    "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|.....",  // W
    "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|.....",  // X
    "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..|.....",  // Y
    "#####|....#|...#.|..#..|.#...|#....|#####|.....",  // Z
    ".###.|.#...|.#...|.#...|.#...|.#...|.###.|.....",  // [
    ".....|#....|.#...|..#..|...#.|....#|.....|.....",  // backslash
    ".###.|...#.|...#.|...#.|...#.|...#.|.###.|.....",  // ]
    "..#..|.#.#.|#...#|.....|.....|.....|.....|.....",  // ^
    ".....|.....|.....|.....|.....|.....|#####|.....",  // _
    ".#...|..#..|.....|.....|.....|.....|.....|.....",  // `
    ".....|.....|.###.|....#|.####|#...#|.####|.....",  // a
    "#....|#....|#.##.|##..#|#...#|#...#|####.|.....",  // b
    ".....|.....|.###.|#....|#....|#...#|.###.|.....",  // c
    "....#|....#|.##.#|#..##|#...#|#...#|.####|.....",  // d
    ".....|.....|.###.|#...#|#####|#....|.###.|.....",  // e
    "..##.|.#..#|.#...|###..|.#...|.#...|.#...|.....",  // f
    ".....|.....|.####|#...#|#...#|.####|....#|.###.",  // g
    "#....|#....|#.##.|##..#|#...#|#...#|#...#|.....",  // h
    "..#..|.....|.##..|..#..|..#..|..#..|.###.|.....",  // i
    "...#.|.....|..##.|...#.|...#.|...#.|#..#.|.##..",  // j
    "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|.....",  // k
    ".##..|..#..|..#..|..#..|..#..|..#..|.###.|.....",  // l
    ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#|.....",  // m
    ".....|.....|#.##.|##..#|#...#|#...#|#...#|.....",  // n
    ".....|.....|.###.|#...#|#...#|#...#|.###.|.....",  // o
    ".....|.....|####.|#...#|#...#|####.|#....|#....",  // p
    ".....|.....|.####|#...#|#...#|.####|....#|....#",  // q
    ".....|.....|#.##.|##..#|#....|#....|#....|.....",  // r
    ".....|.....|.####|#....|.###.|....#|####.|.....",  // s
    ".#...|.#...|###..|.#...|.#...|.#..#|..##.|.....",  // t
    ".....|.....|#...#|#...#|#...#|#..##|.##.#|.....",  // u
    ".....|.....|#...#|#...#|#...#|.#.#.|..#..|.....",  // v
    ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|.....",  // w
    ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|.....",  // x
    ".....|.....|#...#|#...#|#...#|.####|....#|.###.",  // y
    ".....|.....|#####|...#.|..#..|.#...|#####|.....",  // z
    "...#.|..#..|..#..|.#...|..#..|..#..|...#.|.....",  // {
    "..#..|..#..|..#..|..#..|..#..|..#..|..#..|.....",  // |
    ".#...|..#..|..#..|...#.|..#..|..#..|.#...|.....",  // }
    ".....|.....|.#...|#.#.#|...#.|.....|.....|.....",  // ~
};

// Latin-1 160-255: the plain character drawn and the mark above it
// (0 none, 1 grave, 2 acute, 3 circumflex, 4 tilde, 5 diaeresis, 6 ring).
struct Latin1Glyph {
  char base;
  char mark;
};

const Latin1Glyph kLatin1[96] = {
    {' ', 0}, {'!', 0}, {'c', 0}, {'L', 0}, {'o', 0}, {'Y', 0}, {'|', 0}, {'S', 0},
    {'"', 0}, {'C', 0}, {'a', 0}, {'<', 0}, {'-', 0}, {'-', 0}, {'R', 0}, {'-', 0},
    {'o', 0}, {'+', 0}, {'2', 0}, {'3', 0}, {'\'', 0}, {'u', 0}, {'P', 0}, {'.', 0},
    {',', 0}, {'1', 0}, {'o', 0}, {'>', 0}, {'4', 0}, {'2', 0}, {'3', 0}, {'?', 0},
    {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0},
    {'E', 0}, {'E', 0}, {'E', 0}, {'E', 0}, {'I', 0}, {'I', 0}, {'I', 0}, {'I', 0},
    {'D', 0}, {'N', 0}, {'O', 0}, {'O', 0}, {'O', 0}, {'O', 0}, {'O', 0}, {'x', 0},
    {'O', 0}, {'U', 0}, {'U', 0}, {'U', 0}, {'U', 0}, {'Y', 0}, {'P', 0}, {'B', 0},
    {'a', 1}, {'a', 2}, {'a', 3}, {'a', 4}, {'a', 5}, {'a', 6}, {'a', 0}, {'c', 0},
    {'e', 1}, {'e', 2}, {'e', 3}, {'e', 5}, {'i', 1}, {'i', 2}, {'i', 3}, {'i', 5},
    {'d', 0}, {'n', 4}, {'o', 1}, {'o', 2}, {'o', 3}, {'o', 4}, {'o', 5}, {'/', 0},
    {'o', 0}, {'u', 1}, {'u', 2}, {'u', 3}, {'u', 5}, {'y', 2}, {'p', 0}, {'y', 5},
};

// Mark rows drawn into master row 0 (lower-case letters start at row 2).
const char* const kMarks[7] = {"", ".#...", "...#.", "..#.#", ".#.#.", ".#.#.", "..#.."};

// The master bitmap of a code (0 = blank, 1 = ink), with marks applied.
void MasterGlyph(int code, unsigned char out[kMasterH][kMasterW]) {
  std::memset(out, 0, kMasterH * kMasterW);
  int base = code;
  int mark = 0;
  if (code >= 160 && code <= 255) {
    base = static_cast<unsigned char>(kLatin1[code - 160].base);
    mark = kLatin1[code - 160].mark;
    if (code == 160) return;  // no-break space: blank
  }
  if (base < 33 || base > 126) return;
  const char* art = kMasterArt[base - 32];
  for (int r = 0; r < kMasterH; ++r) {
    for (int c = 0; c < kMasterW; ++c) out[r][c] = art[r * (kMasterW + 1) + c] == '#';
  }
  if (mark > 0) {
    const char* row = kMarks[mark];
    for (int c = 0; c < kMasterW; ++c) out[0][c] |= row[c] == '#';
  }
}

// One font's cells: master rows 0-6 map onto mainRows rows, row 7 onto
// descRows rows, starting topPad rows down; columns scale by xScale.
void BuildFont(BitmapFont* font, std::vector<unsigned char>* store, int xScale, int topPad,
               int mainRows, int descRows) {
  const int cell = font->w * font->h;
  store->assign(static_cast<size_t>(font->nchars) * cell, 0);
  for (int g = 0; g < font->nchars; ++g) {
    unsigned char master[kMasterH][kMasterW];
    MasterGlyph(font->offset + g, master);
    unsigned char* glyph = store->data() + static_cast<size_t>(g) * cell;
    for (int r = 0; r < mainRows + descRows; ++r) {
      const int srcRow = r < mainRows ? r * 7 / mainRows : 7;
      const int y = topPad + r;
      if (y >= font->h) break;
      for (int c = 0; c < kMasterW * xScale && c < font->w; ++c) {
        glyph[y * font->w + c] = master[srcRow][c / xScale];
      }
    }
  }
  font->data = store->data();
}

BitmapFont g_fonts[4] = {
    {96, 32, 6, 12, nullptr, 0, {}},
    {224, 32, 15, 13, nullptr, 0, {}},
    {224, 32, 26, 23, nullptr, 0, {}},
    {128, 0, 5, 8, nullptr, 0, {}},
};
std::vector<unsigned char> g_fontData[4];
std::once_flag g_fontsBuilt;

void BuildFonts() {
  BuildFont(&g_fonts[0], &g_fontData[0], 1, 2, 7, 1);
  BuildFont(&g_fonts[1], &g_fontData[1], 2, 0, 11, 2);
  BuildFont(&g_fonts[2], &g_fontData[2], 3, 0, 21, 2);
  BuildFont(&g_fonts[3], &g_fontData[3], 1, 0, 7, 1);
  for (BitmapFont& font : g_fonts) ComputeGlyphWidths(&font);
}

}  // namespace

BitmapFont* GetBitmapFont(int sizeIndex) {
  std::call_once(g_fontsBuilt, BuildFonts);
  switch (sizeIndex) {
    case 0:
      return &g_fonts[0];
    case 2:
      return &g_fonts[2];
    case 3:
      return &g_fonts[3];
    default:
      return &g_fonts[1];
  }
}

void ComputeGlyphWidths(BitmapFont* font) {
  if (!font || !font->data) return;
  for (int c = font->offset; c < font->offset + font->nchars && c < 256; ++c) {
    if (c < 0) continue;
    const unsigned char* glyph =
        font->data + static_cast<size_t>(c - font->offset) * font->w * font->h;
    int minFirst = font->w;
    int maxCol = 0;
    for (int row = 0; row < font->h; ++row) {
      for (int col = 0; col < font->w; ++col) {
        if (!glyph[row * font->w + col]) continue;
        if (col < minFirst) minFirst = col;
        if (col > maxCol) maxCol = col;
      }
    }
    if (c == 32) {
      minFirst = 0;
      maxCol = font->w / 5;
    }
    int width = maxCol - minFirst + 1;
    if (width < 0) width = 0;
    font->glyphs[c].first = minFirst;
    font->glyphs[c].width = width;
  }
  font->widthsDone = 1;
}

namespace {

bool InFont(const BitmapFont* font, int code) {
  return code >= font->offset && code < font->offset + font->nchars;
}

void EnsureWidths(BitmapFont* font) {
  if (!font->widthsDone) ComputeGlyphWidths(font);
}

// Pen advance of one character: inked width plus a blank column, or 1 for a
// character outside the font.
int Advance(const BitmapFont* font, unsigned char code) {
  return InFont(font, code) ? font->glyphs[code].width + 1 : 1;
}

}  // namespace

void ImageChar(RasterImage* image, BitmapFont* font, int x, int y, int code, int color) {
  if (!font || !font->data) return;
  EnsureWidths(font);
  if (!InFont(font, code)) return;
  const unsigned char* glyph =
      font->data + static_cast<size_t>(code - font->offset) * font->w * font->h;
  const BitmapGlyph& g = font->glyphs[code];
  for (int row = 0; row < font->h; ++row) {
    for (int col = g.first; col < g.first + g.width && col < font->w; ++col) {
      if (glyph[row * font->w + col]) ImageSetPixelRaw(image, x + col - g.first, y + row, color);
    }
  }
}

int ImageString(RasterImage* image, BitmapFont* font, int x, int y, const char* text, int color) {
  if (!font || !text) return x;
  EnsureWidths(font);
  for (const char* p = text; *p; ++p) {
    const unsigned char code = static_cast<unsigned char>(*p);
    ImageChar(image, font, x, y, code, color);
    x += Advance(font, code);
  }
  return x;
}

int ImageStringWidth(BitmapFont* font, const char* text) {
  if (!font || !text) return 0;
  EnsureWidths(font);
  int width = 0;
  for (const char* p = text; *p; ++p) width += Advance(font, static_cast<unsigned char>(*p));
  return width;
}

int ImageFitString(BitmapFont* font, const char* text, int maxWidth, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  if (!font || !text) return 0;
  EnsureWidths(font);
  int acc = 0;
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    const unsigned char code = static_cast<unsigned char>(*p);
    const int next = acc + (InFont(font, code) ? font->glyphs[code].width : 0);
    if (next > maxWidth) break;
    out[n++] = *p;
    acc = next + 1;
  }
  out[n] = '\0';
  return acc;
}

void ImageCharUp(RasterImage* image, BitmapFont* font, int x, int y, int code, int color) {
  if (!font || !font->data || !InFont(font, code)) return;
  const unsigned char* glyph =
      font->data + static_cast<size_t>(code - font->offset) * font->w * font->h;
  for (int i = 0; i < font->w; ++i) {
    for (int j = 0; j < font->h; ++j) {
      if (glyph[j * font->w + i]) ImageSetPixelRaw(image, x + j, y - i, color);
    }
  }
}

void ImageStringUp(RasterImage* image, BitmapFont* font, int x, int y, const char* text,
                   int color) {
  if (!font || !text) return;
  EnsureWidths(font);
  for (const char* p = text; *p; ++p) {
    const unsigned char code = static_cast<unsigned char>(*p);
    ImageCharUp(image, font, x, y, code, color);
    y -= Advance(font, code);
  }
}
