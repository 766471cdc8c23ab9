#include "frame/b.h"
#include "c.h"
