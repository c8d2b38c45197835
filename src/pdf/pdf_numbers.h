// Numbers as they are written into PDF files.
#pragma once

#include <string>

// The value with printf's "%.<digits>g", unless that would use exponent
// notation, which PDF readers do not accept: then plain fixed notation
// with trailing zeros removed.
std::string FormatPDFNumber(double value, int digits = 7);

// Appends FormatPDFNumber(value, digits) to `out`.
void AppendPDFNumber(std::string& out, double value, int digits = 7);
