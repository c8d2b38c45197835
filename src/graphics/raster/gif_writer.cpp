// GIF87a / GIF89a writer with a classic LZW encoder and a run-length encoder
// whose codes any decoder expands but which never builds LZW strings.
#include "graphics/raster/gif_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kHashSize = 5003;
constexpr int kMaxCodes = 4096;

// Encoder state: one image at a time, reset by ImageGif.
struct GifEncoderState {
  FILE* file = nullptr;
  RasterImage* image = nullptr;
  // Pixel walk.
  int curX = 0;
  int curY = 0;
  int pass = 0;
  long countDown = 0;
  const unsigned char* row = nullptr;  // pixels of row curY
  // Bit buffer and sub-block.
  unsigned long bitBuffer = 0;
  int bitCount = 0;
  unsigned char block[256] = {};
  int blockLength = 0;
  int blockLimit = 254;
  // LZW.
  int hashKey[kHashSize] = {};
  int hashCode[kHashSize] = {};
  int width = 0;  // code width
  int maxCode = 0;
  int initBits = 0;
  int clearCode = 0;
  int eofCode = 0;
  int nextCode = 0;
  bool clearFlag = false;
  bool hashed = true;  // the hash still decides which strings are found
};

// One per thread: graph images may be encoded on a writer thread while the
// report thread encodes its own. Constant-initialised, so reached without a
// first-use check.
constinit thread_local GifEncoderState g_enc;

// Child codes of the current table: a short walk of the string's children a
// pixel where the hash takes probes. The hash stays the table of record
// while its layout can matter: every string but "0 then 0" stays found
// until the clear once added, and that one is lost when a probe stops at
// its slot (key 0) and another string takes the slot. Once "0 then 0" sits
// in slot 0, its first probe slot, nothing can take that slot (probes from
// other strings reach it only after every other slot), so the hash has no
// more say until the clear.

struct LzwTables {
  // A code's strings one pixel longer: its first child, each child's next
  // sibling and the pixel that extends it (0: none; no child is code 0).
  uint16_t first[kMaxCodes];
  uint16_t next[kMaxCodes];
  unsigned char pixel[kMaxCodes];
};

// The thread's child tables (20 KB), made at its first image and kept.
thread_local std::unique_ptr<LzwTables> g_lzwTables;

void PutByte(int b, FILE* file) { std::fputc(b & 0xFF, file); }

void PutWord(int w, FILE* file) {
  PutByte(w & 0xFF, file);
  PutByte((w >> 8) & 0xFF, file);
}

// ---- Pixel order ----

// The row the walk is on; null past the image (reads as 0) or for a
// true-colour image, which goes through ImageGetPixel.
const unsigned char* WalkRow(const RasterImage* image, int y) {
  if (image->trueColor || !image->rows || y < 0 || y >= image->height) return nullptr;
  return image->rows[y];
}

void ResetPixelWalk(RasterImage* image) {
  g_enc.image = image;
  g_enc.curX = 0;
  g_enc.curY = 0;
  g_enc.pass = 0;
  g_enc.countDown = static_cast<long>(image->width) * image->height;
  g_enc.row = WalkRow(image, 0);
}

// Moves the walk to the start of the next row in file order.
void NextWalkRow() {
  RasterImage* image = g_enc.image;
  g_enc.curX = 0;
  if (!image->interlace) {
    ++g_enc.curY;
  } else {
    static const int kStep[4] = {8, 8, 4, 2};
    static const int kStart[4] = {0, 4, 2, 1};
    g_enc.curY += kStep[g_enc.pass];
    while (g_enc.curY >= image->height && g_enc.pass < 3) {
      ++g_enc.pass;
      g_enc.curY = kStart[g_enc.pass];
    }
  }
  g_enc.row = WalkRow(image, g_enc.curY);
}

