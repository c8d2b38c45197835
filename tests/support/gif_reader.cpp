/*
 * Decodes the first image of a GIF held in memory into a RasterImage. ImageCreateFromGifData walks
 * the blocks and hands the image data to GifReadImage, which asks GifLzwReadByte for one pixel at
 * a time; that in turn draws codes from GetCode. All reading goes through GifMemRead, which moves
 * one shared position, so each step must consume its block exactly. A decoder has to be set up by
 * a call with init before it gives pixels. Below zero, -1 means the end of the data and -2 broken
 * data.
 */
#include "support/gif_reader.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Codes are at most 12 bits wide, which gives 4096 table entries.
constexpr int kTableSize = 4096;
constexpr int kStackSize = 8192;

// Reads one sub-block's length byte and data into out; -1 on a short read,
// otherwise the length (0 for the terminator).
int ReadSubBlock(GifMemSource* source, unsigned char* out) {
  // The length is one byte, so out must have room for 255 bytes.
  unsigned char count = 0;
  if (!GifMemRead(source, &count, 1)) return -1;
  if (count > 0 && !GifMemRead(source, out, count)) return -1;
  return count;
}

// Skips sub-blocks up to and including the zero-length one; 0 when the data
// ends first.
int SkipSubBlocks(GifMemSource* source) {
  unsigned char scratch[255];
  for (;;) {
    const int n = ReadSubBlock(source, scratch);
    if (n < 0) return 0;
    if (n == 0) return 1;
  }
}

// Codes below clearCode stand for themselves. With a code size of 8, clear is 256, end is 257, the
// first free entry (maxCode) is 258, and codes start 9 bits wide until 512 entries are reached.
void ResetTable(GifDecoder* d) {
  for (int i = 0; i < kTableSize; ++i) {
    d->prefix[i] = 0;
    d->suffix[i] = i < d->clearCode ? i : 0;
  }
  d->codeSize = d->setCodeSize + 1;
  d->maxCodeSize = 2 * d->clearCode;
  d->maxCode = d->clearCode + 2;
  d->sp = 0;
}

// Next code of codeSize bits, least significant bit first across sub-blocks;
// -1 after the zero-length sub-block, -2 when the data is cut off.
int GetCode(GifDecoder* d, GifMemSource* source) {
  while (d->lastBit - d->curBit < d->codeSize) {
    if (d->done) return -1;
    // The unread bits lie in the last two bytes; keep them in front.
    d->buf[0] = d->lastByte >= 2 ? d->buf[d->lastByte - 2] : 0;
    d->buf[1] = d->lastByte >= 1 ? d->buf[d->lastByte - 1] : 0;
    const int count = ReadSubBlock(source, d->buf + 2);
    if (count < 0) return -2;
    if (count == 0) d->done = 1;
    // Keeps the count of unread bits across the refill. With 3 bits left curBit becomes 13, and
    // bits 13 to 15 are the tail of the two bytes moved to the front. At the start it becomes 16,
    // past both.
    d->curBit = d->curBit - d->lastBit + 16;
    d->lastByte = 2 + count;
    d->lastBit = d->lastByte * 8;
  }
  int code = 0;
  for (int i = 0; i < d->codeSize; ++i, ++d->curBit) {
    if (d->buf[d->curBit >> 3] & (1 << (d->curBit & 7))) code |= 1 << i;
  }
  return code;
}

// The end code: consume what is left of the image data.
int EndOfData(GifDecoder* d, GifMemSource* source) {
  // With done set the terminator has already been read, and skipping again would eat into the next
  // block.
  if (d->done) return -2;
  d->done = 1;
  return SkipSubBlocks(source) ? -1 : -2;
}

// The first code of a table (after the start or a clear) is a plain pixel.
int FirstCode(GifDecoder* d, GifMemSource* source) {
  int code;
  do {
    code = GetCode(d, source);
  } while (code == d->clearCode);
  if (code < 0) return code;
  if (code == d->endCode) return EndOfData(d, source);
  // Right after a clear the table holds no strings yet, so a code above the end code has nothing
  // to refer to.
  if (code > d->endCode) return -2;
  d->firstCode = d->oldCode = code;
  return code;
}

}  // namespace

