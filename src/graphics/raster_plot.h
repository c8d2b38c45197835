// The raster form of StandardPlot: its operations paint the plot's palette
// image (graphics/raster). Only raster_plot.cpp, graph_files.cpp and
// world_map.cpp reach into the image itself.
#pragma once

#include "graphics/standard_plot.h"
#include "graphics/raster/raster_image.h"
