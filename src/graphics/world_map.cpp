// The world map is drawn by the program itself: rough continent outlines on
// an equirectangular grid, each continent filled from its own 16-entry
// palette group (16g to 16g + 15) so that recolouring a group recolours the
// continent. Entries 240 to 246 hold the rank colours.
#include "graphics/world_map.h"

#include <cstdint>

#include "engine/lists/statlist.h"
#include "graphics/graph_files.h"
#include "graphics/graph_layout.h"
#include "graphics/graph_renderer.h"
#include "graphics/raster_plot.h"
#include "settings/analysis_options.h"
#include "settings/settings_record.h"

namespace {

// CreateWorldMapImage stores these in palette entries 240 to 246, first rank first.
// DrawWorldMapGraph reads them back from there by rank.
const int32_t kRankColours[7] = {0xFA060E, 0xFA5006, 0xFA9006, 0xFFE606,
                                 0x96FA10, 0x24C73C, 0x00AA8C};
// The index is the region number, and slot 0 only pads the table. Region 4 gives group 3, Europe.
// Each group from 1 to 7 occurs once, so two regions never recolour the same continent.
const int kRegionGroup[8] = {0, 5, 7, 4, 3, 1, 6, 2};

constexpr int kOceanIndex = 0;
constexpr int kBlackIndex = 1;
constexpr int kGridIndex = 2;

// East and north are positive. The outlines do not repeat their first point at the end, so they
// are handed to the polygon calls open.
struct LonLat {
  int16_t lon;
  int16_t lat;
};

// Coarse outlines (degrees), one per palette group.
const LonLat kNorthAmerica[] = {{-165, 65}, {-160, 71}, {-125, 70}, {-95, 72}, {-80, 73},
                                {-62, 60},  {-55, 50},  {-67, 44},  {-76, 35}, {-81, 25},
                                {-90, 29},  {-97, 26},  {-88, 21},  {-83, 9},  {-78, 8},
                                {-92, 15},  {-105, 20}, {-117, 32}, {-124, 40}, {-125, 49},
                                {-137, 58}, {-152, 58}, {-166, 54}};
// The first point is also a point of the North American outline, which makes the two continents
// meet. Shared points like this one have to be moved in both lists.
const LonLat kSouthAmerica[] = {{-78, 8},   {-60, 10},  {-50, 0},   {-35, -6}, {-39, -15},
                                {-48, -26}, {-58, -35}, {-65, -42}, {-68, -55}, {-74, -50},
                                {-72, -30}, {-71, -18}, {-81, -6},  {-80, 1}};
const LonLat kEurope[] = {{-10, 36}, {-9, 44}, {-2, 44},  {-5, 48},  {2, 51},  {8, 54},
                          {5, 58},  {12, 66}, {25, 71},  {40, 68},  {45, 55}, {40, 45},
                          {30, 45}, {26, 40}, {20, 38},  {12, 38},  {8, 44},  {2, 41}};
const LonLat kAfrica[] = {{-17, 21}, {-6, 36},  {10, 37}, {20, 32}, {32, 31}, {35, 24},
                          {43, 12},  {51, 11},  {40, -3}, {40, -15}, {33, -26}, {20, -35},
                          {15, -27}, {12, -5},  {9, 4},   {-8, 4},   {-17, 14}};
const LonLat kAsia[] = {{45, 55},  {40, 68},  {70, 73},  {110, 77}, {140, 72}, {180, 68},
                        {170, 60}, {142, 50}, {130, 42}, {122, 30}, {120, 22}, {108, 20},
                        {105, 10}, {100, 2},  {98, 16},  {90, 22},  {80, 10},  {72, 20},
                        {62, 25},  {58, 36},  {48, 42}};
const LonLat kOceania[] = {{114, -22}, {122, -18}, {131, -12}, {137, -12}, {142, -11},
                           {146, -19}, {153, -26}, {150, -37}, {140, -38}, {131, -31},
                           {115, -34}};
const LonLat kMiddleEast[] = {{26, 40}, {36, 37}, {48, 42}, {58, 36}, {62, 25},
                              {56, 24}, {52, 17}, {43, 12}, {35, 24}, {32, 31}};

// The points are borrowed from the constant arrays above, and the group selects the 16 palette
// entries used for the fill and the outline.
struct Continent {
  const LonLat* points;
  int count;
  int group;
};

// The map is painted in this order, so where outlines overlap the later continent covers the
// earlier one. The Middle East comes last and lies over its neighbours.
const Continent kContinents[] = {
    {kNorthAmerica, sizeof kNorthAmerica / sizeof kNorthAmerica[0], 1},
    {kSouthAmerica, sizeof kSouthAmerica / sizeof kSouthAmerica[0], 2},
    {kEurope, sizeof kEurope / sizeof kEurope[0], 3},
    {kAfrica, sizeof kAfrica / sizeof kAfrica[0], 4},
    {kAsia, sizeof kAsia / sizeof kAsia[0], 5},
    {kOceania, sizeof kOceania / sizeof kOceania[0], 6},
    {kMiddleEast, sizeof kMiddleEast / sizeof kMiddleEast[0], 7},
};

PlotPoint ToMap(LonLat p) {
  // Longitude -180 maps to column 0 and 180 to column 619; latitude 90 maps to row 0 and -90 to
  // row 309, because y grows downwards. The point (0, 0) gives 309.5 and 154.5, which drawing
  // truncates to 309 and 154.
  return {(p.lon + 180) * (kWorldMapWidth - 1) / 360.0,
          (90 - p.lat) * (kWorldMapHeight - 1) / 180.0};
}

}  // namespace

