#include "render/sampling.h"
