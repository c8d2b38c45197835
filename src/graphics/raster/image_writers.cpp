// BMP (written here), PNG (libpng) and JPEG (libjpeg) image files, and the
// area-averaged thumbnail of a graph.
#include "graphics/raster/image_writers.h"

#include <csetjmp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/raster/raster_image.h"

namespace {

// Byte order is fixed by the shifts, not by the host machine, so the header comes out the same
// everywhere. 1078 is 0x0436 and is stored as 36 04. Bits above the low 16 are dropped.
void PutLE16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

// Low byte first like PutLE16: 1078 becomes 36 04 00 00. Only the low 32 bits are kept even where
// unsigned long is wider.
void PutLE32(std::vector<unsigned char>& out, unsigned long v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Builds header and palette in memory, writes them in one call, then writes the pixel rows one by
// one. The three colour arrays are read for 256 entries without a null check, so callers must
// supply them in full. Returns 0 on bad arguments or a short write; in the latter case part of the
// file may already be on disk.
int BmpEncode(FILE* file, int width, int height, int bitsPerPixel, const int* red,
              const int* green, const int* blue, unsigned char* const* rows) {
  if (!file || !rows || bitsPerPixel != 8 || width < 1 || height < 1 || width > 32767 ||
      height > 32767) {
    return 0;
  }
  // BMP rows are padded to a multiple of 4 bytes: width 5 gives (5 + 3) & ~3 = 8, width 8 stays 8.
  // At the largest sides accepted above, the image size still fits the 32-bit header fields.
  const unsigned long rowSize = (static_cast<unsigned long>(width) + 3) & ~3ul;
  const unsigned long imageSize = rowSize * height;
  std::vector<unsigned char> head;
  // 14 bytes of file header, 40 of info header and 256 x 4 of palette make 1078, which is also the
  // offset of the pixel data. The pushes below follow the format's field order, so none may be
  // moved, added or dropped without changing these totals.
  head.reserve(1078);
  head.push_back('B');
  head.push_back('M');
  PutLE32(head, 1078 + imageSize);
  PutLE16(head, 0);
  PutLE16(head, 0);
  PutLE32(head, 1078);
  PutLE32(head, 40);
  PutLE32(head, width);
  PutLE32(head, height);
  PutLE16(head, 1);
  PutLE16(head, 8);
  PutLE32(head, 0);
  PutLE32(head, imageSize);
  PutLE32(head, 2835);
  PutLE32(head, 2835);
  PutLE32(head, 256);
  PutLE32(head, 0);
  for (int i = 0; i < 256; ++i) {
    // BMP palette entries are stored blue, green, red and a zero byte, the reverse of the argument
    // order.
    head.push_back(blue[i] & 0xFF);
    head.push_back(green[i] & 0xFF);
    head.push_back(red[i] & 0xFF);
    head.push_back(0);
  }
  if (std::fwrite(head.data(), 1, head.size(), file) != head.size()) return 0;
  // Zero-filled once and reused: the copy below touches only the first width bytes, so the padding
  // at the end stays zero for every row.
  std::vector<unsigned char> row(rowSize, 0);
  // A positive height in the header means the bottom row comes first, hence the downward loop.
  for (int y = height - 1; y >= 0; --y) {
    std::memcpy(row.data(), rows[y], width);
    if (std::fwrite(row.data(), 1, rowSize, file) != rowSize) return 0;
  }
  return 1;
}

// A true-colour image keeps its pixels in trueRows and has no index rows to write, so it is
// refused here.
int ImageBmp(const RasterImage* image, FILE* file) {
  if (!image || image->trueColor || !image->rows) return 0;
  return BmpEncode(file, image->width, image->height, 8, image->red, image->green, image->blue,
                   image->rows);
}

int ImagePng(const RasterImage* image, FILE* file) {
  if (!image || !file || image->trueColor || !image->rows) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  png_colorp palette = nullptr;
  // libpng reports errors by jumping back here, so this must be set before the first call that can
  // fail. From this point on, any library error, a failed write included, cleans up and returns 0.
  if (setjmp(png_jmpbuf(png))) {
    if (palette) png_free(png, palette);
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image->width, image->height, 8, PNG_COLOR_TYPE_PALETTE,
               image->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  palette = static_cast<png_colorp>(png_malloc(png, 256 * sizeof(png_color)));
  for (int i = 0; i < 256; ++i) {
    palette[i].red = static_cast<png_byte>(image->red[i]);
    palette[i].green = static_cast<png_byte>(image->green[i]);
    palette[i].blue = static_cast<png_byte>(image->blue[i]);
  }
  // All 256 entries are written whatever colorsTotal says, so no pixel byte can point past the
  // palette.
  png_set_PLTE(png, info, palette, 256);
  char titleKey[] = "Title";
  char titleText[] = "Veltrax";
  char descKey[] = "Description";
  char descText[] = "graph image data";
  png_text texts[2];
  std::memset(texts, 0, sizeof texts);
  texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
  texts[0].key = titleKey;
  texts[0].text = titleText;
  texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
  texts[1].key = descKey;
  texts[1].text = descText;
  // Texts have to be attached before png_write_info, which writes out what the info record holds
  // at that moment.
  png_set_text(png, info, texts, 2);
  png_write_info(png, info);
  // With Adam7 the library asks for 7 passes. Each pass is handed every full row again, and libpng
  // picks out the pixels that belong to it; a plain image needs one pass.
  const int passes = image->interlace ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < image->height; ++y) {
      png_bytep row = image->rows[y];
      png_write_rows(png, &row, 1);
    }
  }
  png_write_end(png, info);
  png_free(png, palette);
  palette = nullptr;
  png_destroy_write_struct(&png, &info);
  return 1;
}

namespace {

// libjpeg's own error exit ends the process; a failed graph file must only
// end that file.
struct JpegErrorManager {
  // Must stay the first member: libjpeg only knows a pointer to this base, and JpegErrorExit casts
  // it back to the whole record to reach the jump buffer.
  jpeg_error_mgr base;
  jmp_buf jump;
};

// libjpeg expects error_exit not to return, so control leaves through the jump to the setjmp in
// ImageJpeg, which frees the row and the compressor.
void JpegErrorExit(j_common_ptr info) {
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  std::longjmp(manager->jump, 1);
}

// Replaces the default handler, which prints the library's messages to stderr.
void JpegSilentMessage(j_common_ptr) {}

}  // namespace

// Accepts both kinds of image: each row is packed to RGB bytes just before it is handed over, so
// only one row buffer is needed.
int ImageJpeg(const RasterImage* image, FILE* file, int quality) {
  if (!image || !file) return 0;
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  // The handlers are installed before jpeg_create_compress, as that call can already raise an
  // error. jpeg_std_error fills in the defaults first; the two lines after it override some of
  // them and would be lost if placed earlier.
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = JpegErrorExit;
  errors.base.output_message = JpegSilentMessage;
  // Kept outside the jump's reach of locals that change after setjmp.
  unsigned char* volatile row = nullptr;
  if (setjmp(errors.jump)) {
    std::free(row);
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = image->width;
  cinfo.image_height = image->height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so in_color_space is set before this call, and
  // the quality after it, since the defaults would reset it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  row = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(image->width) * 3));
  if (!row) {
    // Finishing with no rows is an error for the library: give the file up.
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_start_compress(&cinfo, TRUE);
  // The library advances next_scanline with each row written, so it serves as the loop counter.
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    if (image->trueColor) {
      PackTrueColorRow(image, y, row);
    } else {
      PackPaletteRow(image, y, row);
    }
    JSAMPROW rowPointer = row;
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  std::free(row);
  // Cleared because jpeg_finish_compress can still jump to the error branch, which would otherwise
  // free the buffer a second time.
  row = nullptr;
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::ferror(file) ? 0 : 1;
}

// Drops the alpha byte. A row outside the image reads as -1 for each pixel and so packs as white.
void PackTrueColorRow(const RasterImage* image, int y, unsigned char* out) {
  if (!image || !out) return;
  for (int x = 0; x < image->width; ++x) {
    const int p = ImageGetTrueColorPixel(image, x, y);
    *out++ = (p >> 16) & 0xFF;
    *out++ = (p >> 8) & 0xFF;
    *out++ = p & 0xFF;
  }
}

// The index is masked to 0-255 to stay inside the colour arrays. A row outside the image reads as
// index 0 and packs as that entry's colour.
void PackPaletteRow(const RasterImage* image, int y, unsigned char* out) {
  if (!image || !out) return;
  for (int x = 0; x < image->width; ++x) {
    const int index = ImageGetPixel(image, x, y) & 0xFF;
    *out++ = image->red[index] & 0xFF;
    *out++ = image->green[index] & 0xFF;
    *out++ = image->blue[index] & 0xFF;
  }
}

// Each target pixel averages the source rectangle it covers, weighting source pixels by the share
// that lies inside. Going from 10 columns to 3, target column 0 covers 0 to 3.33 with shares 1, 1,
// 1 and 0.33; column 1 covers 3.33 to 6.67 with shares 0.67, 1, 1 and 0.67. A palette source works
// too, since pixels are read as RGB.
void ImageCopyResampled(RasterImage* dst, const RasterImage* src, int dstX, int dstY, int dstW,
                        int dstH, int srcW, int srcH) {
  if (!dst || !src || dstW <= 0 || dstH <= 0) return;
  for (int y = dstY; y < dstY + dstH; ++y) {
    for (int x = dstX; x < dstX + dstW; ++x) {
      const double sy1 = (y - dstY) * static_cast<double>(srcH) * (1.0 / dstH);
      const double sy2 = (y + 1 - dstY) * static_cast<double>(srcH) * (1.0 / dstH);
      const double sx1 = (x - dstX) * static_cast<double>(srcW) * (1.0 / dstW);
      const double sx2 = (x + 1 - dstX) * static_cast<double>(srcW) * (1.0 / dstW);
      double red = 0, green = 0, blue = 0, alpha = 0, weights = 0;
      double sy = sy1;
      while (sy < sy2) {
        double yShare;
        if (std::floor(sy) == std::floor(sy1)) {
          yShare = 1.0 - (sy - std::floor(sy));
          // When enlarging, the whole span can lie within one source row: from 0.25 to 0.5 the
          // share to the row's end would be 0.75, so it is cut to 0.25.
          if (yShare > sy2 - sy1) yShare = sy2 - sy1;
          // Snapping to the whole row makes the later steps whole numbers, which the equality test
          // against floor(sy2) relies on.
          sy = std::floor(sy);
        } else if (sy == std::floor(sy2)) {
          yShare = sy2 - std::floor(sy2);
        } else {
          yShare = 1.0;
        }
        double sx = sx1;
        while (sx < sx2) {
          double xShare;
          if (std::floor(sx) == std::floor(sx1)) {
            xShare = 1.0 - (sx - std::floor(sx));
            if (xShare > sx2 - sx1) xShare = sx2 - sx1;
            sx = std::floor(sx);
          } else if (sx == std::floor(sx2)) {
            xShare = sx2 - std::floor(sx2);
          } else {
            xShare = 1.0;
          }
          const double weight = xShare * yShare;
          const int p = ImageGetTrueColorPixel(src, static_cast<int>(sx), static_cast<int>(sy));
          red += ((p >> 16) & 0xFF) * weight;
          green += ((p >> 8) & 0xFF) * weight;
          blue += (p & 0xFF) * weight;
          alpha += ((p >> 24) & 0x7F) * weight;
          weights += weight;
          sx += 1.0;
        }
        sy += 1.0;
      }
      // Dividing by the summed weights turns the totals into averages, whatever area was covered.
      if (weights != 0) {
        red /= weights;
        green /= weights;
        blue /= weights;
        alpha /= weights;
      }
      const int r = red > 255 ? 255 : static_cast<int>(red);
      const int g = green > 255 ? 255 : static_cast<int>(green);
      const int b = blue > 255 ? 255 : static_cast<int>(blue);
      // Alpha has 7 bits here. Keeping it at 127 or less leaves the packed value non-negative, so
      // ImageSetPixel cannot take it for one of the negative special colours.
      const int a = alpha > 127 ? 127 : static_cast<int>(alpha);
      ImageSetPixel(dst, x, y, (a << 24) + (r << 16) + (g << 8) + b);
    }
  }
}

// The caller owns the result and releases it with ImageDestroy.
RasterImage* ImageCreateThumbnail(const RasterImage* src, int w, int h) {
  if (!src) return nullptr;
  // One zero is enough to replace both sizes: 1000 x 600 gives 330 x 198. A source side below 4
  // truncates to 0, which ImageCreateTrueColor rejects, so the result is null.
  if (w == 0 || h == 0) {
    w = static_cast<int>(src->width * 0.33);
    h = static_cast<int>(src->height * 0.33);
  }
  RasterImage* dst = ImageCreateTrueColor(w, h);
  if (!dst) return nullptr;
  ImageCopyResampled(dst, src, 0, 0, w, h, src->width, src->height);
  return dst;
}
