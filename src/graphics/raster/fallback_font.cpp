// Reads glyphs of a PCF font (the X11 portable compiled format): the table
// of contents, then the metrics, bitmaps and encodings tables. Every offset
// is checked against the file before it is read; a file that does not hold
// together gives no glyphs rather than a crash.
#include "graphics/raster/fallback_font.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Table types and format flags are separate sets of bits that share values: 1u << 2 is the metrics
// table in a type word but most-significant-byte-first order in a format word, so a mask must be
// tested against the right word.
constexpr uint32_t kPcfMetrics = 1u << 2;
constexpr uint32_t kPcfBitmaps = 1u << 3;
constexpr uint32_t kPcfEncodings = 1u << 5;
constexpr uint32_t kPcfByteMsb = 1u << 2;
constexpr uint32_t kPcfBitMsb = 1u << 3;
constexpr uint32_t kPcfCompressedMetrics = 0x100;
// The limit counts bytes after decompression, so a small compressed file cannot grow without bound
// in memory.
constexpr size_t kMaxFontBytes = 64u << 20;  // Unifont is about 5 MB

using Bytes = std::vector<unsigned char>;

// FindTable fills this only when offset + size lies within the file and size is at least 8; the
// bounds sums of the later readers rely on that.
struct Table {
  uint32_t format = 0;
  size_t offset = 0;
  size_t size = 0;
};

bool Get32(const Bytes& d, size_t at, bool msb, uint32_t* v) {
  // Comparing the remaining length, rather than at + 4 with the size, cannot wrap around for a
  // huge offset.
  if (at > d.size() || d.size() - at < 4) return false;
  const unsigned char* p = d.data() + at;
  *v = msb ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
           : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  return true;
}

bool Get16(const Bytes& d, size_t at, bool msb, uint32_t* v) {
  if (at > d.size() || d.size() - at < 2) return false;
  const unsigned char* p = d.data() + at;
  *v = msb ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
  return true;
}

// Bearings and descents may be negative: 0xFFFE becomes -2.
int Signed16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// The table of a type; its own format word (always little-endian) must
// repeat the one in the table of contents.
bool FindTable(const Bytes& d, uint32_t type, Table* t) {
  static const unsigned char kMagic[4] = {1, 'f', 'c', 'p'};
  uint32_t count = 0;
  if (d.size() < 8 || !std::equal(kMagic, kMagic + 4, d.begin()) || !Get32(d, 4, false, &count))
    return false;
  if (count > 64) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries of 16 bytes follow an 8-byte header, so entry 2 starts at byte 40.
    const size_t at = 8 + 16 * size_t{i};
    uint32_t ty = 0, format = 0, size = 0, offset = 0, own = 0;
    if (!Get32(d, at, false, &ty) || !Get32(d, at + 4, false, &format) ||
        !Get32(d, at + 8, false, &size) || !Get32(d, at + 12, false, &offset))
      return false;
    if (ty != type) continue;
    if (offset > d.size() || d.size() - offset < size || size < 8) return false;
    if (!Get32(d, offset, false, &own) || own != format) return false;
    *t = {format, offset, size};
    return true;
  }
  return false;
}

// Index of the glyph of a code point in the encodings table.
bool GlyphIndex(const Bytes& d, const Table& t, uint32_t cp, uint32_t* index) {
  const bool msb = t.format & kPcfByteMsb;
  uint32_t min2 = 0, max2 = 0, min1 = 0, max1 = 0;
  if (!Get16(d, t.offset + 4, msb, &min2) || !Get16(d, t.offset + 6, msb, &max2) ||
      !Get16(d, t.offset + 8, msb, &min1) || !Get16(d, t.offset + 10, msb, &max1))
    return false;
  const uint32_t b1 = cp >> 8, b2 = cp & 0xFF;
  // The range tests must come before the slot is computed, since the unsigned subtractions there
  // would wrap for a byte below its minimum.
  if (cp > 0xFFFF || b1 < min1 || b1 > max1 || b2 < min2 || b2 > max2) return false;
  // The table is a grid with the high byte as row and the low byte as column. With min1 = 0 and
  // low bytes 0 to 255, U+0141 gives slot 1 * 256 + 65 = 321, read 14 + 642 bytes into the table.
  const size_t slot = size_t{b1 - min1} * (max2 - min2 + 1) + (b2 - min2);
  const size_t at = t.offset + 14 + 2 * slot;
  if (at + 2 > t.offset + t.size || !Get16(d, at, msb, index)) return false;
  // 0xFFFF marks a code inside the grid that has no glyph.
  return *index != 0xFFFF;
}

