#include "render/viewer.h"
