// Decodes a JPEG file into packed 8-bit RGB samples for PDF image streams
// (banner, graph images, help-card icons).
#pragma once

#include <cstddef>
#include <memory>

// Largest accepted side and pixel count: banner and graph images are far
// below these; anything larger is refused before memory is taken.
constexpr int kJpegMaxSide = 30000;
constexpr size_t kJpegMaxPixels = size_t{1} << 25;

struct JpegPixelBuffer {
  int width = 0;
  int height = 0;
  int bitsPerComponent = 0;
  // Rows from the top, 3 bytes per pixel (red, green, blue), no padding.
  std::unique_ptr<unsigned char[]> data;
  size_t dataSize = 0;
};

// 0 with every field set; -1 (the record left as it was) for an empty path,
// a file that cannot be opened, data libjpeg cannot decode, an output colour
// space other than RGB or greyscale, or dimensions past the limits above.
// Greyscale images come back as RGB triples. Never ends the process.
int DecodeJpegFile(const char* path, JpegPixelBuffer* out);

// The same for a JPEG image held in memory; `name` names it in messages.
int DecodeJpegBytes(const unsigned char* bytes, size_t size, const char* name,
                    JpegPixelBuffer* out);