int GifNextPixel() {
  if (g_enc.countDown <= 0) return -1;
  RasterImage* image = g_enc.image;
  const int x = g_enc.curX;
  const int value = g_enc.row ? g_enc.row[x] : ImageGetPixel(image, x, g_enc.curY) & 0xFF;
  --g_enc.countDown;
  if (++g_enc.curX == image->width) NextWalkRow();
  return value;
}

// ---- Bits and sub-blocks ----

void FlushBlock() {
  if (g_enc.blockLength > 0) {
    PutByte(g_enc.blockLength, g_enc.file);
    std::fwrite(g_enc.block, 1, g_enc.blockLength, g_enc.file);
    g_enc.blockLength = 0;
  }
}

void BlockByte(int b) {
  g_enc.block[g_enc.blockLength++] = static_cast<unsigned char>(b);
  if (g_enc.blockLength >= g_enc.blockLimit) FlushBlock();
}

void PutBits(int code, int width) {
  g_enc.bitBuffer |= static_cast<unsigned long>(code) << g_enc.bitCount;
  g_enc.bitCount += width;
  while (g_enc.bitCount >= 8) {
    BlockByte(static_cast<int>(g_enc.bitBuffer & 0xFF));
    g_enc.bitBuffer >>= 8;
    g_enc.bitCount -= 8;
  }
}

void FlushBits() {
  if (g_enc.bitCount > 0) BlockByte(static_cast<int>(g_enc.bitBuffer & 0xFF));
  g_enc.bitBuffer = 0;
  g_enc.bitCount = 0;
  FlushBlock();
}

// ---- LZW ----

void LzwOutput(int code) {
  PutBits(code, g_enc.width);
  if (g_enc.clearFlag) {
    g_enc.width = g_enc.initBits;
    g_enc.maxCode = (1 << g_enc.width) - 1;
    g_enc.clearFlag = false;
  } else if (g_enc.nextCode > g_enc.maxCode) {
    ++g_enc.width;
    g_enc.maxCode = g_enc.width == 12 ? kMaxCodes : (1 << g_enc.width) - 1;
  }
}

// Zero between images; null when the memory cannot be had (the hash alone
// then).
LzwTables* LzwChildTables() {
  if (!g_lzwTables) g_lzwTables.reset(new (std::nothrow) LzwTables());
  return g_lzwTables.get();
}

// Empties the child entries of the codes given out and the hash.
void LzwClearTable(LzwTables* tables) {
  if (tables) std::fill(tables->first, tables->first + g_enc.nextCode, uint16_t{0});
  std::fill(g_enc.hashKey, g_enc.hashKey + kHashSize, -1);
  g_enc.hashed = true;
}

// Takes "0 then 0" out of the children of 0.
void LzwForgetZeroThenZero(LzwTables* tables) {
  uint16_t* link = &tables->first[0];
  while (*link && tables->pixel[*link] != 0) link = &tables->next[*link];
  if (*link) *link = tables->next[*link];
}

// Where the string ent then c goes in the hash, or -(code + 1) when a probe
// finds it.
int LzwHashSlot(int ent, int c) {
  const int* const hashKey = g_enc.hashKey;
  const int key = (c << 12) + ent;
  int i = (c << 4) ^ ent;
  if (hashKey[i] == key) return -(g_enc.hashCode[i] + 1);
  if (hashKey[i] >= 0) {
    const int probe = i == 0 ? 1 : kHashSize - i;
    do {
      i -= probe;
      if (i < 0) i += kHashSize;
      if (hashKey[i] == key) return -(g_enc.hashCode[i] + 1);
    } while (hashKey[i] > 0);
  }
  return i;
}

