/*
 * Draws the banner as a palette image and turns it into text that a PDF can hold. The picture is
 * split into palette bytes and pixel indexes; LzwEncode packs such bytes and Ascii85Lines makes
 * printable lines of the result. The steps share no state, so the caller passes each result to the
 * next one and owns the image.
 */
#include "banner_codec.h"

#include <cstring>
#include <unordered_map>

#include "graphics/raster/raster_image.h"

RasterImage* DrawBannerPicture() {
  RasterImage* image = ImageCreate(kBannerWidth, kBannerHeight, 0);
  if (!image) return nullptr;
  // A left-to-right gradient from deep to light blue takes 192 entries.
  int gradient[192];
  for (int i = 0; i < 192; ++i)
    gradient[i] = ImageColorResolve(image, 10 + i / 4, 40 + i * 2 / 3, 110 + i * 2 / 3);
  // Column 599 gives 599 * 192 / 600 = 191, the last gradient step, so the index stays inside the
  // array.
  for (int x = 0; x < kBannerWidth; ++x)
    ImageLine(image, x, 0, x, kBannerHeight - 1, gradient[x * 192 / kBannerWidth]);
  const int white = ImageColorResolve(image, 255, 255, 255);
  const int orange = ImageColorResolve(image, 245, 150, 30);
  const int shadow = ImageColorResolve(image, 8, 30, 70);
  const int pale = ImageColorResolve(image, 200, 225, 245);
  // A small bar chart as the mark at the left.
  const int heights[5] = {18, 30, 24, 40, 34};
  // The bars stand on y = 52 and grow upwards: i = 3 starts at x = 47 and reaches up to y = 12.
  // Each shadow is drawn first so that its bar covers it.
  for (int i = 0; i < 5; ++i) {
    int x = 14 + i * 11;
    ImageFilledRectangle(image, x + 2, 52 - heights[i] + 2, x + 9, 54, shadow);
    ImageFilledRectangle(image, x, 52 - heights[i], x + 7, 52, i == 3 ? orange : white);
  }
  ImageLine(image, 10, 53, 72, 53, pale);
  // The name in the large font with a drop shadow, a subtitle below it.
  BitmapFont* large = GetBitmapFont(2);
  BitmapFont* normal = GetBitmapFont(1);
  ImageString(image, large, 92, 8, "xvltx", shadow);
  ImageString(image, large, 90, 6, "xvltx", white);
  ImageString(image, normal, 92, 36, "web server log analysis", pale);
  // A rising trend line across the right half.
  const RasterPoint trend[6] = {{330, 48}, {390, 40}, {440, 44}, {500, 26}, {545, 30}, {588, 12}};
  // Each segment is drawn twice, one pixel apart, for a thicker line.
  for (int i = 0; i + 1 < 6; ++i) {
    ImageLine(image, static_cast<int>(trend[i].x), static_cast<int>(trend[i].y),
              static_cast<int>(trend[i + 1].x), static_cast<int>(trend[i + 1].y), orange);
    ImageLine(image, static_cast<int>(trend[i].x), static_cast<int>(trend[i].y) + 1,
              static_cast<int>(trend[i + 1].x), static_cast<int>(trend[i + 1].y) + 1, orange);
  }
  for (const RasterPoint& p : trend)
    ImageFilledRectangle(image, static_cast<int>(p.x) - 2, static_cast<int>(p.y) - 1,
                         static_cast<int>(p.x) + 2, static_cast<int>(p.y) + 3, white);
  return image;
}

std::vector<unsigned char> BannerPaletteBytes(const RasterImage* image) {
  std::vector<unsigned char> out(256 * 3, 0);
  for (int i = 0; i < image->colorsTotal && i < 256; ++i) {
    out[i * 3] = static_cast<unsigned char>(image->red[i]);
    out[i * 3 + 1] = static_cast<unsigned char>(image->green[i]);
    out[i * 3 + 2] = static_cast<unsigned char>(image->blue[i]);
  }
  return out;
}

