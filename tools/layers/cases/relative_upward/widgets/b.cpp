#include "../ui/w.h"