// The string ent then c is not among the child codes: its code when the hash
// finds it, else ent is written and the string added (or the table cleared
// when full) and c starts the next string.
int LzwMiss(LzwTables* tables, int ent, int c) {
  int slot = -1;
  if (g_enc.hashed) {
    slot = LzwHashSlot(ent, c);
    if (slot < 0) return -slot - 1;
  }
  LzwOutput(ent);
  const int code = g_enc.nextCode;
  if (code >= kMaxCodes) {
    LzwClearTable(tables);
    g_enc.nextCode = g_enc.clearCode + 2;
    g_enc.clearFlag = true;
    LzwOutput(g_enc.clearCode);
    return c;
  }
  const int key = (c << 12) + ent;
  if (slot >= 0) {
    if (tables && g_enc.hashKey[slot] == 0) LzwForgetZeroThenZero(tables);  // "0 then 0" lost
    g_enc.hashKey[slot] = key;
    g_enc.hashCode[slot] = code;
    if (tables && key == 0 && slot == 0) g_enc.hashed = false;
  }
  if (tables) {
    tables->pixel[code] = static_cast<unsigned char>(c);
    tables->next[code] = tables->first[ent];
    tables->first[ent] = static_cast<uint16_t>(code);
  }
  g_enc.nextCode = code + 1;
  return c;
}

// Extends the current string by c, or writes it and starts a new one.
template <bool kChild>
int LzwStep(LzwTables* tables, int ent, int c) {
  if (kChild) {
    for (int code = tables->first[ent]; code; code = tables->next[code])
      if (tables->pixel[code] == c) return code;
  }
  return LzwMiss(tables, ent, c);
}

// Every pixel after the first; returns the string left at the end.
template <bool kChild>
int LzwPixels(LzwTables* tables, int ent) {
  const int width = g_enc.image->width;
  while (g_enc.countDown > 0) {
    const unsigned char* row = g_enc.row;
    if (!row) {
      ent = LzwStep<kChild>(tables, ent, GifNextPixel());
      continue;
    }
    // The rest of this row straight from memory.
    const int from = g_enc.curX;
    const long left = g_enc.countDown;
    const int to = left < width - from ? from + static_cast<int>(left) : width;
    for (int x = from; x < to; ++x) ent = LzwStep<kChild>(tables, ent, row[x]);
    g_enc.countDown -= to - from;
    g_enc.curX = to;
    if (to == width) NextWalkRow();
  }
  return ent;
}

void GifCompressLZW(int initBits) {
  g_enc.blockLimit = 254;
  g_enc.initBits = initBits;
  g_enc.width = initBits;
  g_enc.maxCode = (1 << initBits) - 1;
  g_enc.clearCode = 1 << (initBits - 1);
  g_enc.eofCode = g_enc.clearCode + 1;
  g_enc.nextCode = g_enc.clearCode + 2;
  g_enc.clearFlag = false;
  std::fill(g_enc.hashKey, g_enc.hashKey + kHashSize, -1);
  g_enc.hashed = true;
  LzwTables* const tables = LzwChildTables();

  LzwOutput(g_enc.clearCode);
  int ent = GifNextPixel();
  if (ent < 0) ent = 0;
  ent = tables ? LzwPixels<true>(tables, ent) : LzwPixels<false>(nullptr, ent);
  LzwOutput(ent);
  LzwOutput(g_enc.eofCode);
  FlushBits();
  LzwClearTable(tables);
  std::fflush(g_enc.file);
}

// ---- Run-length ----

struct RunLengthState {
  int outBits, outBump, outClear, outCount;
  int tableMax, tablePixel, justCleared;
  int runPixel, runCount;
  int initBits, clearCode, eofCode, baseCode, bumpInit, clearInit, maxCodes;
};

constinit thread_local RunLengthState g_rl{};

void RlResetAfterClear() {
  g_rl.outBits = g_rl.initBits;
  g_rl.outBump = g_rl.bumpInit;
  g_rl.outClear = g_rl.clearInit;
  g_rl.outCount = 0;
  g_rl.tableMax = 0;
  g_rl.justCleared = 1;
}

void RlPutCode(int v) { PutBits(v, g_rl.outBits); }

void RlClear() {
  RlPutCode(g_rl.clearCode);
  RlResetAfterClear();
}