// The range test guards the table lookup. A result of 0 means that the region has no continent on
// the map.
int WorldMapGroupOfRegion(int region) { return region >= 1 && region <= 7 ? kRegionGroup[region] : 0; }

void CreateWorldMapImage(StandardPlot* plot) {
  if (!plot) return;
  plot->DestroyImage();
  plot->CreateImage(kWorldMapWidth, kWorldMapHeight, 0);
  // The pointer is read only after CreateImage, since one taken earlier would refer to the image
  // just freed.
  RasterImage* image = plot->image;
  if (!image) return;
  for (int i = 0; i < 256; ++i) ImageColorSetRGB(image, i, 0x000000);
  ImageColorSetRGB(image, kOceanIndex, 0xDCE8F5);
  ImageColorSetRGB(image, kBlackIndex, 0x000000);
  ImageColorSetRGB(image, kGridIndex, 0xC4D4E8);
  ImageColorSetRGB(image, 3, 0xFFFFFF);
  // Group g fills entries 16g to 16g + 15, so group 3 has 48 to 63. The first argument of
  // ShadeColor falls from 100 to 25 across the group.
  for (int g = 1; g <= 7; ++g)
    for (int j = 0; j < 16; ++j) ImageColorSetRGB(image, 16 * g + j, ShadeColor(100 - 5 * j, 0xFFFFFF));
  // The last continent group ends at entry 127, so recolouring continents never touches the rank
  // colours.
  for (int k = 0; k < 7; ++k) ImageColorSetRGB(image, 240 + k, kRankColours[k]);
  // All 256 entries now count as taken, so colours resolved later have to settle for entries
  // already present and do not claim the reserved ones.
  image->colorsTotal = 256;
  for (int i = 0; i < 256; ++i) image->open[i] = 0;

  ImageFilledRectangle(image, 0, 0, kWorldMapWidth - 1, kWorldMapHeight - 1, kOceanIndex);
  // The lines run from -150 to 150 and leave out the map's own edges. Longitude -150 gives 51.58
  // and so column 51. The grid is drawn before the continents, which cover it.
  for (int lon = -150; lon < 180; lon += 30) {
    const int x = static_cast<int>((lon + 180) * (kWorldMapWidth - 1) / 360.0);
    ImageDashedLine(image, x, 0, x, kWorldMapHeight - 1, kGridIndex);
  }
  for (int lat = -60; lat <= 60; lat += 30) {
    const int y = static_cast<int>((90 - lat) * (kWorldMapHeight - 1) / 180.0);
    ImageDashedLine(image, 0, y, kWorldMapWidth - 1, y, kGridIndex);
  }
  for (const Continent& c : kContinents) {
    // The longest outline has 23 points. One with more than 32 would lose its tail without notice,
    // so the array must grow along with the outlines.
    PlotPoint points[32];
    const int n = c.count < 32 ? c.count : 32;
    for (int i = 0; i < n; ++i) points[i] = ToMap(c.points[i]);
    // Fill and outline use two shades of the same group, entries 51 and 60 for group 3. A later
    // change of the group's palette therefore recolours both without repainting.
    plot->FillPolygon(points, n, 16 * c.group + 3);
    plot->DrawPolygon(points, n, 16 * c.group + 12);
  }
}

