// Small JPEG files made on the fly for the PDF image tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace pdftest {

// Writes a JPEG of the given colour space (JCS_RGB, JCS_GRAYSCALE, JCS_CMYK)
// whose pixel (x, y) has component c = pixel(x, y, c).
template <typename Pixel>
bool WriteTestJpeg(const std::string& path, int width, int height, J_COLOR_SPACE space,
                   Pixel pixel, int quality = 100) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = space == JCS_RGB ? 3 : space == JCS_CMYK ? 4 : 1;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (space == JCS_RGB) {
    // No chroma subsampling: small test colours survive exactly enough.
    for (int i = 0; i < cinfo.num_components; ++i) {
      cinfo.comp_info[i].h_samp_factor = 1;
      cinfo.comp_info[i].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * cinfo.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < cinfo.input_components; ++c)
        row[static_cast<size_t>(x) * cinfo.input_components + c] =
            static_cast<unsigned char>(pixel(x, y, c));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

// A flat-colour RGB JPEG.
inline bool WriteFlatJpeg(const std::string& path, int width, int height, int rgb) {
  return WriteTestJpeg(path, width, height, JCS_RGB, [rgb](int, int, int c) {
    return (rgb >> (16 - 8 * c)) & 0xff;
  });
}

}  // namespace pdftest
