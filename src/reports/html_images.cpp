/*
 * Draws the small pictures of the HTML pages pixel by pixel and writes them as GIF files.
 * WriteReportPicture has DrawReportPicture paint a palette picture for a file name, turns it into
 * bytes with EncodeGif and writes them in one go; an unknown name yields an empty picture, which
 * the encoder refuses, so no file is opened. EncodeGif feeds its LZW codes to a CodeWriter, which
 * appends data sub-blocks to the same output vector. The virtual-domain banner takes another path:
 * the raster image functions draw it, title text included, and ImageGif writes it.
 */
#include "reports/html_images.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "graphics/raster/raster_image.h"
#include "settings/settings_record.h"
#include "common/written_files.h"

namespace {

// Packs variable-width LZW codes into GIF data sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(int code, int width) {
    // Codes are packed from the lowest bit up. At most 7 bits are left over from earlier codes and
    // a code has at most 12, so 19 bits are in use at the peak and the 32-bit store cannot
    // overflow.
    bits_ |= static_cast<uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // Call once, after the end code: leftover bits go out as a last byte padded with zeros, and the
  // part-filled block must be flushed before the zero length byte that ends the image data.
  void Finish() {
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_ & 0xFF));
    bits_ = 0;
    count_ = 0;
    FlushBlock();
    out_.push_back(0);  // block terminator
  }

 private:
  void Byte(uint8_t b) {
    block_[blockSize_++] = b;
    if (blockSize_ == 255) FlushBlock();
  }
  void FlushBlock() {
    if (blockSize_ == 0) return;
    out_.push_back(static_cast<uint8_t>(blockSize_));
    out_.insert(out_.end(), block_, block_ + blockSize_);
    blockSize_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint32_t bits_ = 0;
  int count_ = 0;
  uint8_t block_[255] = {};
  int blockSize_ = 0;
};

void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

PalettePicture Blank(int w, int h, std::vector<uint32_t> palette) {
  PalettePicture p;
  p.width = w;
  p.height = h;
  p.palette = std::move(palette);
  p.pixels.assign(static_cast<size_t>(w) * h, 0);
  return p;
}

// Both corners are included and pixels outside the picture are skipped; a range with x0 above x1
// paints nothing.
void Fill(PalettePicture& p, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.pixels[static_cast<size_t>(y) * p.width + x] = c;
}

void Frame(PalettePicture& p, int x0, int y0, int x1, int y1, uint8_t c) {
  Fill(p, x0, y0, x1, y0, c);
  Fill(p, x0, y1, x1, y1, c);
  Fill(p, x0, y0, x0, y1, c);
  Fill(p, x1, y0, x1, y1, c);
}

PalettePicture DrawTop() {  // an arrow pointing up
  PalettePicture p = Blank(16, 16, {0xFFFFFF, 0x2050A0});
  // Each row is two pixels wider than the one above: row 3 covers columns 7 to 8, row 8 columns 2
  // to 13. Row 2 runs from 8 to 7 and stays empty.
  for (int y = 2; y < 9; ++y) Fill(p, 8 - (y - 2), y, 7 + (y - 2), y, 1);
  Fill(p, 6, 9, 9, 13, 1);
  return p;
}

PalettePicture DrawHelp() {  // a question mark in a disc
  PalettePicture p = Blank(16, 16, {0xFFFFFF, 0x2050A0, 0xFFFFFF});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Doubled coordinates keep the centre, 7.5, in whole numbers: pixel (7,1) gives 1 + 169 =
      // 170, within 225, while the corner (0,0) gives 450 and stays background.
      int dx = 2 * x - 15, dy = 2 * y - 15;
      if (dx * dx + dy * dy <= 15 * 15) p.pixels[y * 16 + x] = 1;
    }
  Fill(p, 5, 3, 10, 4, 2);
  Fill(p, 9, 5, 10, 7, 2);
  Fill(p, 7, 7, 8, 9, 2);
  Fill(p, 7, 11, 8, 12, 2);
  return p;
}

enum IconKind { kIconOverview, kIconGraph, kIconTable };

