// The LZW encoder against a plain reference copy of the classic encoder: the
// code stream must match byte for byte for every image, quirks included (a
// probe stops at a slot whose key is 0, so the string "0 then 0" can drop out
// of the table and be added again with a new code).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/raster/gif_writer.h"
#include "graphics/raster/raster_image.h"

namespace {

struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// What the reference saw, so that the suite can show it reached the quirks.
struct ReferenceTally {
  long clears = 0;  // table full, clear code sent
  long zeroKeyOverwrites = 0;  // the "0 then 0" entry overwritten by another string
};

// The classic encoder as it stood: hash of 5003 slots, double hashing by
// the slot's distance to the end, a probe that stops at keys <= 0.
class ReferenceLzw {
 public:
  ReferenceLzw(int initBits, ReferenceTally* tally) : initBits_(initBits), tally_(tally) {}

  std::string Encode(const std::vector<int>& pixels) {
    width_ = initBits_;
    maxCode_ = (1 << width_) - 1;
    clearCode_ = 1 << (initBits_ - 1);
    nextCode_ = clearCode_ + 2;
    hashKey_.assign(kHashSize, -1);
    hashCode_.assign(kHashSize, 0);
    Output(clearCode_);
    size_t at = 0;
    int ent = pixels.empty() ? 0 : pixels[at++];
    while (at < pixels.size()) {
      const int c = pixels[at++];
      const int key = (c << 12) + ent;
      int i = (c << 4) ^ ent;
      if (hashKey_[i] == key) {
        ent = hashCode_[i];
        continue;
      }
      bool found = false;
      if (hashKey_[i] >= 0) {
        const int probe = i == 0 ? 1 : kHashSize - i;
        do {
          i -= probe;
          if (i < 0) i += kHashSize;
          if (hashKey_[i] == key) {
            found = true;
            break;
          }
        } while (hashKey_[i] > 0);
      }
      if (found) {
        ent = hashCode_[i];
        continue;
      }
      Output(ent);
      ent = c;
      if (nextCode_ < kMaxCodes) {
        if (hashKey_[i] == 0 && key != 0) ++tally_->zeroKeyOverwrites;
        hashCode_[i] = nextCode_++;
        hashKey_[i] = key;
      } else {
        ++tally_->clears;
        hashKey_.assign(kHashSize, -1);
        nextCode_ = clearCode_ + 2;
        clearFlag_ = true;
        Output(clearCode_);
      }
    }
    Output(ent);
    Output(clearCode_ + 1);
    if (bitCount_ > 0) Byte(static_cast<int>(bitBuffer_ & 0xFF));
    Flush();
    return out_;
  }

 private:
  static constexpr int kHashSize = 5003;
  static constexpr int kMaxCodes = 4096;

  void Flush() {
    if (block_.empty()) return;
    out_ += static_cast<char>(block_.size());
    out_ += block_;
    block_.clear();
  }
  void Byte(int b) {
    block_ += static_cast<char>(b);
    if (block_.size() >= 254) Flush();
  }
  void Output(int code) {
    bitBuffer_ |= static_cast<unsigned long>(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
      Byte(static_cast<int>(bitBuffer_ & 0xFF));
      bitBuffer_ >>= 8;
      bitCount_ -= 8;
    }
    if (clearFlag_) {
      width_ = initBits_;
      maxCode_ = (1 << width_) - 1;
      clearFlag_ = false;
    } else if (nextCode_ > maxCode_) {
      ++width_;
      maxCode_ = width_ == 12 ? kMaxCodes : (1 << width_) - 1;
    }
  }

  int initBits_;
  ReferenceTally* tally_;
  int width_ = 0, maxCode_ = 0, clearCode_ = 0, nextCode_ = 0;
  bool clearFlag_ = false;
  unsigned long bitBuffer_ = 0;
  int bitCount_ = 0;
  std::string block_, out_;
  std::vector<int> hashKey_, hashCode_;
};

// Pixels in file order: rows top down, or the four interlace passes.
std::vector<int> FileOrderPixels(const RasterImage* image) {
  std::vector<int> rows;
  if (!image->interlace) {
    for (int y = 0; y < image->height; ++y) rows.push_back(y);
  } else {
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = start[pass]; y < image->height; y += step[pass]) rows.push_back(y);
    }
  }
  std::vector<int> pixels;
  for (int y : rows) {
    for (int x = 0; x < image->width; ++x) pixels.push_back(ImageGetPixel(image, x, y) & 0xFF);
  }
  return pixels;
}

std::string EncodeWithWriter(RasterImage* image, int bits) {
  char* data = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&data, &size);
  if (!file) return "";
  GifEncode(file, image, bits);
  std::fclose(file);
  std::string bytes(data, size);
  std::free(data);
  return bytes;
}