int GifMemRead(GifMemSource* source, unsigned char* out, size_t n) {
  // Testing the position first keeps the subtraction from wrapping. A failed read leaves the
  // position where it was.
  if (!source || source->pos > source->length || source->length - source->pos < n) return 0;
  if (n > 0) std::memcpy(out, source->data + source->pos, n);
  source->pos += n;
  return 1;
}

int GifLzwReadByte(GifDecoder* d, GifMemSource* source, int init, int minimumCodeSize) {
  if (init) {
    if (minimumCodeSize < 1 || minimumCodeSize > 8) return -2;
    d->setCodeSize = minimumCodeSize;
    d->clearCode = 1 << minimumCodeSize;
    d->endCode = d->clearCode + 1;
    ResetTable(d);
    d->curBit = 0;
    d->lastBit = 0;
    d->lastByte = 0;
    d->done = 0;
    // Makes the next call go through FirstCode, since the first code has no earlier string to
    // extend.
    d->fresh = 1;
    return 0;
  }
  if (d->fresh) {
    d->fresh = 0;
    return FirstCode(d, source);
  }
  // Strings are pushed last pixel first, so popping gives them in reading order.
  if (d->sp > 0) return d->stack[--d->sp];

  for (;;) {
    int code = GetCode(d, source);
    if (code < 0) return code;
    if (code == d->clearCode) {
      ResetTable(d);
      return FirstCode(d, source);
    }
    if (code == d->endCode) return EndOfData(d, source);
    // A code past the next free one names no string.
    if (code > d->maxCode) return -2;
    const int inCode = code;
    // The code names the entry about to be made: the previous string plus its own first pixel.
    // With a code size of 8, code 5 followed by 258 pushes 5, then expands the old code 5, giving
    // two more pixels of 5.
    if (code == d->maxCode) {
      if (d->sp >= kStackSize) return -2;
      d->stack[d->sp++] = d->firstCode;
      code = d->oldCode;
    }
    while (code >= d->clearCode) {
      if (code >= kTableSize || d->sp >= kStackSize) return -2;
      d->stack[d->sp++] = d->suffix[code];
      // An entry that is its own prefix would never end the walk.
      if (code == d->prefix[code]) return -2;
      code = d->prefix[code];
    }
    if (d->sp >= kStackSize) return -2;
    d->firstCode = d->suffix[code];
    d->stack[d->sp++] = d->firstCode;
    // A full table takes no more entries, but decoding goes on with those it has. The width grows
    // as entries reach a power of two, 9 to 10 bits at 512, and stops at 12.
    if (d->maxCode < kTableSize) {
      d->prefix[d->maxCode] = d->oldCode;
      d->suffix[d->maxCode] = d->firstCode;
      ++d->maxCode;
      if (d->maxCode >= d->maxCodeSize && d->maxCodeSize < kTableSize) {
        d->maxCodeSize *= 2;
        ++d->codeSize;
      }
    }
    // code has been walked down to a plain pixel by now, so the code as read is kept for the next
    // entry.
    d->oldCode = inCode;
    if (d->sp > 0) return d->stack[--d->sp];
  }
}

