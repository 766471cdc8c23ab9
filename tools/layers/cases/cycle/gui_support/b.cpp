#include "gui_support/b.h"
#include "c.h"
