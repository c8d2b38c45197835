#include "pdf/pdf_file.h"

// Page numbers and banners belong to the text flow and the page images;
// until those are in place a page carries neither.
void PDFFile::WritePageNumber() {}

void PDFFile::PlaceBanner(float, float) {}