// The result is 1 on every path, so it does not tell whether a map was drawn. Comma and Excel
// reports return before the plot is touched.
int DrawWorldMapGraph(StandardPlot* plot, DomainStats* domain, GraphLayout* layout) {
  if (!plot || !layout) return 1;
  if (gSettings.reportformat == kFormatComma || gSettings.reportformat == kFormatExcel) return 1;
  CreateWorldMapImage(plot);
  RasterImage* image = plot->image;
  if (!image) return 1;
  // The colours are resolved after the map exists, because their handles refer to its palette, and
  // before the background drawing that follows.
  plot->AllocateBasicColours();
  plot->AllocateGraphColours(layout);
  DrawGraphBackground(plot, layout, image->width, image->height, kBackgroundNone);

  // The continents start from white shades, so one whose region is not in the list stays white.
  for (int g = 1; g <= 7; ++g)
    for (int j = 0; j < 16; ++j) ImageColorSetRGB(image, 16 * g + j, ShadeColor(100 - 5 * j, 0xFFFFFF));

  StatList* list = layout->statList;
  const int kind = layout->valueKind;
  // For any other value kind the total and the values stay 0, which leaves the continents white.
  int64_t total = 0;
  if (kind == kValueBytes)
    total = GetTotalBytes(list);
  else if (kind == kValueHits)
    total = GetTotalHits(list);
  else if (kind == kValuePages)
    total = GetTotalPages(list);
  int rank = 0;
  // Rank is simply the order of the list, so the list must already be sorted by the value shown.
  for (int i = 0; i < GetStatCount(list); ++i) {
    const int group = WorldMapGroupOfRegion(GetStatKind(list, i));
    // An entry without a continent is skipped before it can use up a rank.
    if (group == 0) continue;
    int64_t value = 0;
    if (kind == kValueBytes)
      value = GetStatBytes(list, i);
    else if (kind == kValueHits)
      value = GetStatHits(list, i);
    else if (kind == kValuePages)
      value = GetStatPages(list, i);
    // A list total of 0 gives every region a share of 0.
    int64_t share = total > 0 ? value * 100 / total : 0;
    // Integer division loses small shares: 4 of 1000 gives 0. Raising it to 1 keeps such a region
    // from looking like one without any traffic.
    if (value != 0 && share == 0) share = 1;
    // The share only decides between white and coloured; the colour itself comes from the rank.
    // The seventh and all later ranks share entry 246.
    const int32_t colour = share == 0 ? 0xFFFFFF : plot->GetColourRGB(240 + (rank < 7 ? rank : 6));
    ++rank;
    // The first ten shades run from 100 down to 73 and the last six from 70 down to 40. The fill
    // at offset 3 gets 91 and the outline at offset 12 gets 58, so borders stand out against their
    // continent. Pixels already painted hold indexes and change with the palette.
    for (int j = 0; j < 10; ++j) ImageColorSetRGB(image, 16 * group + j, ShadeColor(100 - 3 * j, colour));
    for (int j = 0; j < 6; ++j)
      ImageColorSetRGB(image, 16 * group + 10 + j, ShadeColor(70 - 6 * j, colour));
  }

  // The lookup comes after the recolouring, so it is made against the final palette.
  const int black = plot->ColourClosest(0, 0, 0);
  // The temporary string from GetGraphText lives until the end of the statement, so its pointer is
  // valid throughout the call.
  plot->DrawString(1, 40, 145, plot->GetGraphText(221).c_str(), black, 0, 0, 1);
  plot->DrawString(1, 40, 242, plot->GetGraphText(222).c_str(), black, 0, 0, 1);
  // The thumbnail is made from the finished image, with both labels already on it.
  if (layout->thumbnail) WriteGraphThumbnail(plot, domain, layout, plot->image);
  plot->SaveImage(domain, layout->fileName);
  return 1;
}
