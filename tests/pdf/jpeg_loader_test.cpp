/*
 * Checks DecodeJpegFile by writing small JPEG files into a temporary directory, decoding them and
 * looking at the JpegPixelBuffer that comes back. Good input must return 0 and give tightly packed
 * 8-bit RGB rows, greyscale included. Input that cannot be decoded must return -1 and leave the
 * caller's buffer as it was, while a picture with lost scan data still counts as a success. Pixel
 * values are compared loosely, since JPEG coding is lossy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdf/jpeg_loader.h"
#include "pdf_test_images.h"
#include "support/test_support.h"

using testsupport::TempDir;

namespace {

// Allows a difference of 6 either way, so a sample written as 40 may come back as anything from 34
// to 46.
int Near(int a, int b) { return std::abs(a - b) <= 6; }

}  // namespace

TEST(JpegLoader, RgbSizesAndByteOrder) {
  TempDir dir;
  // Width 3 (9 bytes a row) and width 5 (15 bytes): neither a multiple of 4.
  for (int width : {3, 5}) {
    std::string path = dir.file("rgb" + std::to_string(width) + ".jpg");
    ASSERT_TRUE(pdftest::WriteTestJpeg(path, width, 2, JCS_RGB, [](int x, int y, int c) {
      if (x == 0 && y == 0) return c == 0 ? 250 : 0;  // red top-left
      return c == 2 ? 240 : 10;                       // blue elsewhere
    }));
    JpegPixelBuffer buf;
    ASSERT_EQ(DecodeJpegFile(path.c_str(), &buf), 0);
    EXPECT_EQ(buf.width, width);
    EXPECT_EQ(buf.height, 2);
    EXPECT_EQ(buf.bitsPerComponent, 8);
    ASSERT_EQ(buf.dataSize, static_cast<size_t>(width) * 2 * 3);
    ASSERT_TRUE(buf.data);
    // No padding: the last pixel of row 0 ends right before row 1 starts.
    const unsigned char* p = buf.data.get();
    EXPECT_GT(p[0], 150) << "red first";
    EXPECT_LT(p[2], 100);
    const unsigned char* last = p + buf.dataSize - 3;
    EXPECT_LT(last[0], 100);
    EXPECT_GT(last[2], 150);
  }
}

TEST(JpegLoader, GreyscaleComesBackAsRgb) {
  TempDir dir;
  std::string path = dir.file("grey.jpg");
  // The edge at x = 8 falls on the border between two 8 x 8 JPEG blocks. Each block is therefore
  // one flat grey, which lets the values below be checked within a small tolerance.
  ASSERT_TRUE(pdftest::WriteTestJpeg(path, 16, 8, JCS_GRAYSCALE,
                                     [](int x, int, int) { return x < 8 ? 40 : 200; }));
  JpegPixelBuffer buf;
  ASSERT_EQ(DecodeJpegFile(path.c_str(), &buf), 0);
  EXPECT_EQ(buf.width, 16);
  EXPECT_EQ(buf.height, 8);
  ASSERT_EQ(buf.dataSize, 16u * 8 * 3);
  const unsigned char* p = buf.data.get();
  for (size_t i = 0; i < buf.dataSize; i += 3) {
    EXPECT_EQ(p[i], p[i + 1]);
    EXPECT_EQ(p[i], p[i + 2]);
  }
  EXPECT_TRUE(Near(p[0], 40));
  EXPECT_TRUE(Near(p[15 * 3], 200));
}

TEST(JpegLoader, FailuresReturnMinusOneAndLeaveTheRecord) {
  TempDir dir;
  std::string cmyk = dir.file("cmyk.jpg");
  ASSERT_TRUE(pdftest::WriteTestJpeg(cmyk, 4, 4, JCS_CMYK, [](int, int, int c) { return c * 50; }));
  std::string text = dir.file("text.jpg");
  ASSERT_TRUE(testsupport::WriteFile(text, "this is not a JPEG file at all\n"));
  std::string empty = dir.file("empty.jpg");
  ASSERT_TRUE(testsupport::WriteFile(empty, ""));
  // A real header cut off before the frame header ends.
  std::string good = dir.file("good.jpg");
  ASSERT_TRUE(pdftest::WriteFlatJpeg(good, 40, 40, 0x336699));
  std::string bytes = testsupport::ReadFile(good);
  std::string cut = dir.file("cut.jpg");
  // The search starts at 2 to step over the start-of-image marker and finds the baseline frame
  // header.
  size_t sof = bytes.find("\xff\xc0", 2);
  ASSERT_NE(sof, std::string::npos);
  // Six bytes from the marker on are kept: marker, length, precision and the first of the two
  // height bytes.
  ASSERT_TRUE(testsupport::WriteFile(cut, bytes.substr(0, sof + 6)));
  // Absurd dimensions in the frame header: 65000 x 65000.
  std::string huge = bytes;
  // Height sits at sof + 5 and + 6, width at + 7 and + 8, high byte first: 0xfd * 256 + 0xe8 =
  // 65000.
  huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xfd);
  huge[sof + 6] = huge[sof + 8] = static_cast<char>(0xe8);
  std::string hugePath = dir.file("huge.jpg");
  ASSERT_TRUE(testsupport::WriteFile(hugePath, huge));

  for (const std::string& path :
       {std::string(), dir.file("missing.jpg"), cmyk, text, empty, cut, hugePath}) {
    JpegPixelBuffer buf;
    // A recognisable value, so that any write to the record on a failing path shows.
    buf.width = 77;
    EXPECT_EQ(DecodeJpegFile(path.c_str(), &buf), -1) << path;
    EXPECT_EQ(buf.width, 77) << path;
    EXPECT_FALSE(buf.data) << path;
    EXPECT_EQ(buf.dataSize, 0u) << path;
  }
}

TEST(JpegLoader, DamagedScanDataStillGivesTheWholeImage) {
  TempDir dir;
  std::string good = dir.file("good.jpg");
  ASSERT_TRUE(pdftest::WriteTestJpeg(good, 64, 64, JCS_RGB,
                                     [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) & 0xff; }, 90));
  std::string bytes = testsupport::ReadFile(good);
  // Keep the headers, drop the second half of the scan: libjpeg warns and
  // fills the rest, the loader still hands back every row.
  std::string damaged = dir.file("damaged.jpg");
  // The cut is a share of the whole file, so the picture needs enough detail for the headers to
  // end well before two thirds.
  ASSERT_TRUE(testsupport::WriteFile(damaged, bytes.substr(0, bytes.size() * 2 / 3)));
  JpegPixelBuffer buf;
  ASSERT_EQ(DecodeJpegFile(damaged.c_str(), &buf), 0);
  EXPECT_EQ(buf.width, 64);
  EXPECT_EQ(buf.dataSize, 64u * 64 * 3);
}
