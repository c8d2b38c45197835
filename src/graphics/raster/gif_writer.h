// Pieces of the GIF writer that tests reach directly.
#pragma once

#include <cstdio>

#include "graphics/raster/raster_image.h"

// Colour-table bits for a number of colours: 1 up to 2, ... 8 up to 256.
int GifBitsPerPixel(int colors);

// Writes the whole file for the image with the given bits; image data from
// the LZW or the run-length encoder as the image's runLengthGif flag says.
void GifEncode(FILE* file, RasterImage* image, int bits);
