// The small pictures the HTML pages refer to (icons, the rule, the banner),
// drawn in memory and written as GIF 89a by a minimal encoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A palette picture: one byte per pixel, an index into `palette`
// (0xRRGGBB, at most 256 entries).
struct PalettePicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;
  std::vector<uint8_t> pixels;
};

// The GIF 89a bytes of a picture (LZW-compressed, one image, no extensions).
// Empty when the picture is malformed.
std::vector<uint8_t> EncodeGif(const PalettePicture& picture);

// The built-in pictures by file name ("Top.gif", "Help.gif",
// "OverviewIcon.gif", "GraphIcon.gif", "TableIcon.gif", "blackdot.gif",
// "Veltrax.gif"); an empty picture for any other name.
PalettePicture DrawReportPicture(const std::string& name);

// Writes one built-in picture to `path` through OpenOutputFile; 1 done,
// 0 when the file cannot be opened or written.
int WriteReportPicture(const std::string& name, const char* path);

// The banner of the virtual-domain list page (200 x 60 GIF): its picture
// names the kind of split (domains, months, weeks, webcasts). 1 done.
int WriteVirtualBanner(const char* path);
