// A small driver that fills PDF pages the way the text flow does, and the
// checkers (qpdf, poppler) the document tests run on the files.
#pragma once

#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "support/test_support.h"

namespace pdftest {

// Shows one line of text at the current position, moving to the next
// column or page when the line does not fit.
inline void ShowLine(PDFDocument& doc, const std::string& text, int size = 10) {
  if (!doc.FitsOnPage(size + 4)) {
    doc.EndPage();
    doc.NewPage();
  }
  float x = doc.GetColumnLeft();
  float y = static_cast<float>(doc.pageSetup.PDFPageHeight) - doc.currentY - static_cast<float>(size);
  std::string& column = doc.columnText[doc.currentColumn > 1 ? 1 : 0];
  column += "BT\r/" + doc.font->GetFontName() + " " + std::to_string(size) + " Tf\r" +
            std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
            " Td\r(" + PDFFont::EscapeText(text) + ")Tj\rET\r";
  doc.currentY += static_cast<float>(size + 4);
}

struct Check {
  int qpdf = -1;
  std::string qpdfOut, info, text;
};

inline Check RunCheckers(const std::string& path) {
  Check c;
  auto q = testsupport::RunProgram({"qpdf", "--check", path});
  c.qpdf = q.exit_code;
  c.qpdfOut = q.out;
  c.info = testsupport::RunProgram({"pdfinfo", path}).out;
  c.text = testsupport::RunProgram({"pdftotext", "-layout", path, "-"}).out;
  return c;
}

// The cross-reference lines of a written file.
inline std::vector<std::string> XrefLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = bytes.rfind("xref\r0 ");
  if (at == std::string::npos) return lines;
  size_t eol = bytes.find('\r', at + 7);
  int count = std::stoi(bytes.substr(at + 7, eol - at - 7));
  size_t pos = eol + 1;
  for (int i = 0; i < count && pos + 20 <= bytes.size(); ++i, pos += 20) lines.push_back(bytes.substr(pos, 20));
  return lines;
}

}  // namespace pdftest
