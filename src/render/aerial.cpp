#include "render/aerial.h"
