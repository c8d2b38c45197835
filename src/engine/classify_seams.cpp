#include "engine/classify_seams.h"