struct Metrics {
  int left = 0, right = 0, advance = 0, ascent = 0, descent = 0;
};

bool GlyphMetrics(const Bytes& d, const Table& t, uint32_t index, Metrics* m) {
  const bool msb = t.format & kPcfByteMsb;
  uint32_t count = 0;
  // Compressed records have a 16-bit count and five single bytes biased by 0x80, so 0x88 means 8
  // and 0x7E means -2.
  if (t.format & kPcfCompressedMetrics) {
    if (!Get16(d, t.offset + 4, msb, &count) || index >= count) return false;
    const size_t at = t.offset + 6 + 5 * size_t{index};
    if (at + 5 > t.offset + t.size) return false;
    const unsigned char* p = d.data() + at;
    *m = {p[0] - 0x80, p[1] - 0x80, p[2] - 0x80, p[3] - 0x80, p[4] - 0x80};
    return true;
  }
  if (!Get32(d, t.offset + 4, msb, &count) || index >= count) return false;
  // Uncompressed records take 12 bytes, of which the first five 16-bit values are used; the last
  // two bytes are skipped.
  const size_t at = t.offset + 8 + 12 * size_t{index};
  if (at + 12 > t.offset + t.size) return false;
  uint32_t v[5];
  for (int k = 0; k < 5; ++k)
    if (!Get16(d, at + 2 * k, msb, &v[k])) return false;
  *m = {Signed16(v[0]), Signed16(v[1]), Signed16(v[2]), Signed16(v[3]), Signed16(v[4])};
  return true;
}

FallbackGlyph Halved(const FallbackGlyph& g) {
  FallbackGlyph h;
  // Sizes round up so that an odd last row or column keeps a place: width 15 gives 8, and column
  // 14 lands in column 7. One inked pixel in a 2 x 2 block inks the result, so thin strokes
  // survive.
  h.width = (g.width + 1) / 2;
  h.height = (g.height + 1) / 2;
  h.ascent = (g.ascent + 1) / 2;
  h.ink.assign(static_cast<size_t>(h.width) * h.height, 0);
  for (int r = 0; r < g.height; ++r)
    for (int c = 0; c < g.width; ++c)
      if (g.ink[static_cast<size_t>(r) * g.width + c])
        h.ink[static_cast<size_t>(r / 2) * h.width + c / 2] = 1;
  return h;
}

// The face as read from its file, and the glyphs handed out so far.
struct Face {
  std::string path = kFallbackFontPath;
  bool read = false;
  Bytes data;
  // Entries are never removed and each glyph has its own allocation, so pointers already handed
  // out stay valid as the map grows.
  std::map<std::pair<uint32_t, bool>, std::unique_ptr<FallbackGlyph>> glyphs;
  std::mutex mutex;
};

Face& TheFace() {
  static Face face;
  return face;
}

// gzopen reads plain files as they are, so either form of the file does.
Bytes ReadFontFile(const std::string& path) {
  Bytes data;
  if (path.empty()) return data;
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return data;
  unsigned char buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) {
    // An oversized file is dropped whole, because a truncated font is of no use.
    if (data.size() + static_cast<size_t>(n) > kMaxFontBytes) {
      data.clear();
      break;
    }
    data.insert(data.end(), buf, buf + n);
  }
  // A negative count is a read or decompression error; what was read before it is discarded, and
  // empty data then means no face.
  if (n < 0) data.clear();
  gzclose(f);
  return data;
}

}  // namespace