int GifReadImage(RasterImage* image, GifMemSource* source, const unsigned char* colourMap,
                 int interlaced) {
  for (int i = 0; i < 256; ++i) {
    image->red[i] = colourMap[3 * i];
    image->green[i] = colourMap[3 * i + 1];
    image->blue[i] = colourMap[3 * i + 2];
    // Every colour starts as unused and is claimed when a pixel needs it. The caller trims the
    // unused ones off the end of the palette.
    image->open[i] = 1;
  }
  image->colorsTotal = 256;

  unsigned char minimumCodeSize = 0;
  if (!GifMemRead(source, &minimumCodeSize, 1)) return 0;
  auto decoder = std::unique_ptr<GifDecoder>(new (std::nothrow) GifDecoder);
  if (!decoder) return 0;
  if (GifLzwReadByte(decoder.get(), source, 1, minimumCodeSize) < 0) return 0;

  static const int kStep[4] = {8, 8, 4, 2};
  // For a height of 3 the rows come as 0, 2, 1: row 8 is outside, the pass starting at 4 is empty,
  // the next gives row 2 and the last gives row 1.
  static const int kStart[4] = {0, 4, 2, 1};
  int x = 0;
  int y = 0;
  int pass = 0;
  int v;
  while ((v = GifLzwReadByte(decoder.get(), source, 0, 0)) >= 0) {
    if (v > 255) break;
    image->open[v] = 0;
    ImageSetPixel(image, x, y, v);
    if (++x < image->width) continue;
    x = 0;
    if (!interlaced) {
      ++y;
    } else {
      y += kStep[pass];
      // Small images have passes with no rows: go on to the next one.
      while (y >= image->height && pass < 3) y = kStart[++pass];
    }
    if (y >= image->height) break;
  }
  // Reads on past the last pixel to take in the end code and the remaining sub-blocks, so that the
  // caller finds the next block.
  GifLzwReadByte(decoder.get(), source, 0, 0);
  return 1;
}

RasterImage* ImageCreateFromGifData(const unsigned char* data, size_t length) {
  if (!data) return nullptr;
  GifMemSource source;
  source.data = data;
  source.length = length;

  unsigned char header[6];
  if (!GifMemRead(&source, header, 6)) return nullptr;
  if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0) {
    return nullptr;
  }
  unsigned char screen[7];
  if (!GifMemRead(&source, screen, 7)) return nullptr;
  // Zeroed at full size because GifReadImage copies 256 colours even when the file gives fewer.
  unsigned char globalMap[3 * 256] = {};
  if (screen[4] & 0x80) {
    // The low three bits give the size: 0 means 2 colours, 7 means 256.
    const size_t entries = size_t{1} << ((screen[4] & 7) + 1);
    if (!GifMemRead(&source, globalMap, 3 * entries)) return nullptr;
  }

  RasterImage* image = nullptr;
  int transparent = -1;
  unsigned char c = 0;
  while (GifMemRead(&source, &c, 1)) {
    if (c == 0x3B) {
      if (!image) return nullptr;
      while (image->colorsTotal > 0 && image->open[image->colorsTotal - 1]) --image->colorsTotal;
      return image;
    }
    if (c == 0x21) {
      unsigned char label = 0;
      if (!GifMemRead(&source, &label, 1)) break;
      if (label == 0xF9) {
        unsigned char block[255];
        const int n = ReadSubBlock(&source, block);
        if (n < 0) break;
        // The low bit of the first byte says whether the fourth holds a transparent colour index.
        // It is kept until the image that follows has been read.
        if (n >= 4 && (block[0] & 1)) transparent = block[3];
        if (n == 0) continue;  // that was the terminator
      }
      if (!SkipSubBlocks(&source)) break;
      continue;
    }
    if (c != 0x2C) continue;
    if (image) return image;  // later images are ignored
    unsigned char desc[9];
    if (!GifMemRead(&source, desc, 9)) break;
    // Sizes are stored low byte first: 0x40, 0x01 is 320.
    const int width = desc[4] | (desc[5] << 8);
    const int height = desc[6] | (desc[7] << 8);
    const int flags = desc[8];
    image = ImageCreate(width, height, 0);
    if (!image) return nullptr;
    image->interlace = (flags & 0x40) ? 1 : 0;
    unsigned char localMap[3 * 256] = {};
    const unsigned char* map = globalMap;
    if (flags & 0x80) {
      const size_t entries = size_t{1} << ((flags & 7) + 1);
      if (!GifMemRead(&source, localMap, 3 * entries)) break;
      map = localMap;
    }
    if (!GifReadImage(image, &source, map, image->interlace)) break;
    if (transparent >= 0) image->transparent = transparent;
  }
  // Reached when the data ends without a trailer or a block is cut short; a partly read image is
  // given up.
  ImageDestroy(image);
  return nullptr;
}