// The writer's data stream (code size byte on) against the reference's.
void ExpectSameCodes(RasterImage* image, int bits, ReferenceTally* tally) {
  const std::string file = EncodeWithWriter(image, bits);
  const size_t header = 13 + 3 * (size_t{1} << bits) + (image->transparent >= 0 ? 8 : 0) + 10;
  ASSERT_GT(file.size(), header + 3);
  const int codeSize = bits < 2 ? 2 : bits;
  EXPECT_EQ(file[header], codeSize);
  const std::string expected =
      ReferenceLzw(codeSize + 1, tally).Encode(FileOrderPixels(image)) + std::string(1, '\0') + ";";
  const std::string got = file.substr(header + 1);
  ASSERT_EQ(got.size(), expected.size());
  size_t first = 0;
  while (first < got.size() && got[first] == expected[first]) ++first;
  EXPECT_EQ(first, got.size()) << "codes differ from byte " << first;
}

enum Kind { kFlat, kNoise, kMostlyZero, kRuns, kStripes, kColumns, kGradient, kChart };

// Fills the image with one of the patterns, colours below 1 << bits.
void Paint(RasterImage* image, Kind kind, int bits, std::mt19937& random) {
  const int colours = 1 << bits;
  const int w = image->width, h = image->height;
  int runLeft = 0, runColour = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int v = 0;
      switch (kind) {
        case kFlat: v = colours - 1; break;
        case kNoise: v = static_cast<int>(random() % colours); break;
        case kMostlyZero: v = random() % 10 < 8 ? 0 : static_cast<int>(random() % colours); break;
        case kRuns:
          if (runLeft == 0) {
            runLeft = 1 + static_cast<int>(random() % 40);
            runColour = random() % 3 == 0 ? 0 : static_cast<int>(random() % colours);
          }
          --runLeft;
          v = runColour;
          break;
        case kStripes: v = (y / 3) % colours; break;
        case kColumns: v = ((x + y / 2) / 5) % colours; break;
        case kGradient: v = (x * colours / w + y) % colours; break;
        case kChart: v = 0; break;
      }
      image->rows[y][x] = static_cast<unsigned char>(v);
    }
  }
  if (kind != kChart) return;
  // Background 0, a grid, bars and a jagged line, as the graphs look.
  for (int y = 0; y < h; y += 23) ImageLine(image, 0, y, w - 1, y, 1 % colours);
  for (int x = 4, i = 0; x + 6 < w; x += 11, ++i) {
    const int top = h - 1 - static_cast<int>(random() % h);
    ImageFilledRectangle(image, x, top, x + 6, h - 1, (2 + i % 5) % colours);
  }
  int lastY = h / 2;
  for (int x = 0; x + 8 < w; x += 8) {
    const int y = static_cast<int>(random() % h);
    ImageLine(image, x, lastY, x + 8, y, colours - 1);
    lastY = y;
  }
}

TEST(GifLzwIdentity, CodesMatchTheReferenceForEveryBitDepthAndPattern) {
  std::mt19937 random(2024);
  ReferenceTally tally;
  const Kind kinds[] = {kFlat, kNoise, kMostlyZero, kRuns, kStripes, kColumns, kGradient, kChart};
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {1, 9}, {13, 1}, {7, 3}, {97, 61}, {230, 170}};
  for (int bits = 1; bits <= 8; ++bits) {
    for (Kind kind : kinds) {
      for (const Size& size : sizes) {
        for (int interlace = 0; interlace <= 1; ++interlace) {
          SCOPED_TRACE(testing::Message() << "bits " << bits << " kind " << kind << " size "
                                          << size.w << "x" << size.h << " interlace " << interlace);
          ImagePtr image(ImageCreate(size.w, size.h, 0));
          ASSERT_TRUE(image);
          Paint(image.get(), kind, bits, random);
          ImageInterlace(image.get(), interlace);
          image->transparent = kind == kChart ? 0 : -1;
          ExpectSameCodes(image.get(), bits, &tally);
        }
      }
    }
  }
  // The suite reaches the full table and the overwritten "0 then 0" string.
  EXPECT_GT(tally.clears, 50);
  EXPECT_GT(tally.zeroKeyOverwrites, 0);
}

TEST(GifLzwIdentity, LargeGraphSizedImagesAndOddCallers) {
  std::mt19937 random(99);
  ReferenceTally tally;
  // Graph-sized images, where the table fills and clears many times; one
  // colour throughout makes a run of one string longer than any row.
  for (Kind kind : {kChart, kMostlyZero, kRuns, kNoise, kFlat}) {
    SCOPED_TRACE(kind);
    ImagePtr image(ImageCreate(600, 432, 0));
    Paint(image.get(), kind, 8, random);
    ExpectSameCodes(image.get(), 8, &tally);
  }
  // Pixels past the colour table the caller named: codes still as before.
  {
    ImagePtr image(ImageCreate(120, 80, 0));
    Paint(image.get(), kNoise, 8, random);
    ExpectSameCodes(image.get(), 3, &tally);
  }
  // A true-colour image goes through the pixel reader, one pixel at a time.
  {
    ImagePtr image(ImageCreateTrueColor(90, 70));
    ASSERT_TRUE(image);
    for (int y = 0; y < 70; ++y) {
      for (int x = 0; x < 90; ++x) image->trueRows[y][x] = (x / 9 + y / 7) % 4 == 0 ? 0 : x * y;
    }
    ExpectSameCodes(image.get(), 8, &tally);
  }
  EXPECT_GT(tally.zeroKeyOverwrites, 0);
}

}  // namespace