// The encodings table turns the code point into an index, which then selects both the metrics
// record and the bitmap offset. The output is written only on success.
bool ReadPcfGlyph(const Bytes& d, uint32_t cp, FallbackGlyph* out) {
  Table enc, met, bmp;
  if (!FindTable(d, kPcfEncodings, &enc) || !FindTable(d, kPcfMetrics, &met) ||
      !FindTable(d, kPcfBitmaps, &bmp))
    return false;
  uint32_t index = 0;
  Metrics m;
  if (!GlyphIndex(d, enc, cp, &index) || !GlyphMetrics(d, met, index, &m)) return false;
  const int width = m.right - m.left, height = m.ascent + m.descent;
  if (width < 0 || width > 64 || height < 0 || height > 64 || m.advance < 0 || m.advance > 64)
    return false;

  const bool msb = bmp.format & kPcfByteMsb, bitMsb = bmp.format & kPcfBitMsb;
  uint32_t count = 0, offset = 0;
  if (!Get32(d, bmp.offset + 4, msb, &count) || index >= count ||
      !Get32(d, bmp.offset + 8 + 4 * size_t{index}, msb, &offset))
    return false;
  // The low two format bits give the row padding, 1, 2, 4 or 8 bytes; bits 4 and 5 give the scan
  // unit in the same way.
  const size_t pad = size_t{1} << (bmp.format & 3);
  const size_t unit = size_t{1} << ((bmp.format >> 4) & 3);
  uint32_t dataSize = 0;
  const size_t sizes = bmp.offset + 8 + 4 * size_t{count};
  // Four data sizes follow the offsets, one for each padding; the one matching this format is
  // taken.
  if (!Get32(d, sizes + 4 * (bmp.format & 3), msb, &dataSize)) return false;
  const size_t start = sizes + 16;
  // Rows round up to whole padding units: width 9 with pad 4 gives 40 / 32 * 4 = 4 bytes.
  const size_t rowBytes = (static_cast<size_t>(width) + 8 * pad - 1) / (8 * pad) * pad;
  if (start > bmp.offset + bmp.size || bmp.offset + bmp.size - start < dataSize ||
      offset > dataSize || dataSize - offset < rowBytes * height)
    return false;

  FallbackGlyph g;
  // Taking the larger value keeps ink that reaches past the advance.
  g.width = std::max(m.advance, m.right);
  g.height = height;
  g.ascent = m.ascent;
  g.ink.assign(static_cast<size_t>(g.width) * height, 0);
  const unsigned char* rows = d.data() + start + offset;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      size_t byte = static_cast<size_t>(c) / 8;
      // Bytes run in the other order within a scan unit when bit and byte
      // order differ.
      if (msb != bitMsb && unit > 1) byte = byte / unit * unit + (unit - 1 - byte % unit);
      // The swap can point past a short row: with pad 1, unit 4 and width 8, byte 0 becomes 3
      // while the row has 1 byte.
      if (byte >= rowBytes) continue;
      const int bit = bitMsb ? 7 - c % 8 : c % 8;
      // A negative left bearing puts the first columns before the cell, where their ink is
      // dropped.
      const int col = m.left + c;
      if ((rows[static_cast<size_t>(r) * rowBytes + byte] >> bit) & 1)
        if (col >= 0 && col < g.width) g.ink[static_cast<size_t>(r) * g.width + col] = 1;
    }
  *out = std::move(g);
  return true;
}

const FallbackGlyph* GetFallbackGlyph(uint32_t cp, bool half) {
  Face& face = TheFace();
  std::lock_guard<std::mutex> lock(face.mutex);
  if (!face.read) {
    face.data = ReadFontFile(face.path);
    // Set even when reading failed, so a missing file is tried only once.
    face.read = true;
  }
  if (face.data.empty()) return nullptr;
  // A character the face lacks is remembered as such (a null entry).
  const auto key = std::make_pair(cp, half);
  auto it = face.glyphs.find(key);
  if (it == face.glyphs.end()) {
    FallbackGlyph g;
    std::unique_ptr<FallbackGlyph> glyph;
    if (ReadPcfGlyph(face.data, cp, &g))
      glyph = std::make_unique<FallbackGlyph>(half ? Halved(g) : std::move(g));
    it = face.glyphs.emplace(key, std::move(glyph)).first;
  }
  return it->second.get();
}
