#include "render/satellite.h"
