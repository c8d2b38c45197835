// Cutting long texts to a width without measuring the whole text for every
// piece: a 20,000-character logged URL is cut in linear time.
#pragma once

#include <string>
#include <string_view>

class PDFFont;

// True when `text` measures wider than `width`; reads only as much of the
// text as it needs.
bool PDFTextWiderThan(PDFFont& font, std::string_view text, double width, int size, int style);

// PDFFont::FitTextToWidth with FitKeepHead set, given only as much of the
// text as decides the cut; the result is the same.
std::string PDFFitHead(PDFFont& font, std::string_view text, double width, int size, int flags,
                       int style);
