// The PDF report icons that the build draws are real 128 x 128 JPEG images.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "reports/pdf_icons.h"

namespace {

struct DecodeError {
  // This has to stay the first member: libjpeg only knows a pointer to base, and OnError casts
  // that pointer back to the whole DecodeError to reach jump.
  jpeg_error_mgr base;
  jmp_buf jump;
};

// The stock error_exit ends the process. Jumping back into Decode instead turns a broken icon into
// a failed test, and error_exit must not return to libjpeg.
void OnError(j_common_ptr info) { longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1); }

// Width, height and components of a fully decoded JPEG; false when it fails.
bool Decode(const unsigned char* data, size_t size, int* w, int* h, int* c) {
  jpeg_decompress_struct info;
  DecodeError error;
  info.err = jpeg_std_error(&error.base);
  // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
  error.base.error_exit = OnError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  std::string row(static_cast<size_t>(info.output_width) * info.output_components, '\0');
  // All rows are decoded, each over the last one in the same buffer, because
  // jpeg_finish_decompress raises an error while scanlines remain.
  while (info.output_scanline < info.output_height) {
    JSAMPROW p = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_read_scanlines(&info, &p, 1);
  }
  *w = static_cast<int>(info.output_width);
  *h = static_cast<int>(info.output_height);
  *c = info.output_components;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

TEST(PdfIcons, ThreeDistinct128SquareColourJpegs) {
  const char* const names[kPdfIconCount] = {"OverviewIcon.jpg", "GraphIcon.jpg", "TableIcon.jpg"};
  for (int i = 0; i < kPdfIconCount; ++i) {
    SCOPED_TRACE(names[i]);
    const PdfIcon& icon = kPdfIcons[i];
    EXPECT_STREQ(icon.fileName, names[i]);
    ASSERT_GT(icon.size, 1000u);
    int w = 0, h = 0, c = 0;
    ASSERT_TRUE(Decode(icon.data, icon.size, &w, &h, &c));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // Colour JPEGs decode to three components by default, whereas a greyscale one would give 1.
    EXPECT_EQ(c, 3);
  }
  for (int i = 1; i < kPdfIconCount; ++i)
    EXPECT_FALSE(kPdfIcons[i].size == kPdfIcons[0].size &&
                 std::memcmp(kPdfIcons[i].data, kPdfIcons[0].data, kPdfIcons[0].size) == 0);
}
