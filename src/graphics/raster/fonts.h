// The built-in bitmap fonts and proportional raster text; the public
// operations are declared in raster_image.h.
#pragma once

#include <vector>

#include "graphics/raster/raster_image.h"
