#include "pdf/pdf_fit.h"

#include "pdf/pdf_font.h"

namespace {

// A prefix long enough for most widths; doubled while it still fits.
size_t FirstPrefix(double width, int size) {
  size_t k = 64;
  if (width > 0 && size > 0) k += static_cast<size_t>(width / size * 8);
  return k;
}

}  // namespace

bool PDFTextWiderThan(PDFFont& font, std::string_view text, double width, int size, int style) {
  for (size_t k = FirstPrefix(width, size);; k *= 2) {
    // One more character than the prefix, so that a backslash at its end
    // measures as it does in the whole text.
    const std::string_view prefix = text.substr(0, k + 1);
    if (font.TextWidth(prefix, size, style) > width) return true;
    if (prefix.size() >= text.size()) return false;
  }
}

std::string PDFFitHead(PDFFont& font, std::string_view text, double width, int size, int flags,
                       int style) {
  for (size_t k = FirstPrefix(width, size);; k *= 2) {
    if (k >= text.size()) return font.FitTextToWidth(text, width, size, flags, style);
    const std::string_view prefix = text.substr(0, k);
    if (font.TextWidth(prefix, size, style) > width)
      return font.FitTextToWidth(prefix, width, size, flags, style);
  }
}
