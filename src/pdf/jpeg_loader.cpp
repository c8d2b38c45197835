/*
 * Turns a JPEG from a file or from memory into top-down RGB rows. Both entry points fill a
 * heap-allocated DecodeState with one source and hand it to DecodeAndFree, which runs Decode and
 * then releases the state whatever the outcome. Inside Decode, a fatal libjpeg error prints its
 * message and jumps back to the setjmp, so it ends as -1 like the ordinary refusals. The result
 * record is written only after the last libjpeg call that can fail.
 */
#include "pdf/jpeg_loader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

namespace {

// libjpeg's default error exit ends the process; the banner file is a
// setting that remote users can change, so fatal errors jump back here.
struct JpegErrorManager {
  // Must stay the first member: the callbacks cast cinfo->err, which points here, back to the
  // whole manager.
  jpeg_error_mgr pub;
  jmp_buf jump;
  const char* path;
};

// Warnings and the fatal message name the file they are about.
void JpegOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "%s: %s\n", reinterpret_cast<JpegErrorManager*>(cinfo->err)->path, text);
}

void JpegErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  // libjpeg does not expect error_exit to return, so control must leave by the jump.
  longjmp(manager->jump, 1);
}

// Everything that must survive a longjmp lives outside the setjmp frame.
struct DecodeState {
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  FILE* file = nullptr;
  const unsigned char* bytes = nullptr;
  size_t byteCount = 0;
  // Owned by the state until success passes it to the result.
  unsigned char* pixels = nullptr;
  unsigned char* row = nullptr;
};

int Decode(DecodeState* s, const char* path, JpegPixelBuffer* out) {
  s->cinfo.err = jpeg_std_error(&s->error.pub);
  s->error.pub.error_exit = JpegErrorExit;
  s->error.pub.output_message = JpegOutputMessage;
  s->error.path = path;
  // Set before jpeg_create_decompress, which can itself fail and jump here.
  if (setjmp(s->error.jump)) return -1;
  jpeg_create_decompress(&s->cinfo);
  // Comments and APP12 blocks are skipped, never kept.
  jpeg_save_markers(&s->cinfo, JPEG_COM, 0);
  jpeg_save_markers(&s->cinfo, JPEG_APP0 + 12, 0);
  if (s->file)
    jpeg_stdio_src(&s->cinfo, s->file);
  else
    jpeg_mem_src(&s->cinfo, s->bytes, static_cast<unsigned long>(s->byteCount));
  jpeg_read_header(&s->cinfo, TRUE);
  // libjpeg has picked its default output by now: YCbCr files become RGB, while CMYK files stay
  // CMYK and are refused.
  if (s->cinfo.out_color_space != JCS_RGB && s->cinfo.out_color_space != JCS_GRAYSCALE) {
    std::fprintf(stderr, "%s: JPEG colour space not RGB or greyscale\n", path);
    return -1;
  }
  // The pixel count has its own limit: 8000 x 4000 is 32,000,000 and passes, 8000 x 5000 is
  // 40,000,000 and exceeds 33,554,432.
  if (s->cinfo.image_width < 1 || s->cinfo.image_height < 1 ||
      s->cinfo.image_width > static_cast<JDIMENSION>(kJpegMaxSide) ||
      s->cinfo.image_height > static_cast<JDIMENSION>(kJpegMaxSide) ||
      size_t{s->cinfo.image_width} * s->cinfo.image_height > kJpegMaxPixels) {
    std::fprintf(stderr, "%s: JPEG image of %u x %u pixels refused\n", path,
                 static_cast<unsigned>(s->cinfo.image_width),
                 static_cast<unsigned>(s->cinfo.image_height));
    return -1;
  }
  jpeg_start_decompress(&s->cinfo);
  const size_t width = s->cinfo.output_width;
  const size_t height = s->cinfo.output_height;
  const int components = s->cinfo.output_components;
  if ((components != 3 && components != 1) || width == 0 || height == 0) return -1;
  const size_t rowBytes = width * 3;
  s->pixels = new (std::nothrow) unsigned char[rowBytes * height];
  s->row = new (std::nothrow) unsigned char[width * components];
  if (!s->pixels || !s->row) return -1;
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    const size_t y = s->cinfo.output_scanline;
    JSAMPROW rows[1] = {s->row};
    if (jpeg_read_scanlines(&s->cinfo, rows, 1) != 1) return -1;
    unsigned char* dst = s->pixels + y * rowBytes;
    if (components == 3) {
      std::memcpy(dst, s->row, rowBytes);
    } else {
      for (size_t x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = s->row[x];
    }
  }
  // May still jump out; the pixels then belong to the state and are freed with it.
  jpeg_finish_decompress(&s->cinfo);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  out->bitsPerComponent = 8;
  out->data.reset(s->pixels);
  // Keeps DecodeAndFree from deleting the buffer the result now owns.
  s->pixels = nullptr;
  out->dataSize = rowBytes * height;
  return 0;
}

}  // namespace

namespace {

// Decodes from the state's file or bytes and frees what the decoding took.
int DecodeAndFree(DecodeState* state, const char* name, JpegPixelBuffer* out) {
  const int result = Decode(state, name, out);
  // Comes before fclose, as the decompressor's source still refers to the file.
  jpeg_destroy_decompress(&state->cinfo);
  if (state->file) std::fclose(state->file);
  delete[] state->pixels;
  delete[] state->row;
  delete state;
  return result;
}

}  // namespace

int DecodeJpegFile(const char* path, JpegPixelBuffer* out) {
  if (!path || !*path || !out) return -1;
  DecodeState* state = new (std::nothrow) DecodeState();
  if (!state) return -1;
  state->file = std::fopen(path, "rb");
  if (!state->file) {
    delete state;
    return -1;
  }
  return DecodeAndFree(state, path, out);
}

int DecodeJpegBytes(const unsigned char* bytes, size_t size, const char* name,
                    JpegPixelBuffer* out) {
  if (!bytes || size == 0 || !out) return -1;
  DecodeState* state = new (std::nothrow) DecodeState();
  if (!state) return -1;
  // The bytes are borrowed, not copied; they need to last only for this call.
  state->bytes = bytes;
  state->byteCount = size;
  return DecodeAndFree(state, name ? name : "JPEG image", out);
}
