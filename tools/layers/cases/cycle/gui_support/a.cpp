#include "gui_support/a.h"
#include "gui_support/b.h"