PalettePicture DrawIcon(IconKind kind) {
  PalettePicture p = Blank(32, 32, {0xFFFFFF, 0x404040, 0x3070C0, 0xE08020, 0xD0D8E8});
  Fill(p, 2, 2, 29, 29, 4);
  Frame(p, 2, 2, 29, 29, 1);
  if (kind == kIconOverview) {
    for (int line = 0; line < 5; ++line) Fill(p, 6, 7 + line * 4, line % 2 ? 20 : 25, 8 + line * 4, 1);
  } else if (kind == kIconGraph) {
    static const int kBars[5] = {10, 16, 8, 20, 13};
    for (int i = 0; i < 5; ++i) Fill(p, 6 + i * 4, 26 - kBars[i], 8 + i * 4, 26, i % 2 ? 3 : 2);
    Fill(p, 5, 27, 26, 27, 1);
  } else {
    for (int y = 6; y <= 26; y += 5) Fill(p, 5, y, 26, y, 1);
    for (int x = 5; x <= 26; x += 7) Fill(p, x, 6, x, 26, 1);
    // Painted after the grid, so the header band covers the column lines at 12 and 19.
    Fill(p, 6, 7, 25, 10, 2);
  }
  return p;
}

PalettePicture DrawBanner() {  // a shaded band with a few bars
  std::vector<uint32_t> palette;
  for (int i = 0; i < 32; ++i)
    palette.push_back(static_cast<uint32_t>((0x10 + i * 3) << 16 | (0x30 + i * 4) << 8 | (0x80 + i * 4)));
  palette.push_back(0xFFFFFF);
  palette.push_back(0xF0A030);
  PalettePicture p = Blank(606, 80, palette);
  // Column 0 maps to shade 0 and column 605 to shade 31; entries 32 and 33 are the white and
  // orange added after the shades.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 606; ++x) p.pixels[y * 606 + x] = static_cast<uint8_t>((x * 31) / 605);
  static const int kBars[8] = {20, 34, 28, 46, 40, 56, 50, 62};
  for (int i = 0; i < 8; ++i) Fill(p, 24 + i * 14, 70 - kBars[i], 33 + i * 14, 70, 33);
  Fill(p, 20, 71, 140, 72, 32);
  return p;
}

}  // namespace

std::vector<uint8_t> EncodeGif(const PalettePicture& picture) {
  std::vector<uint8_t> out;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.width > 0xFFFF ||
      picture.height > 0xFFFF || picture.pixels.size() != count || picture.palette.empty() ||
      picture.palette.size() > 256)
    return out;
  // Smallest bit count whose power of two holds the palette: 5 colours need 3 bits, so the colour
  // table has 8 entries and the last 3 are filled with black.
  int bits = 1;
  while ((1u << bits) < picture.palette.size()) ++bits;
  // An index outside the palette could collide with the clear, end or table codes. Nothing has
  // been written yet, so returning the empty vector reports the failure.
  for (uint8_t px : picture.pixels)
    if (px >= picture.palette.size()) return out;

  out.reserve(picture.pixels.size() / 2 + 1024);
  for (char c : std::string_view("GIF89a")) out.push_back(static_cast<uint8_t>(c));
  Put16(out, picture.width);
  Put16(out, picture.height);
  out.push_back(static_cast<uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  out.push_back(0);  // background colour index
  out.push_back(0);  // aspect ratio
  for (size_t i = 0; i < (1u << bits); ++i) {
    uint32_t c = i < picture.palette.size() ? picture.palette[i] : 0;
    out.push_back(static_cast<uint8_t>((c >> 16) & 0xFF));
    out.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(c & 0xFF));
  }
  out.push_back(0x2C);  // image descriptor
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, picture.width);
  Put16(out, picture.height);
  out.push_back(0);

  // GIF does not allow a code size under 2, so a two-colour picture still uses 2: clear is 4, end
  // is 5, the first free code is 6 and codes start 3 bits wide.
  const int minCodeSize = bits < 2 ? 2 : bits;
  out.push_back(static_cast<uint8_t>(minCodeSize));
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  CodeWriter writer(out);
  std::unordered_map<uint32_t, int> table;
  int width = minCodeSize + 1;
  int next = end + 1;
  writer.Put(clear, width);
  int prefix = picture.pixels[0];
  for (size_t i = 1; i < count; ++i) {
    const uint8_t px = picture.pixels[i];
    // A code is below 4096, so the shift leaves the low byte to the pixel and no two pairs share a
    // key.
    const uint32_t key = static_cast<uint32_t>(prefix) << 8 | px;
    auto it = table.find(key);
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    writer.Put(prefix, width);
    if (next < 4096) {
      table.emplace(key, next);
      // The decoder adds this entry one code later; it widens its codes
      // when the entry it adds fills the current width.
      if (next == (1 << width) && width < 12) ++width;
      ++next;
    } else {
      // All 4096 codes are taken: the clear code goes out at the old width, and only then does
      // coding start again with an empty table.
      writer.Put(clear, width);
      table.clear();
      width = minCodeSize + 1;
      next = end + 1;
    }
    prefix = px;
  }
  writer.Put(prefix, width);
  writer.Put(end, width);
  writer.Finish();
  out.push_back(0x3B);  // trailer
  return out;
}

