// The built-in PDF banner picture and the encoders that turn it into the
// text held in src/pdf/builtin_banner_data.cpp. Used by the generator and by
// the test that checks the held text against the picture.
#pragma once

#include <string>
#include <vector>

struct RasterImage;

constexpr int kBannerWidth = 600;
constexpr int kBannerHeight = 60;

// The banner drawn with the raster library: a palette image of 600 x 60.
RasterImage* DrawBannerPicture();

// The 256-entry palette as red, green, blue bytes (unused entries black) and
// the pixels as one palette index per byte, rows from the top.
std::vector<unsigned char> BannerPaletteBytes(const RasterImage* image);
std::vector<unsigned char> BannerIndexBytes(const RasterImage* image);

// LZW as PDF's /LZWDecode reads it (9 to 12 bit codes, early change).
std::vector<unsigned char> LzwEncode(const std::vector<unsigned char>& data);
// ASCII85 with the "~>" end mark, cut into lines of at most 65 characters,
// each followed by "\r".
std::string Ascii85Lines(const std::vector<unsigned char>& data);
