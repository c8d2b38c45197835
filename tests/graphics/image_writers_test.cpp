/*
 * Writes synthetic images through the BMP, PNG and JPEG writers and checks the resulting files,
 * then checks thumbnail sizes and averaged colours in memory. The main input is a pattern of
 * ten-pixel blocks whose palette index follows from the position, so expected pixels can be worked
 * out by hand. Successful writes go through a helper that closes the file before reading it back;
 * BMP bytes are compared directly, while PNG and JPEG files are decoded by outside tools and
 * libraries. The refusal and write-failure cases open their files themselves, because that helper
 * expects a result of 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/raster/image_writers.h"
#include "graphics/raster/raster_image.h"
#include "common/written_files.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;

// unique_ptr calls this for non-null pointers only, so a creation that returned null needs no
// check here.
struct ImageDeleter {
  void operator()(RasterImage* image) const { ImageDestroy(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// Starts at the highest byte and shifts down to the lowest. The cast stops bytes from 0x80 up
// being sign-extended where char is signed. The caller must have checked that four bytes exist at
// the offset.
unsigned long LE32(const std::string& s, size_t at) {
  unsigned long v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

template <typename Write>
std::string WriteWith(const std::string& path, Write write) {
  FILE* file = OpenOutputFile(path.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (!file) return "";
  EXPECT_EQ(write(file), 1);
  // The writers leave the file open; closing it here flushes buffered bytes, without which the
  // read below could come up short.
  std::fclose(file);
  return ReadFile(path);
}

// Resolving the colours in this order gives them indices 0 to 7, which the tests rely on: 2 is
// red. The caller owns the image.
RasterImage* Graph(int w, int h, int interlace) {
  RasterImage* image = ImageCreate(w, h, 0);
  const int colours[] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFF00, 0x00FFFF};
  for (int c : colours) ImageColorResolveRGB(image, c);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) ImageSetPixel(image, x, y, (x / 10 + y / 10) % 8);
  }
  ImageInterlace(image, interlace);
  return image;
}

TEST(ImageBmp, LayoutRowsAndPadding) {
  TempDir dir;
  ImagePtr image(Graph(600, 400, 0));
  const std::string bmp = WriteWith(dir.file("g.bmp"), [&](FILE* f) { return ImageBmp(image.get(), f); });
  // 14 + 40 header bytes and 256 palette entries of 4 bytes make 1078. Rows of 600 bytes are
  // already a multiple of four, so the pixels take exactly 600 x 400.
  ASSERT_EQ(bmp.size(), 1078u + 240000u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(LE32(bmp, 2), 1078u + 240000u);
  EXPECT_EQ(LE32(bmp, 10), 1078u);
  EXPECT_EQ(LE32(bmp, 18), 600u);
  EXPECT_EQ(LE32(bmp, 22), 400u);
  EXPECT_EQ(LE32(bmp, 46), 256u);
  // Palette entry 2 is red: blue, green, red, 0.
  EXPECT_EQ(bmp.substr(54 + 8, 4), std::string("\x00\x00\xFF\x00", 4));
  // The bottom row comes first.
  EXPECT_EQ(static_cast<unsigned char>(bmp[1078 + 15]), ImageGetPixel(image.get(), 15, 399));

  // A width of 601 is padded to 604, so three zero bytes follow the first row.
  ImagePtr odd(Graph(601, 3, 0));
  const std::string padded = WriteWith(dir.file("o.bmp"), [&](FILE* f) { return ImageBmp(odd.get(), f); });
  ASSERT_EQ(padded.size(), 1078u + 604u * 3);
  EXPECT_EQ(padded.substr(1078 + 601, 3), std::string(3, '\0'));

  // A true-colour image has no palette to write, and the writer must answer 0.
  ImagePtr truecolor(ImageCreateTrueColor(4, 4));
  FILE* f = OpenOutputFile(dir.file("t.bmp").c_str(), "wb");
  EXPECT_EQ(ImageBmp(truecolor.get(), f), 0);
  std::fclose(f);
}

TEST(ImagePng, PassesPngcheckWithFullPaletteAndTexts) {
  TempDir dir;
  for (int interlace = 0; interlace < 2; ++interlace) {
    ImagePtr image(Graph(123, 77, interlace));
    const std::string path = dir.file(interlace ? "i.png" : "p.png");
    const std::string png = WriteWith(path, [&](FILE* f) { return ImagePng(image.get(), f); });
    ASSERT_GT(png.size(), 8u);
    auto check = RunProgram({"pngcheck", "-v", "-t", path});
    EXPECT_EQ(check.exit_code, 0) << check.out;
    // 768 is 256 entries of three bytes: the whole palette is written though the image uses eight
    // colours.
    EXPECT_NE(check.out.find("length 768: 256 palette entries"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Title"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("zTXt"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("Description"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(interlace ? ", interlaced" : "non-interlaced"), std::string::npos)
        << check.out;
    // libpng reads back every pixel in its palette colour.
    png_image read;
    std::memset(&read, 0, sizeof read);
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, path.c_str()));
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    read.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr));
    int differing = 0;
    for (int y = 0; y < 77; ++y) {
      for (int x = 0; x < 123; ++x) {
        const int c = ImageColorToRGB(image.get(), ImageGetPixel(image.get(), x, y));
        const unsigned char* p = &rgb[(y * 123 + x) * 3];
        differing += p[0] != ((c >> 16) & 0xFF) || p[1] != ((c >> 8) & 0xFF) || p[2] != (c & 0xFF);
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

// Decodes a JPEG file with libjpeg into RGB rows.
bool DecodeJpeg(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgb) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  // Takes effect only between reading the header and starting decompression; the output size below
  // is valid only after the start.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  *w = cinfo.output_width;
  *h = cinfo.output_height;
  rgb->assign(static_cast<size_t>(*w) * *h * 3, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb->data() + static_cast<size_t>(cinfo.output_scanline) * *w * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}

TEST(ImageJpeg, PaletteAndTrueColourImagesDecode) {
  TempDir dir;
  ImagePtr image(Graph(200, 100, 0));
  const std::string path = dir.file("g.jpg");
  WriteWith(path, [&](FILE* f) { return ImageJpeg(image.get(), f, 95); });
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(DecodeJpeg(path, &w, &h, &rgb));
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  // Pixel (25, 5) lies in a red block (index 2).
  const unsigned char* p = &rgb[(5 * 200 + 25) * 3];
  // JPEG is lossy, so red is checked by bounds, not equality.
  EXPECT_GT(p[0], 200);
  EXPECT_LT(p[1], 60);

  ImagePtr thumb(ImageCreateTrueColor(16, 16));
  for (int y = 0; y < 16; ++y) {
    // Read as RGB, 0x80 would come out as a blue of about 128, far above the limit checked below.
    for (int x = 0; x < 16; ++x) ImageSetPixel(thumb.get(), x, y, 0x00000080);
  }
  const std::string tpath = dir.file("t.jpg");
  WriteWith(tpath, [&](FILE* f) { return ImageJpeg(thumb.get(), f, 75); });
  ASSERT_TRUE(DecodeJpeg(tpath, &w, &h, &rgb));
  EXPECT_LT(rgb[0] + rgb[1] + rgb[2], 10);  // black: a palette index of the empty palette
}

TEST(ImageJpeg, WriteFailureReturnsInsteadOfEndingTheProcess) {
  ImagePtr image(Graph(64, 64, 0));
  FILE* full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  // Without buffering, the device's "no space" error reaches the writer during its own writes, not
  // at fclose after it has returned.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(ImageJpeg(image.get(), full, 95), 0);
  std::fclose(full);
}

TEST(ImageThumbnail, SizeAndAreaAveraging) {
  ImagePtr graph(Graph(600, 400, 0));
  ImagePtr thumb(ImageCreateThumbnail(graph.get(), 0, 0));
  ASSERT_TRUE(thumb);
  // With 0, 0 the size is chosen by the function and keeps the 3:2 shape: 600 / 400 = 198 / 132.
  EXPECT_EQ(thumb->width, 198);
  EXPECT_EQ(thumb->height, 132);
  EXPECT_EQ(thumb->trueColor, 1);
  EXPECT_EQ(ImageCreateThumbnail(nullptr, 0, 0), nullptr);

  ImagePtr rgb(ImageCreate(3, 1, 0));
  for (int c : {0xFF0000, 0x00FF00, 0x0000FF}) ImageColorResolveRGB(rgb.get(), c);
  for (int x = 0; x < 3; ++x) ImageSetPixel(rgb.get(), x, 0, x);
  ImagePtr one(ImageCreateThumbnail(rgb.get(), 1, 1));
  // Each channel is 255 in one of three pixels, so its average is 85, or 0x55.
  EXPECT_EQ(ImageGetPixel(one.get(), 0, 0), 0x555555);

  // 2 x 2 into 3 x 3: outer columns weigh one source column 2/3, the middle
  // one takes both at 1/3.
  ImagePtr quad(ImageCreateTrueColor(2, 2));
  ImageSetPixel(quad.get(), 0, 0, 0x000300);
  ImageSetPixel(quad.get(), 1, 0, 0x0003F0);
  ImageSetPixel(quad.get(), 0, 1, 0x000300);
  ImageSetPixel(quad.get(), 1, 1, 0x0003F0);
  ImagePtr nine(ImageCreateTrueColor(3, 3));
  // The middle column spans source positions 2/3 to 4/3, so its blue is the mean of 0x00 and 0xF0,
  // 0x78, give or take one for rounding.
  ImageCopyResampled(nine.get(), quad.get(), 0, 0, 3, 3, 2, 2);
  EXPECT_EQ(ImageGetPixel(nine.get(), 0, 1) & 0xFF, 0x00);
  EXPECT_NEAR(ImageGetPixel(nine.get(), 1, 1) & 0xFF, 0x78, 1);
  EXPECT_EQ(ImageGetPixel(nine.get(), 2, 1) & 0xFF, 0xF0);
}

}  // namespace
