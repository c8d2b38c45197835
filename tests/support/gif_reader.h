// GIF decoding from a memory buffer, for the tests that check the graphs the
// program wrote. Every length, code and table index read from the data is
// checked; malformed data ends in null, never in a read or write outside a
// buffer.
#pragma once

#include <cstddef>

#include "graphics/raster/raster_image.h"

struct GifMemSource {
  const unsigned char* data = nullptr;
  size_t length = 0;
  size_t pos = 0;
};

// Copies n bytes and advances; 0 (nothing copied) when fewer remain.
int GifMemRead(GifMemSource* source, unsigned char* out, size_t n);

// The LZW decoder of one image.
struct GifDecoder {
  // Bit reader over the sub-blocks: two bytes carried over plus one block.
  unsigned char buf[2 + 255];
  int curBit;
  int lastBit;
  int lastByte;
  int done;  // the zero-length sub-block has been read
  // Code table.
  int setCodeSize;
  int codeSize;
  int clearCode;
  int endCode;
  int maxCode;  // next free code
  int maxCodeSize;  // limit at which the width grows
  int prefix[4096];
  int suffix[4096];
  int stack[8192];
  int sp;
  int firstCode;
  int oldCode;
  int fresh;
};

// Next palette index; -1 at the end of the data, -2 on a malformed stream.
// With init set it starts a new image (minimum code size 1 to 8) and returns
// 0, or -2 for a code size out of range.
int GifLzwReadByte(GifDecoder* decoder, GifMemSource* source, int init, int minimumCodeSize);

// Fills the image from the stream with the 256-entry colour map (3 bytes an
// entry); 1 when the data was decoded (possibly short), 0 on a failed start.
int GifReadImage(RasterImage* image, GifMemSource* source, const unsigned char* colourMap,
                 int interlaced);

// The first image of a GIF87a/GIF89a held in memory; null when the data is
// malformed, truncated or too large.
RasterImage* ImageCreateFromGifData(const unsigned char* data, size_t length);
