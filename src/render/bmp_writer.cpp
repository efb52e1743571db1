#include "render/bmp_writer.h"
