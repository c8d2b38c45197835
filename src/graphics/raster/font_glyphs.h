// Glyph rows of the four graph fonts, made by scripts/make_fonts.py: one word
// per glyph row, bit c set when column c has ink, glyphs in code order.
#pragma once

#include <cstdint>

extern const uint32_t kGlyphs6x12[96 * 12];    // codes 32-127
extern const uint32_t kGlyphs15x13[224 * 13];  // codes 32-255
extern const uint32_t kGlyphs26x23[224 * 23];  // codes 32-255
extern const uint32_t kGlyphs5x8[128 * 8];     // codes 0-127