PalettePicture DrawReportPicture(const std::string& name) {
  if (name == "Top.gif") return DrawTop();
  if (name == "Help.gif") return DrawHelp();
  if (name == "OverviewIcon.gif") return DrawIcon(kIconOverview);
  if (name == "GraphIcon.gif") return DrawIcon(kIconGraph);
  if (name == "TableIcon.gif") return DrawIcon(kIconTable);
  if (name == "blackdot.gif") return Blank(16, 5, {0x000000, 0x000000});
  if (name == "Veltrax.gif") return DrawBanner();
  return PalettePicture{};
}

int WriteReportPicture(const std::string& name, const char* path) {
  std::vector<uint8_t> bytes = EncodeGif(DrawReportPicture(name));
  if (bytes.empty() || !path) return 0;
  FILE* file = OpenOutputFile(path, "wb");
  if (!file) return 0;
  size_t written = fwrite(bytes.data(), 1, bytes.size(), file);
  int closed = fclose(file);
  return written == bytes.size() && closed == 0 ? 1 : 0;
}

// The result indexes both arrays of WriteVirtualBanner, so it must stay within 0 to 4. A period
// split wins over webcasts.
int VirtualBannerKind() {
  if (gSettings.multidomains > 0 || MultiReportModeOf(gSettings.multireport_mode) == kMultiReportVirtualHost) return 0;
  if (gSettings.multi_period >= 1 && gSettings.multi_period <= 3) return gSettings.multi_period;
  if (gSettings.multiwebcasts) return 4;
  return 0;  // folders and clients: the domains banner too, so the list page has its picture
}

int WriteVirtualBanner(const char* path) {
  if (!path) return 0;
  static const char* const kTitles[] = {"Domains", "Months", "Weeks", "Periods", "Webcasts"};
  static const int kColours[] = {0x2050A0, 0x20806A, 0x6A5AA0, 0x806A20, 0xA04020};
  const int kind = VirtualBannerKind();
  RasterImage* image = ImageCreate(200, 60, 0);
  if (!image) return 0;
  const int white = ImageColorResolveRGB(image, 0xFFFFFF);
  const int ink = ImageColorResolveRGB(image, kColours[kind]);
  const int light = ImageColorResolveRGB(image, 0xD8E0F0);
  ImageFilledRectangle(image, 0, 0, 199, 59, white);
  ImageFilledRectangle(image, 0, 0, 199, 8, light);
  ImageFilledRectangle(image, 0, 51, 199, 59, light);
  ImageRectangle(image, 0, 0, 199, 59, ink);
  // A stack of pages: one report set per domain.
  for (int i = 0; i < 3; ++i) {
    const int x = 10 + i * 6, y = 14 + i * 5;
    ImageFilledRectangle(image, x, y, x + 22, y + 26, white);
    ImageRectangle(image, x, y, x + 22, y + 26, ink);
  }
  for (int line = 0; line < 4; ++line)
    ImageFilledRectangle(image, 26, 30 + line * 5, 38, 31 + line * 5, ink);
  // Without the font the banner is still written, just without its title. The title is centred in
  // the 148 pixels from column 48: a width of 60 starts at 92.
  if (BitmapFont* font = GetBitmapFont(1)) {
    const char* title = kTitles[kind];
    const int w = ImageStringWidth(font, title);
    ImageString(image, font, 48 + (148 - w) / 2, 22, title, ink);
  }
  FILE* file = OpenOutputFile(path, "wb");
  if (!file) {
    ImageDestroy(image);
    return 0;
  }
  ImageGif(image, file, 0);
  ImageDestroy(image);
  return fclose(file) == 0 ? 1 : 0;
}