void RlPutPlain(int v) {
  g_rl.justCleared = 0;
  RlPutCode(v);
  ++g_rl.outCount;
  if (g_rl.outCount >= g_rl.outBump) {
    ++g_rl.outBits;
    g_rl.outBump += 1 << (g_rl.outBits - 1);
  }
  if (g_rl.outCount >= g_rl.outClear) RlClear();
}

unsigned IntSqrt(unsigned x) {
  unsigned r = static_cast<unsigned>(std::sqrt(static_cast<double>(x)));
  while (r > 0 && r * r > x) --r;
  while ((r + 1) * (r + 1) <= x) ++r;
  return r;
}

unsigned TriangleCount(unsigned count, unsigned n) {
  unsigned cost = 0;
  const unsigned per = n * (n + 1) / 2;
  while (count >= per) {
    cost += n;
    count -= per;
  }
  if (count > 0) {
    unsigned k = IntSqrt(count);
    while (k > 0 && k * (k + 1) >= 2 * count) --k;
    while (k * (k + 1) < 2 * count) ++k;
    cost += k;
  }
  return cost;
}

void RlFlushFromClear(int count) {
  g_rl.outClear = g_rl.maxCodes;
  g_rl.tablePixel = g_rl.runPixel;
  int k = 1;
  while (count > 0) {
    if (k == 1) {
      g_rl.tableMax = 1;
      RlPutPlain(g_rl.runPixel);
      count -= 1;
    } else if (count >= k) {
      g_rl.tableMax = k;
      RlPutPlain(g_rl.baseCode + k - 2);
      count -= k;
    } else if (count == 1) {
      ++g_rl.tableMax;
      RlPutPlain(g_rl.runPixel);
      count = 0;
    } else {
      ++g_rl.tableMax;
      RlPutPlain(g_rl.baseCode + count - 2);
      count = 0;
    }
    k = g_rl.outCount == 0 ? 1 : k + 1;
  }
  g_rl.outClear = g_rl.clearInit;
  if (g_rl.outCount >= g_rl.outClear) RlClear();
}

void RlFlushClearOrRepeat(int count) {
  if (1 + TriangleCount(count, g_rl.maxCodes) < static_cast<unsigned>(count)) {
    RlClear();
    RlFlushFromClear(count);
  } else {
    for (int i = 0; i < count; ++i) RlPutPlain(g_rl.runPixel);
  }
}

void RlFlushWithTable(int count) {
  int reps = count / g_rl.tableMax;
  int left = count % g_rl.tableMax;
  int repLeft = left > 0 ? 1 : 0;
  if (g_rl.outCount + reps + repLeft > g_rl.maxCodes) {
    reps = g_rl.maxCodes - g_rl.outCount;
    left = count - reps * g_rl.tableMax;
    repLeft = 1 + static_cast<int>(TriangleCount(left, g_rl.maxCodes));
  }
  if (1 + TriangleCount(count, g_rl.maxCodes) < static_cast<unsigned>(reps + repLeft)) {
    RlClear();
    RlFlushFromClear(count);
    return;
  }
  g_rl.outClear = g_rl.maxCodes;
  for (int i = 0; i < reps; ++i) RlPutPlain(g_rl.baseCode + g_rl.tableMax - 2);
  if (left > 0) {
    if (g_rl.justCleared) {
      RlFlushFromClear(left);
    } else if (left == 1) {
      RlPutPlain(g_rl.runPixel);
    } else {
      RlPutPlain(g_rl.baseCode + left - 2);
    }
  }
  g_rl.outClear = g_rl.clearInit;
  if (g_rl.outCount >= g_rl.outClear) RlClear();
}

void RlFlushRun() {
  if (g_rl.runCount == 1) {
    RlPutPlain(g_rl.runPixel);
  } else if (g_rl.justCleared) {
    RlFlushFromClear(g_rl.runCount);
  } else if (g_rl.tableMax < 2 || g_rl.tablePixel != g_rl.runPixel) {
    RlFlushClearOrRepeat(g_rl.runCount);
  } else {
    RlFlushWithTable(g_rl.runCount);
  }
  g_rl.runCount = 0;
}

