#include "frame/a.h"
#include "frame/b.h"
