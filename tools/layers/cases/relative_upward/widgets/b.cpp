#include "../windows/w.h"
