#include "core/text/t.h"
