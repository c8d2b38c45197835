// The domain record as report generation sees it: the engine's domain unit.
#pragma once

#include "engine/lists/domains.h"
