// The three JPEG icons of the PDF report headers, 128 x 128 each, drawn by
// tools/make_pdf_icons.cpp when the program is built.
#pragma once

#include <cstddef>

struct PdfIcon {
  const char* fileName;  // written into the report folder under this name
  const unsigned char* data;
  size_t size;
};

constexpr int kPdfIconCount = 3;
// Overview, graph and table icon, in that order.
extern const PdfIcon kPdfIcons[kPdfIconCount];