// An index must fit in one byte, which holds for a palette of at most 256 colours.
std::vector<unsigned char> BannerIndexBytes(const RasterImage* image) {
  std::vector<unsigned char> out;
  out.reserve(static_cast<size_t>(image->width) * image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      out.push_back(static_cast<unsigned char>(ImageGetPixel(image, x, y)));
  return out;
}

namespace {

// Packs codes of varying width, highest bit first. Between calls fewer than 8 bits wait in the
// buffer, so a 12-bit code brings it to 19 at most.
struct BitWriter {
  std::vector<unsigned char> out;
  unsigned long buffer = 0;
  int count = 0;
  void Put(int code, int bits) {
    buffer = (buffer << bits) | static_cast<unsigned>(code);
    count += bits;
    while (count >= 8) {
      out.push_back(static_cast<unsigned char>(buffer >> (count - 8)));
      count -= 8;
    }
    // Drops the bits already written, so they cannot pile up in the buffer.
    buffer &= (1UL << count) - 1;
  }
  // Fills the last byte with zero bits on the right.
  void Flush() {
    if (count > 0) out.push_back(static_cast<unsigned char>(buffer << (8 - count)));
    count = 0;
    buffer = 0;
  }
};

}  // namespace

// Extends the prefix while the table knows it, then writes its code and enters the longer string.
// The bytes 7, 7, 7 give the codes 256, 7, 258, 257.
std::vector<unsigned char> LzwEncode(const std::vector<unsigned char>& data) {
  constexpr int kClear = 256, kEnd = 257, kFirst = 258, kLast = 4094;
  BitWriter writer;
  std::unordered_map<long, int> table;  // (prefix code << 8 | byte) -> code
  int bits = 9;
  int next = kFirst;
  writer.Put(kClear, bits);
  if (data.empty()) {
    writer.Put(kEnd, bits);
    writer.Flush();
    return writer.out;
  }
  // The reader adds a table entry after every code but the first, so the
  // writer counts one for each code it writes and widens its codes as soon
  // as the next entry needs the wider width (early change).
  auto added = [&]() {
    ++next;
    // The table is cleared before the codes outgrow 12 bits. The clear code still goes out in the
    // old width; the codes after it start again at 9 bits.
    if (next == kLast) {
      writer.Put(kClear, bits);
      table.clear();
      next = kFirst;
      bits = 9;
    } else if (next > (1 << bits) - 1 && bits < 12) {
      // Reaching 512 widens the codes to 10 bits, 1024 to 11 and 2048 to 12.
      ++bits;
    }
  };
  int prefix = data[0];
  for (size_t i = 1; i < data.size(); ++i) {
    const long key = (static_cast<long>(prefix) << 8) | data[i];
    auto found = table.find(key);
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    writer.Put(prefix, bits);
    // The entry must go in before added() runs: it takes the number before the increment, and a
    // clear has to remove it too.
    table.emplace(key, next);
    added();
    prefix = data[i];
  }
  writer.Put(prefix, bits);
  // The last code counts as well, since it can change the width in which the end code is read.
  added();
  writer.Put(kEnd, bits);
  writer.Flush();
  return writer.out;
}

std::string Ascii85Lines(const std::vector<unsigned char>& data) {
  std::string chars;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = data.size() - i < 4 ? data.size() - i : 4;
    unsigned long value = 0;
    for (size_t k = 0; k < 4; ++k) value = (value << 8) | (k < n ? data[i + k] : 0);
    // Only a full group of zeros becomes 'z'. A short one is written out, as its length tells the
    // reader how many bytes it holds: one zero byte gives "!!".
    if (n == 4 && value == 0) {
      chars += 'z';
      continue;
    }
    char group[5];
    // The remainders come lowest digit first, so the group is filled from its end. Of n bytes, n +
    // 1 characters are kept: the single byte 65 gives "5l".
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    chars.append(group, n + 1);
  }
  std::string out;
  size_t pos = 0;
  while (chars.size() - pos > 65) {
    out.append(chars, pos, 65);
    out += '\r';
    pos += 65;
  }
  // Holds 1 to 65 characters, or none for empty data. Up to 63 leave room for the two-character
  // end mark within 65.
  std::string last = chars.substr(pos);
  // The end mark stays on one line.
  if (last.size() <= 63) {
    out += last + "~>\r";
  } else {
    out += last + "\r~>\r";
  }
  return out;
}