void GifCompressRunLength(int initBits) {
  g_enc.blockLimit = 255;
  g_rl = RunLengthState();
  g_rl.initBits = initBits;
  g_rl.clearCode = 1 << (initBits - 1);
  g_rl.eofCode = g_rl.clearCode + 1;
  g_rl.baseCode = g_rl.clearCode + 2;
  g_rl.bumpInit = g_rl.clearCode - 1;
  g_rl.clearInit = initBits <= 3 ? 9 : g_rl.clearCode - 2;
  g_rl.maxCodes = 4093 - g_rl.clearCode;
  RlResetAfterClear();
  RlPutCode(g_rl.clearCode);
  g_rl.runCount = 0;
  for (;;) {
    const int c = GifNextPixel();
    if (g_rl.runCount > 0 && c != g_rl.runPixel) RlFlushRun();
    if (c < 0) break;
    if (c == g_rl.runPixel) {
      ++g_rl.runCount;
    } else {
      g_rl.runPixel = c;
      g_rl.runCount = 1;
    }
  }
  RlPutCode(g_rl.eofCode);
  FlushBits();
}

// Highest palette index a pixel uses.
int HighestPixelIndex(const RasterImage* image) {
  // In bytes, so that the compiler takes many pixels a step.
  unsigned char highest = 0;
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* row = image->rows[y];
    for (int x = 0; x < image->width; ++x) highest = row[x] > highest ? row[x] : highest;
  }
  return highest;
}

}  // namespace

int GifBitsPerPixel(int colors) {
  int bits = 1;
  while (bits < 8 && colors > (1 << bits)) ++bits;
  return bits;
}

void GifEncode(FILE* file, RasterImage* image, int bits) {
  g_enc.file = file;
  ResetPixelWalk(image);
  g_enc.bitBuffer = 0;
  g_enc.bitCount = 0;
  g_enc.blockLength = 0;

  const bool gif89 = image->transparent >= 0;
  std::fwrite(gif89 ? "GIF89a" : "GIF87a", 1, 6, file);
  PutWord(image->width, file);
  PutWord(image->height, file);
  PutByte(0x80 | ((bits - 1) << 4) | (bits - 1), file);
  PutByte(0, file);
  PutByte(0, file);
  const int entries = 1 << bits;
  for (int i = 0; i < entries; ++i) {
    PutByte(image->red[i], file);
    PutByte(image->green[i], file);
    PutByte(image->blue[i], file);
  }
  if (gif89) {
    const unsigned char ext[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00,
                                  static_cast<unsigned char>(image->transparent & 0xFF), 0x00};
    std::fwrite(ext, 1, sizeof ext, file);
  }
  PutByte(0x2C, file);
  PutWord(0, file);
  PutWord(0, file);
  PutWord(image->width, file);
  PutWord(image->height, file);
  PutByte(image->interlace ? 0x40 : 0x00, file);
  const int codeSize = bits < 2 ? 2 : bits;
  PutByte(codeSize, file);
  if (image->runLengthGif) {
    GifCompressRunLength(codeSize + 1);
  } else {
    GifCompressLZW(codeSize + 1);
  }
  PutByte(0, file);
  PutByte(0x3B, file);
}

int ImageGif(RasterImage* image, FILE* file, int runLength) {
  if (!image || !file || image->trueColor || !image->rows) return 0;
  image->runLengthGif = runLength ? 1 : 0;
  // Pixels may use entries past colorsTotal (ImageColorSet does not count
  // them); the table must cover every index the data holds.
  int colors = image->colorsTotal;
  const int needed = HighestPixelIndex(image) + 1;
  if (needed > colors) colors = needed;
  GifEncode(file, image, GifBitsPerPixel(colors));
  return std::ferror(file) ? 0 : 1;
}
