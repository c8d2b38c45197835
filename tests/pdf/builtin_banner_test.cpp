/*
 * Checks that the banner picture held as text in the program is the one the generator draws. Held
 * text passes through Ascii85Decode and, for the pixels, on through LzwDecode, and the bytes are
 * compared with the index and palette bytes of a freshly drawn picture. The same two decoders then
 * take back what the generator's encoders make of short and long inputs. Both decoders report
 * through an ok flag that turns true only at the end marker of their format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banner_codec.h"
#include "graphics/raster/raster_image.h"
#include "pdf/builtin_banner.h"

namespace {

// Decoders written from the PDF filter definitions, independent of the
// generator's encoders.
std::vector<unsigned char> Ascii85Decode(const std::string& text, bool* ok) {
  std::vector<unsigned char> out;
  unsigned long value = 0;
  int count = 0;
  *ok = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n' || c == ' ') continue;
    if (c == '~') {
      if (i + 1 >= text.size() || text[i + 1] != '>') return out;
      // A final group of n digits carries n - 1 bytes, so a single digit cannot stand for
      // anything.
      if (count == 1) return out;
      if (count > 0) {
        // Missing digits are filled with the highest one, 84, to make up for what the encoder cut
        // off. The byte 7 is written "#6", digits 2 and 21: filled with 84 the value is 117911999,
        // whose top byte is 7, while zeros would give 6.
        for (int k = count; k < 5; ++k) value = value * 85 + 84;
        for (int k = 0; k < count - 1; ++k) out.push_back(static_cast<unsigned char>(value >> (24 - 8 * k)));
      }
      *ok = true;
      return out;
    }
    // Inside a group a 'z' falls through to the range check and fails, since it lies above 'u'.
    if (c == 'z' && count == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') return out;
    value = value * 85 + static_cast<unsigned long>(c - '!');
    if (++count == 5) {
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<unsigned char>(value >> (24 - 8 * k)));
      value = 0;
      count = 0;
    }
  }
  return out;
}

std::vector<unsigned char> LzwDecode(const std::vector<unsigned char>& in, bool* ok) {
  std::vector<std::vector<unsigned char>> table;
  auto reset = [&]() {
    // Entries 256 and 257 stay empty as places for the reset and end codes, so the first added
    // string gets 258.
    table.assign(258, {});
    for (int i = 0; i < 256; ++i) table[i] = {static_cast<unsigned char>(i)};
  };
  reset();
  std::vector<unsigned char> out;
  size_t bitPos = 0;
  int bits = 9;
  // -1 means no code since the last reset; the first code after one adds no entry.
  int prev = -1;
  *ok = false;
  while (bitPos + bits <= in.size() * 8) {
    int code = 0;
    for (int k = 0; k < bits; ++k, ++bitPos)
      code = (code << 1) | ((in[bitPos / 8] >> (7 - bitPos % 8)) & 1);
    if (code == 256) {
      reset();
      bits = 9;
      prev = -1;
      continue;
    }
    if (code == 257) {
      *ok = true;
      return out;
    }
    std::vector<unsigned char> entry;
    if (code < static_cast<int>(table.size())) {
      entry = table[code];
    } else if (code == static_cast<int>(table.size()) && prev >= 0) {
      // The code names the entry that this very step will add, so it must be the previous string
      // plus its own first byte. Four zero bytes can arrive as 0, 258, 0: at 258 the table still
      // ends at 257, and the entry becomes two zeros.
      entry = table[prev];
      entry.push_back(table[prev][0]);
    } else {
      return out;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    if (prev >= 0) {
      std::vector<unsigned char> added = table[prev];
      added.push_back(entry[0]);
      table.push_back(added);
    }
    prev = code;
    // Early change: widen when the next entry number needs the next width.
    const int nextCode = static_cast<int>(table.size());
    // Codes grow to 10 bits once the table holds 511 entries, one earlier than the numbers
    // require, and stay at 12 bits until a reset.
    if (nextCode + 1 >= (1 << bits) && bits < 12) ++bits;
  }
  return out;
}

// Each line must hold 1 to 65 characters and end in \r, the last one too. The size check comes
// first because the subtraction below would wrap on a shorter text. A failed ASSERT leaves only
// this helper, not the calling test.
void ExpectStreamLines(const std::string& text) {
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(text.size() - 3), "~>\r");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\r', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 65u);
    EXPECT_GT(end - start, 0u);
    start = end + 1;
  }
}

}  // namespace

TEST(BuiltInBanner, HeldTextDecodesToThePicture) {
  RasterImage* picture = DrawBannerPicture();
  ASSERT_NE(picture, nullptr);
  const std::vector<unsigned char> indices = BannerIndexBytes(picture);
  const std::vector<unsigned char> palette = BannerPaletteBytes(picture);
  // The index and palette bytes are already copied into vectors, so the picture can go.
  ImageDestroy(picture);

  BuiltInBannerSamples samples;
  BuiltInBannerPixelText(&samples);
  EXPECT_EQ(samples.raw, nullptr);
  EXPECT_EQ(samples.rawLength, 0u);
  ExpectStreamLines(samples.text);
  ExpectStreamLines(kBuiltInBannerPaletteText);

  bool ok = false;
  std::vector<unsigned char> lzw = Ascii85Decode(samples.text, &ok);
  ASSERT_TRUE(ok);
  std::vector<unsigned char> pixels = LzwDecode(lzw, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kBuiltInBannerWidth) * kBuiltInBannerHeight);
  EXPECT_TRUE(pixels == indices) << "held pixel text is not the drawn picture";

  std::vector<unsigned char> heldPalette = Ascii85Decode(kBuiltInBannerPaletteText, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(heldPalette.size(), 768u);
  EXPECT_TRUE(heldPalette == palette);
  // The picture uses more than a handful of colours.
  int distinct = 0;
  std::vector<bool> seen(256);
  for (unsigned char p : pixels) if (!seen[p]) { seen[p] = true; ++distinct; }
  EXPECT_GT(distinct, 100);
}

TEST(BuiltInBanner, EncodersRoundTrip) {
  // Lengths around the code-width changes and the table reset.
  std::vector<std::vector<unsigned char>> inputs = {{}, {7}, {0, 0, 0, 0}, {1, 2, 3, 4, 5}};
  std::vector<unsigned char> noisy;
  unsigned seed = 12345;
  for (int i = 0; i < 70000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // The first 30000 bytes use 16 values, which gives longer repeated strings; the rest use all
    // 256. The fixed seed makes the bytes the same on each run.
    noisy.push_back(static_cast<unsigned char>((seed >> 16) & (i < 30000 ? 0x0f : 0xff)));
  }
  inputs.push_back(noisy);
  for (const auto& input : inputs) {
    bool ok = false;
    std::string text = Ascii85Lines(LzwEncode(input));
    ExpectStreamLines(text);
    // LzwDecode needs an end code to succeed, so even the empty input must encode to something.
    std::vector<unsigned char> back = LzwDecode(Ascii85Decode(text, &ok), &ok);
    ASSERT_TRUE(ok) << input.size();
    EXPECT_TRUE(back == input) << input.size();
  }
}
