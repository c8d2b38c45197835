// The world-region graph: a world map whose continents are coloured by the
// rank of their region in the region list.
#pragma once

class StandardPlot;
struct DomainStats;
struct GraphLayout;

constexpr int kWorldMapWidth = 620;
constexpr int kWorldMapHeight = 310;

// Palette group (1..7) of a region number (1..7); 0 for any other.
int WorldMapGroupOfRegion(int region);
// Gives the plot a fresh 620 x 310 map image with the continent palette.
void CreateWorldMapImage(StandardPlot* plot);
// Draws and saves the map; returns 1.
int DrawWorldMapGraph(StandardPlot* plot, DomainStats* domain, GraphLayout* layout);
