#include "widgets/text_area/t.h"
#include "widgets/b.h"
