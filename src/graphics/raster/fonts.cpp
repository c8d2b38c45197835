// The four built-in bitmap fonts. The glyphs come from real typefaces (the
// X11 fixed fonts for the two small cells, DejaVu Sans for the two large
// ones), packed one word per row in font_glyphs.cpp and unpacked into the
// byte-per-pixel cells when the fonts are first used.
#include "graphics/raster/fonts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "graphics/raster/fallback_font.h"
#include "graphics/raster/font_glyphs.h"

namespace {

void BuildFont(BitmapFont* font, std::vector<unsigned char>* store, const uint32_t* rows) {
  const size_t cells = static_cast<size_t>(font->nchars) * font->h;
  store->assign(cells * font->w, 0);
  for (size_t r = 0; r < cells; ++r) {
    for (int c = 0; c < font->w; ++c) (*store)[r * font->w + c] = (rows[r] >> c) & 1u;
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
  BuildFont(&g_fonts[0], &g_fontData[0], kGlyphs6x12);
  BuildFont(&g_fonts[1], &g_fontData[1], kGlyphs15x13);
  BuildFont(&g_fonts[2], &g_fontData[2], kGlyphs26x23);
  BuildFont(&g_fonts[3], &g_fontData[3], kGlyphs5x8);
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

// The code point of the UTF-8 character at p, moving p past it; a stray
// byte stands for itself.
uint32_t NextCodePoint(const char*& p) {
  const unsigned char lead = static_cast<unsigned char>(*p);
  if (lead < 0x80) {
    ++p;
    return lead;
  }
  size_t n = 0;
  while (n < 4 && p[n]) ++n;
  // A well-formed sequence of 2 to 4 bytes.
  size_t len = 0;
  if (lead >= 0xC2 && lead <= 0xF4) {
    len = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < len; ++i)
      if (i >= n || (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) len = 0;
  }
  if (len == 0) {
    ++p;
    return lead;
  }
  uint32_t cp = lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
  p += len;
  return cp;
}

// Row of the baseline in a font's cell: under the ink of "H".
int Baseline(const BitmapFont* font) {
  if (!InFont(font, 'H')) return font->h;
  const unsigned char* glyph = font->data + static_cast<size_t>('H' - font->offset) * font->w * font->h;
  for (int row = font->h - 1; row >= 0; --row)
    for (int col = 0; col < font->w; ++col)
      if (glyph[row * font->w + col]) return row + 1;
  return font->h;
}

// One character as drawn: a glyph of the font; for a character the font
// lacks, a glyph of the fallback face (halved for the tiny font) or else
// its \uXXXX form in the font's own glyphs. Nothing is ever drawn as '?'.
struct Shape {
  int code = -1;  // in the font
  const FallbackGlyph* glyph = nullptr;
  int first = 0, ink = 0;  // of the fallback glyph's columns
  char escaped[12] = {};
};

Shape ShapeOf(const BitmapFont* font, uint32_t cp) {
  Shape s;
  if (cp < 0x80 || InFont(font, static_cast<int>(cp))) {
    s.code = static_cast<int>(cp);
    return s;
  }
  if ((s.glyph = GetFallbackGlyph(cp, font->h < 10))) {
    const FallbackGlyph& g = *s.glyph;
    int lo = g.width, hi = -1;
    for (int r = 0; r < g.height; ++r)
      for (int c = 0; c < g.width; ++c)
        if (g.ink[static_cast<size_t>(r) * g.width + c]) {
          lo = std::min(lo, c);
          hi = std::max(hi, c);
        }
    // A glyph without ink is a space of its kind.
    if (hi < 0) {
      lo = 0;
      hi = g.width / 2 - 1;
    }
    s.first = lo;
    s.ink = hi - lo + 1;
    return s;
  }
  std::snprintf(s.escaped, sizeof s.escaped, cp > 0xFFFF ? "\\U%08X" : "\\u%04X",
                static_cast<unsigned>(cp));
  return s;
}

int Advance(const BitmapFont* font, int code) {
  return InFont(font, code) ? font->glyphs[code].width + 1 : 1;
}

int ShapeAdvance(const BitmapFont* font, const Shape& s) {
  if (s.code >= 0) return Advance(font, s.code);
  if (s.glyph) return s.ink + 1;
  int w = 0;
  for (const char* e = s.escaped; *e; ++e) w += Advance(font, static_cast<unsigned char>(*e));
  return w;
}

// Draws the shape with its left edge at x; `up` turns it a quarter to the
// left (the text then runs upwards from y).
void DrawShape(RasterImage* image, BitmapFont* font, int x, int y, const Shape& s, int color,
               bool up) {
  if (s.glyph) {
    const FallbackGlyph& g = *s.glyph;
    const int top = Baseline(font) - g.ascent;
    for (int r = 0; r < g.height; ++r)
      for (int c = s.first; c < s.first + s.ink && c < g.width; ++c)
        if (g.ink[static_cast<size_t>(r) * g.width + c]) {
          if (up)
            ImageSetPixelRaw(image, x + top + r, y - (c - s.first), color);
          else
            ImageSetPixelRaw(image, x + c - s.first, y + top + r, color);
        }
    return;
  }
  if (s.code >= 0) {
    if (up)
      ImageCharUp(image, font, x, y, s.code, color);
    else
      ImageChar(image, font, x, y, s.code, color);
    return;
  }
  for (const char* e = s.escaped; *e; ++e) {
    const int code = static_cast<unsigned char>(*e);
    if (up) {
      ImageCharUp(image, font, x, y, code, color);
      y -= Advance(font, code);
    } else {
      ImageChar(image, font, x, y, code, color);
      x += Advance(font, code);
    }
  }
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
  for (const char* p = text; *p;) {
    const Shape s = ShapeOf(font, NextCodePoint(p));
    DrawShape(image, font, x, y, s, color, false);
    x += ShapeAdvance(font, s);
  }
  return x;
}

int ImageStringWidth(BitmapFont* font, const char* text) {
  if (!font || !text) return 0;
  EnsureWidths(font);
  int width = 0;
  for (const char* p = text; *p;) width += ShapeAdvance(font, ShapeOf(font, NextCodePoint(p)));
  return width;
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
  for (const char* p = text; *p;) {
    const Shape s = ShapeOf(font, NextCodePoint(p));
    DrawShape(image, font, x, y, s, color, true);
    y -= ShapeAdvance(font, s);
  }
}
