#include "pdf/pdf_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

std::string FormatPDFNumber(double value, int digits) {
  if (!std::isfinite(value)) return "0";
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*g", digits, value);
  if (!std::strchr(buf, 'e') && !std::strchr(buf, 'E')) return buf;
  // Fixed notation: enough decimals to keep `digits` significant digits of
  // small values; large values have no fraction left at that precision.
  int decimals = 0;
  double mag = std::fabs(value);
  if (mag < 1.0 && mag > 0.0) decimals = digits - static_cast<int>(std::floor(std::log10(mag))) - 1;
  if (decimals > 40) decimals = 40;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  if (std::strchr(buf, '.')) {
    size_t n = std::strlen(buf);
    while (n > 0 && buf[n - 1] == '0') buf[--n] = '\0';
    if (n > 0 && buf[n - 1] == '.') buf[--n] = '\0';
  }
  if (std::strcmp(buf, "-0") == 0) return "0";
  return buf;
}

void AppendPDFNumber(std::string& out, double value, int digits) {
  out += FormatPDFNumber(value, digits);
}
