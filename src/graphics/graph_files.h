// Graph image files: the type chosen for an output format, the graph file
// and its thumbnail, and the three shading strips of HTML output.
#pragma once

#include "settings/analysis_options.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class StandardPlot;
struct DomainStats;
struct GraphLayout;
struct RasterImage;

// Image types 0 GIF, 1 JPEG, 2 PNG, 3 BMP (settings/analysis_options.h) and
// 4 SVG, a name only: nothing is written for it.
constexpr int kImageSvg = 4;

// Pixel size of the shading strips.
extern int ShadeImageSize;

// Extension of an image type (".gif" for unknown types).
const char* ImageTypeExtension(int imageType);
// The type a graph file of `style` gets in the current output format; -1
// when the format writes no graph files.
int GraphFileType(int requestedType, int style);
// Full path of an image file: the output folder, with the domain folder in
// multi-domain runs (not for style 7). Returns 0 when it does not fit.
int MakeGraphImagePath(DomainStats* domain, const char* name, int style, char* out, size_t size);

// Opens the image file of a layout; stores the chosen type in the layout.
FILE* OpenGraphImageFile(StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                         int imageType);
// Writes the image in the type, closes the file and frees the image; 0.
int WriteGraphImageFile(FILE* file, RasterImage* image, int imageType);
// The plot's image into a file OpenGraphImageFile opened, through
// WriteGraphImageLater (on the image writer thread when it runs).
int WritePlotImageFile(StandardPlot* plot, FILE* file, int imageType);
void WriteGraphThumbnail(StandardPlot* plot, DomainStats* domain, GraphLayout* layout,
                         RasterImage* image);
// Background colour of the shading images, from the HTML header's bgcolor.
int32_t ShadeBackgroundFromHeader(const char* header);
