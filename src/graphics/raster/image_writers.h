// BMP encoding shared by ImageBmp and the tests.
#pragma once

#include <cstdio>

// An 8-bit palette BMP: 256 palette entries (red, green, blue arrays), rows
// top to bottom as given, written bottom-up. Widths and heights 1 to 32767.
int BmpEncode(FILE* file, int width, int height, int bitsPerPixel, const int* red,
              const int* green, const int* blue, unsigned char* const* rows);
