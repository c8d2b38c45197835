// Built-in character width tables of the PDF text fonts (generated).
#pragma once

// One (byte code, advance width in em) pair; a list ends with code 0.
struct PDFWidthPair {
  int code;
  double width;
};

// Per style: 0 regular, 1 bold, 2 italic, 3 bold italic.
extern const PDFWidthPair kTimesWidths[4][224];
extern const PDFWidthPair kHelveticaWidths[4][224];
