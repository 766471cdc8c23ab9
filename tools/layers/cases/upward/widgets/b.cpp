#include "windows/w.h"
