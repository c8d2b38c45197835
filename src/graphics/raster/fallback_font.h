// The fallback face of the graph text: characters the built-in fonts do not
// hold are drawn from GNU Unifont, read at run time from the PCF file of the
// Debian package xfonts-unifont. Without the file (or without a glyph) the
// caller shows the character in its \uXXXX form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the face is read from: a fixed system path.
constexpr const char kFallbackFontPath[] = "/usr/share/fonts/X11/misc/unifont.pcf.gz";

struct FallbackGlyph {
  int width = 0;   // of the cell
  int height = 0;  // rows
  int ascent = 0;  // rows above the baseline
  std::vector<unsigned char> ink;  // width x height, non-zero = ink
};

// The glyph of a code point, halved in both directions when `half`; nullptr
// when the face is missing or has no glyph for it. Glyphs live as long as
// the process.
const FallbackGlyph* GetFallbackGlyph(uint32_t codePoint, bool half);

// Parses a PCF font (uncompressed bytes) and returns the glyph of one code
// point; false when the data is no PCF font or holds no such glyph.
bool ReadPcfGlyph(const std::vector<unsigned char>& pcf, uint32_t codePoint, FallbackGlyph* out);
